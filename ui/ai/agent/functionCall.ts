// The agent's function calls inside model text: `{"function": "create_plan", "arguments": {...}}`,
// usually in a ```json fence, sometimes bare, sometimes escaped as if quoted once more.
// Whatever precedes the call is the text shown to the user.

import { firstBalancedSpan, isRecord, safeReviver } from '../json/jsonInText';

export interface FunctionCall {
  function: string;
  arguments: Record<string, unknown>;
}

export interface ParsedAnswer {
  call: FunctionCall | null;
  displayText: string;
}

const STARTS = [/\{\s*"function"\s*:/, /```json\s*\{/, /\{\s*\\"function\\"/];
const FENCED = /```(?:json)?[ \t]*\n?([\s\S]*?)```/g;

function jsonStart(text: string): { at: number; escaped: boolean } | null {
  let best: { at: number; escaped: boolean } | null = null;
  STARTS.forEach((re, i) => {
    const m = re.exec(text);
    if (m && (!best || m.index < best.at)) best = { at: m.index, escaped: i === 2 };
  });
  return best;
}

function fencedObject(text: string): string | null {
  for (const m of text.matchAll(FENCED)) {
    const body = m[1]!.trim();
    if (body.startsWith('{')) return body;
  }
  return null;
}

function asCall(json: string | null): FunctionCall | null {
  if (json === null) return null;
  try {
    const value: unknown = JSON.parse(json, safeReviver);
    if (isRecord(value) && typeof value.function === 'string' && isRecord(value.arguments)) return { function: value.function, arguments: value.arguments };
  } catch {
    // not a call
  }
  return null;
}

/** cleanDisplayText drops a call's leftovers (fences, brackets) from the end and extra blank lines. */
export function cleanDisplayText(text: string): string {
  return text
    .replace(/(?:```(?:json)?|[{}[\]\s])+$/, '')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

/** parseFunctionCall reads the first function call of an answer and the text before it. */
export function parseFunctionCall(answer: string): ParsedAnswer {
  const start = jsonStart(answer);
  if (!start) return { call: null, displayText: cleanDisplayText(answer) };
  const displayText = cleanDisplayText(answer.slice(0, start.at));
  const rest = answer.slice(start.at);
  if (start.escaped) {
    // Quoted once too often: undo that quoting, then read the object it holds.
    const unescaped = rest.replace(/\\(["\\])/g, '$1');
    return { call: asCall(firstBalancedSpan(unescaped, '{')), displayText };
  }
  const call = asCall(fencedObject(answer)) ?? asCall(firstBalancedSpan(rest, '{'));
  return { call, displayText };
}
