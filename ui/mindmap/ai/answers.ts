// Model answers are untrusted input. Each one is read into a fresh, bounded value
// of the expected shape before anything touches the map: strings are trimmed and
// capped, counts are capped, ids are checked, and nothing but these fields ever
// leaves this module. A value that does not have the shape at all fails as a whole.

import { INVALID_AI_FORMAT, isRecord } from '../../ai';

export const LIMITS = {
  label: 120,
  description: 1000,
  reason: 1000,
  title: 120,
  children: 10,
  topics: 10,
  goalNodes: 200,
  listItems: 20,
  text: 2000,
} as const;

export const AI_ID = /^[A-Za-z0-9_-]{1,64}$/;
const RESERVED_IDS = new Set(['__proto__', 'constructor', 'prototype']);

/** An id from the model that may name a node: the allowed characters, never a prototype key. */
export const isUsableAiId = (id: unknown): id is string => typeof id === 'string' && AI_ID.test(id) && !RESERVED_IDS.has(id);

export class InvalidAnswerError extends Error {
  constructor() {
    super(INVALID_AI_FORMAT);
    this.name = 'InvalidAnswerError';
  }
}

/** A trimmed, capped string; undefined for anything that is not a string. */
export function cleanText(value: unknown, max: number): string | undefined {
  if (typeof value !== 'string') return undefined;
  return value.trim().slice(0, max);
}

export function cleanLabel(value: unknown): string | undefined {
  const label = cleanText(value, LIMITS.label);
  return label ? label : undefined;
}

export interface NodeIdea {
  label: string;
  description: string;
}

/** Child ideas: items without a usable label are dropped; none left is a wrong answer. */
export function readIdeas(value: unknown, max: number = LIMITS.children): NodeIdea[] {
  if (!Array.isArray(value)) throw new InvalidAnswerError();
  const out: NodeIdea[] = [];
  for (const item of value) {
    if (out.length >= Math.min(max, LIMITS.children)) break;
    if (!isRecord(item)) continue;
    const label = cleanLabel(item.label);
    if (!label) continue;
    out.push({ label, description: cleanText(item.description, LIMITS.description) ?? '' });
  }
  if (out.length === 0) throw new InvalidAnswerError();
  return out;
}

export interface NodeEnhancement {
  label?: string;
  description?: string;
}

export type EnhanceMode = 'label' | 'description' | 'both';

/** Only the asked-for fields; an empty label is no label. */
export function readEnhancement(value: unknown, mode: EnhanceMode): NodeEnhancement {
  if (!isRecord(value)) throw new InvalidAnswerError();
  const out: NodeEnhancement = {};
  if (mode !== 'description') {
    const label = cleanLabel(value.label);
    if (label) out.label = label;
  }
  if (mode !== 'label') {
    const description = cleanText(value.description, LIMITS.description);
    if (description !== undefined) out.description = description;
  }
  if (out.label === undefined && out.description === undefined) throw new InvalidAnswerError();
  return out;
}

export interface ConnectionIdea {
  source: string;
  target: string;
  reason: string;
}

/**
 * Connections between two distinct nodes that exist, neither repeating an edge
 * of the map nor one another, at most `max`.
 */
export function readConnections(value: unknown, known: ReadonlySet<string>, existing: ReadonlyArray<{ source: string; target: string }>, max: number): ConnectionIdea[] {
  if (!Array.isArray(value)) throw new InvalidAnswerError();
  const taken = new Set(existing.map((e) => `${e.source}\u0000${e.target}`));
  const out: ConnectionIdea[] = [];
  for (const item of value) {
    if (out.length >= max) break;
    if (!isRecord(item) || typeof item.source !== 'string' || typeof item.target !== 'string') continue;
    const { source, target } = item;
    if (source === target || !known.has(source) || !known.has(target)) continue;
    const key = `${source}\u0000${target}`;
    if (taken.has(key)) continue;
    taken.add(key);
    out.push({ source, target, reason: cleanText(item.reason, LIMITS.reason) ?? '' });
  }
  return out;
}

export interface GoalMapNode {
  id: string;
  label: string;
  description: string;
  level: number;
  parent?: string;
}

export interface GoalMap {
  title: string;
  nodes: GoalMapNode[];
  edges: Array<{ source: string; target: string }>;
}

/**
 * A whole map from the model. Ids must look like ids (others are replaced by
 * `fresh()`), repeats are renamed, at most 200 nodes are kept; edges join two
 * distinct kept nodes once, and a map without edges takes them from `parent`.
 */
export function readGoalMap(value: unknown, fresh: () => string): GoalMap {
  if (!isRecord(value) || !Array.isArray(value.nodes)) throw new InvalidAnswerError();
  const used = new Set<string>();
  // The model's id → the id it got here; the first node with an id owns it.
  const rename = new Map<string, string>();
  const nodes: GoalMapNode[] = [];
  const parents: Array<string | undefined> = [];
  for (const item of value.nodes) {
    if (nodes.length >= LIMITS.goalNodes) break;
    if (!isRecord(item)) continue;
    const label = cleanLabel(item.label);
    if (!label) continue;
    let id = isUsableAiId(item.id) ? item.id : '';
    const original = id;
    if (!id || used.has(id)) {
      let candidate = fresh();
      while (used.has(candidate)) candidate = fresh();
      id = candidate;
    }
    used.add(id);
    if (original && !rename.has(original)) rename.set(original, id);
    const level = typeof item.level === 'number' && Number.isInteger(item.level) && item.level >= 0 && item.level <= 64 ? item.level : 0;
    nodes.push({ id, label, description: cleanText(item.description, LIMITS.description) ?? '', level });
    parents.push(typeof item.parent === 'string' ? item.parent : undefined);
  }
  if (nodes.length === 0) return { title: cleanText(value.title, LIMITS.title) ?? '', nodes, edges: [] };
  const resolve = (id: unknown): string | undefined => (typeof id === 'string' ? rename.get(id) : undefined);
  nodes.forEach((node, i) => {
    const parent = resolve(parents[i]);
    if (parent && parent !== node.id) node.parent = parent;
  });
  const edges: GoalMap['edges'] = [];
  const seen = new Set<string>();
  const push = (source: string | undefined, target: string | undefined) => {
    if (!source || !target || source === target) return;
    const key = `${source}\u0000${target}`;
    if (seen.has(key)) return;
    seen.add(key);
    edges.push({ source, target });
  };
  if (Array.isArray(value.edges)) {
    for (const item of value.edges) if (isRecord(item)) push(resolve(item.source), resolve(item.target));
  }
  if (edges.length === 0) for (const node of nodes) push(node.parent, node.id);
  return { title: cleanText(value.title, LIMITS.title) ?? '', nodes, edges };
}

/** A list of short strings from an answer (strengths, suggestions, topics). */
export function readStrings(value: unknown, max: number = LIMITS.listItems, length: number = LIMITS.text): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const item of value) {
    if (out.length >= max) break;
    const text = cleanText(item, length);
    if (text) out.push(text);
  }
  return out;
}

/** A finite number from an answer, else undefined. */
export function readNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}
