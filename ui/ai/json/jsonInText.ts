// Reading structured answers out of a model's plain text. The model is asked for JSON
// but wraps it in prose or code fences, so callers take a span and parse that:
//   J1  code fences (``` or ```json, with an optional line feed) are removed when the caller asks;
//   J2  the span from the first `{` to the last `}` (first `[` to last `]` for a list) is parsed;
//   J3  when that span does not parse, the first balanced object (or list) is tried instead;
//   J4  keys named __proto__, constructor or prototype are dropped while parsing;
//   J5  the caller's shape check decides whether the value is usable;
//   J6  no span at all gives the caller's own "not found" error.

export type JsonShape<T> = (value: unknown) => value is T;

export interface JsonReadOptions<T> {
  // J1: remove code fences first.
  stripFences?: boolean;
  // J5: the value must pass this check.
  shape?: JsonShape<T>;
  // J6: the message when no span is found ("No JSON found in AI response" by default).
  notFoundMessage?: string;
  // The message when a value parses but fails the shape check.
  invalidMessage?: string;
}

export const NO_JSON_FOUND = 'No JSON found in AI response';
export const INVALID_AI_FORMAT = 'Invalid AI response format';

const UNSAFE_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

/** safeReviver drops keys that could reach an object's prototype when the value is used. */
export function safeReviver(key: string, value: unknown): unknown {
  return UNSAFE_KEYS.has(key) ? undefined : value;
}

export function stripCodeFences(text: string): string {
  return text.replace(/```(?:json)?\n?/g, '');
}

/** Removes fence lines (```mermaid, ```) from diagram code and trims it. */
export function stripMermaidFences(text: string): string {
  return text.trim().replace(/```mermaid\n?/g, '').replace(/```\n?/g, '').trim();
}

// The first bracketed run whose brackets balance, outside strings; null when none closes.
export function firstBalancedSpan(text: string, open: '{' | '['): string | null {
  const close = open === '{' ? '}' : ']';
  let start = text.indexOf(open);
  while (start >= 0) {
    let depth = 0;
    let inString = false;
    let escaped = false;
    for (let i = start; i < text.length; i++) {
      const ch = text[i];
      if (inString) {
        if (escaped) escaped = false;
        else if (ch === '\\') escaped = true;
        else if (ch === '"') inString = false;
        continue;
      }
      if (ch === '"') inString = true;
      else if (ch === open) depth++;
      else if (ch === close) {
        depth--;
        if (depth === 0) return text.slice(start, i + 1);
      }
    }
    start = text.indexOf(open, start + 1);
  }
  return null;
}

function greedySpan(text: string, open: '{' | '['): string | null {
  const close = open === '{' ? '}' : ']';
  const first = text.indexOf(open);
  const last = text.lastIndexOf(close);
  return first >= 0 && last > first ? text.slice(first, last + 1) : null;
}

function read<T>(text: string, open: '{' | '[', options: JsonReadOptions<T>): T {
  const source = options.stripFences ? stripCodeFences(text) : text;
  const greedy = greedySpan(source, open);
  if (greedy === null) throw new Error(options.notFoundMessage ?? NO_JSON_FOUND);
  let value: unknown;
  try {
    value = JSON.parse(greedy, safeReviver);
  } catch (error) {
    const balanced = firstBalancedSpan(source, open);
    if (balanced === null || balanced === greedy) throw error;
    value = JSON.parse(balanced, safeReviver);
  }
  if (options.shape && !options.shape(value)) throw new Error(options.invalidMessage ?? INVALID_AI_FORMAT);
  return value as T;
}

/** parseJsonObject reads the JSON object in a model's answer. */
export function parseJsonObject<T = Record<string, unknown>>(text: string, options: JsonReadOptions<T> = {}): T {
  const value = read<T>(text, '{', options);
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error(options.invalidMessage ?? INVALID_AI_FORMAT);
  return value;
}

/** parseJsonArray reads the JSON list in a model's answer. */
export function parseJsonArray<T = unknown[]>(text: string, options: JsonReadOptions<T> = {}): T {
  const value = read<T>(text, '[', options);
  if (!Array.isArray(value)) throw new Error(options.invalidMessage ?? INVALID_AI_FORMAT);
  return value;
}

// Small shape helpers for callers' checks.
export const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
export const isString = (v: unknown): v is string => typeof v === 'string';
