import { describe, expect, it } from 'vitest';
import { INVALID_AI_FORMAT, NO_JSON_FOUND, isRecord, parseJsonArray, parseJsonObject, stripMermaidFences } from './jsonInText';

const hasSuggestions = (v: unknown): v is { suggestions: unknown[] } => isRecord(v) && Array.isArray(v.suggestions);

describe('reading JSON out of a model answer', () => {
  // [rule, answer, options, expected value or error text]
  const objectCases: [string, string, Parameters<typeof parseJsonObject>[1], unknown][] = [
    ['J2 prose around the object', 'Sure! {"a": 1} Hope it helps.', {}, { a: 1 }],
    ['J2 greedy over line breaks and nesting', 'x {"a": {"b": [1, 2]},\n"c": "}"} y', {}, { a: { b: [1, 2] }, c: '}' }],
    ['J1 fences removed when asked', '```json\n{"a": 2}\n```', { stripFences: true }, { a: 2 }],
    ['J3 two objects: the greedy span fails, the first balanced one is read', 'first {"a": 1} then {"b": 2}', {}, { a: 1 }],
    ['J3 a brace inside a string does not end the object', 'note {"t": "a } b"} and {oops', {}, { t: 'a } b' }],
    ['J4 prototype keys are dropped', '{"__proto__": {"polluted": true}, "constructor": 1, "ok": {"prototype": 2, "v": 3}}', {}, { ok: { v: 3 } }],
    ['J5 shape check passes', '{"suggestions": []}', { shape: hasSuggestions }, { suggestions: [] }],
    ['J5 shape check fails', '{"suggestion": []}', { shape: hasSuggestions }, new Error(INVALID_AI_FORMAT)],
    ['J6 no span', 'I cannot help with that.', {}, new Error(NO_JSON_FOUND)],
    ['J6 caller message', 'nothing', { notFoundMessage: 'Invalid AI response format' }, new Error('Invalid AI response format')],
    ['a list where an object is expected', '[{"a": 1}]', {}, { a: 1 }],
  ];
  it.each(objectCases)('%s', (_rule, answer, options, expected) => {
    if (expected instanceof Error) expect(() => parseJsonObject(answer, options)).toThrow(expected.message);
    else expect(parseJsonObject(answer, options)).toEqual(expected);
  });

  it('J3 a span that never parses raises the parser error', () => {
    expect(() => parseJsonObject('{"a": 1,}')).toThrow(SyntaxError);
  });

  it('J4 the dropped key leaves the prototype untouched', () => {
    const value = parseJsonObject('{"__proto__": {"polluted": true}}');
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each([
    ['list in prose', 'Here: [1, 2, 3].', [1, 2, 3]],
    ['first balanced list when the greedy span fails', '[1] and [2', [1]],
    ['object only', '{"a": 1}', new Error(NO_JSON_FOUND)],
  ] as [string, string, unknown][])('arrays: %s', (_n, answer, expected) => {
    if (expected instanceof Error) expect(() => parseJsonArray(answer)).toThrow(expected.message);
    else expect(parseJsonArray(answer)).toEqual(expected);
  });

  it('strips Mermaid fences', () => {
    expect(stripMermaidFences('```mermaid\ngraph TD\nA-->B\n```\n')).toBe('graph TD\nA-->B');
  });
});
