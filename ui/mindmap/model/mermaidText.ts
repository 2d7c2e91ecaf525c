/**
 * What every Mermaid text written here goes through. The aim is that the
 * renderer reads back exactly the nodes written: one-line labels, ids that are
 * neither keywords nor duplicates, no empty labels.
 */

/** Replaces characters outside `A-Z a-z 0-9 _`; an id starting with a digit gets an `n`. */
export function sanitizeNodeId(id: string): string {
  const cleaned = String(id).replace(/[^A-Za-z0-9_]/g, '_');
  return /^[0-9]/.test(cleaned) ? `n${cleaned}` : cleaned;
}

/** One-line label text without the characters that end a Mermaid label. */
export function escapeMermaidText(text: string): string {
  return String(text ?? '')
    .replace(/[\r\n]+/g, ' ')
    .replace(/[[\]()|]/g, ' ')
    .replace(/"/g, "'")
    .replace(/\s+/g, ' ')
    .trim();
}

// Words the flowchart and mindmap grammars read as keywords when they stand
// where an id is expected.
const RESERVED_IDS = new Set([
  'end',
  'graph',
  'flowchart',
  'subgraph',
  'style',
  'linkstyle',
  'classdef',
  'class',
  'click',
  'call',
  'href',
  'direction',
  'default',
  'interpolate',
  'acctitle',
  'accdescr',
  'mindmap',
  'root',
]);

/**
 * Hands out ids for one diagram: sanitized, never a keyword, never the same
 * for two source ids ("a-b" and "a_b" would otherwise become one node).
 */
export class MermaidIdAllocator {
  private readonly assigned = new Map<string, string>();
  private readonly used = new Set<string>();

  constructor(reserved: Iterable<string> = []) {
    for (const id of reserved) this.used.add(id.toLowerCase());
  }

  idFor(sourceId: string): string {
    const known = this.assigned.get(sourceId);
    if (known !== undefined) return known;
    let base = sanitizeNodeId(sourceId);
    if (base === '' || /^_*$/.test(base)) base = 'node';
    if (RESERVED_IDS.has(base.toLowerCase())) base = `${base}_id`;
    let candidate = base;
    for (let n = 2; this.used.has(candidate.toLowerCase()); n++) candidate = `${base}_${n}`;
    this.used.add(candidate.toLowerCase());
    this.assigned.set(sourceId, candidate);
    return candidate;
  }
}

/** Inside double quotes brackets are text: only line breaks and quotes need care. */
export function quotedText(text: string): string {
  return String(text ?? '')
    .replace(/[\r\n]+/g, ' ')
    .replace(/"/g, "'")
    .replace(/\s+/g, ' ')
    .trim();
}

/**
 * Label text safe inside a double-quoted Mermaid label: on top of
 * `escapeMermaidText`, characters the renderer would read as markup or as an
 * entity are written as its entity codes, and a backtick (which would open a
 * Markdown string) becomes an apostrophe. Empty labels get a stand-in.
 */
export function quotedLabel(text: string, fallback = 'Untitled', clean: (text: string) => string = escapeMermaidText): string {
  const escaped = clean(text)
    .replace(/`/g, "'")
    .replace(/#/g, '#35;')
    .replace(/</g, '#lt;')
    .replace(/>/g, '#gt;');
  return escaped === '' ? fallback : escaped;
}

// Text the mindmap grammar reads as a plain node description.
const PLAIN_MINDMAP_TEXT = /^[\p{L}\p{N}][\p{L}\p{N} .,'!?&+\-_/@*]*$/u;

/**
 * One mindmap line for a node: the text alone when the grammar reads it as
 * text, else the id with the text as a quoted label (a bare line starting
 * with `:::` or `%%`, or holding braces, would be read as something else).
 */
export function mindmapNodeLine(id: string, text: string, clean: (text: string) => string = escapeMermaidText): string {
  const label = quotedLabel(text, 'Untitled', clean);
  return PLAIN_MINDMAP_TEXT.test(label) ? label : `${id}["${label}"]`;
}
