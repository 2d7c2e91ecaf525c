import { describe, expect, it } from 'vitest';
import { cleanDisplayText, parseFunctionCall } from './functionCall';

const call = { function: 'create_plan', arguments: { title: 'T', structure: [{ type: 'folder', path: 'docs', name: 'Docs' }] } };
const json = JSON.stringify(call);

describe('function-call parser', () => {
  it.each([
    ['fenced json', `Here is the plan:\n\n\`\`\`json\n${json}\n\`\`\``, call, 'Here is the plan:'],
    ['fence without a language', `Plan:\n\`\`\`\n${json}\n\`\`\`\n`, call, 'Plan:'],
    ['bare object', `Sure. ${json} Anything else?`, call, 'Sure.'],
    ['escaped form', `Result: "${json.replace(/"/g, '\\"')}"`, call, 'Result: "'],
    [
      'braces and quotes inside strings',
      `\`\`\`json\n{"function": "create_plan", "arguments": {"title": "A {tricky} \\"quoted\\" } title", "structure": []}}\n\`\`\``,
      { function: 'create_plan', arguments: { title: 'A {tricky} "quoted" } title', structure: [] } },
      '',
    ],
    ['two objects: the first call wins', `${json}\n\n{"function": "other", "arguments": {}}`, call, ''],
    ['prose only', 'I cannot help with that.\n\n\n\nSorry.', null, 'I cannot help with that.\n\nSorry.'],
    ['a truncated object', `Plan:\n\`\`\`json\n{"function": "create_plan", "arguments": {"title": "T", "structure": [{"type": "fol`, null, 'Plan:'],
    ['an object that is not a call', '```json\n{"function": "create_plan"}\n```', null, ''],
    ['keys that reach prototypes are dropped', '{"function": "create_plan", "arguments": {"__proto__": {"polluted": 1}, "title": "T"}}', { function: 'create_plan', arguments: { title: 'T' } }, ''],
  ] as [string, string, unknown, string][])('%s', (_name, answer, want, display) => {
    const parsed = parseFunctionCall(answer);
    expect(parsed.call).toEqual(want);
    expect(parsed.displayText).toBe(display);
    expect(({} as { polluted?: number }).polluted).toBeUndefined();
  });

  it.each([
    ['trailing fence and brace', 'Text here\n```json\n{', 'Text here'],
    ['blank-line runs', 'a\n\n\n\n\nb\n\n[', 'a\n\nb'],
    ['plain text untouched', '  just words  ', 'just words'],
  ])('display text clean-up: %s', (_name, text, want) => {
    expect(cleanDisplayText(text)).toBe(want);
  });
});
