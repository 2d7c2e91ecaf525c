import { canvasToMarkdown, nodeLabel } from './canvasToMarkdown';
import { headingLines, oneLine, splitLines, type HeadingLine } from './headings';
import type { CanvasEdge, CanvasNode } from './types';

export interface MergeInput {
  /** The document's text now (read from the collaborative state at "Back"). */
  current: string;
  /** The text the map was built from when the studio opened; empty when none. */
  source: string;
  nodes: readonly CanvasNode[];
  edges: readonly CanvasEdge[];
}

export type MergeOutcome =
  /** The text to apply; `changed` is false when it equals `current`. */
  | { kind: 'merged'; text: string; changed: boolean; renamed: number; removed: number; appended: number }
  /** No source and a document that is not empty: nothing is written. */
  | { kind: 'kept'; text: string; changed: false };

const occurrenceKey = (h: { level: number; text: string }): string => `${h.level}\u0000${h.text}`;

/**
 * Pairs each source heading with the heading of the current text that it
 * became: the k-th heading with a given level and text in the source is the
 * k-th such heading now. Headings added or edited in the document meanwhile
 * have no partner and are left alone.
 */
function pairHeadings(source: readonly HeadingLine[], current: readonly HeadingLine[]): Map<number, HeadingLine> {
  const currentByKey = new Map<string, HeadingLine[]>();
  for (const h of current) {
    const key = occurrenceKey(h);
    const list = currentByKey.get(key);
    if (list) list.push(h);
    else currentByKey.set(key, [h]);
  }
  const seen = new Map<string, number>();
  const pairs = new Map<number, HeadingLine>();
  for (const h of source) {
    const key = occurrenceKey(h);
    const k = seen.get(key) ?? 0;
    seen.set(key, k + 1);
    const partner = currentByKey.get(key)?.[k];
    if (partner) pairs.set(h.index, partner);
  }
  return pairs;
}

/**
 * Writes a canvas back into a document without losing text: lines that are
 * not headings (fenced code included) stay as they are and in order; a
 * heading goes only if the map was built from it and its node is gone; a
 * node renamed on the canvas rewrites its heading in place, keeping the body
 * under it; labels that are no heading of the document yet are appended.
 */
export function mergeCanvasIntoMarkdown(input: MergeInput): MergeOutcome {
  const { current, source, nodes, edges } = input;
  if (source.trim() === '') {
    if (current.trim() !== '') return { kind: 'kept', text: current, changed: false };
    const text = canvasToMarkdown(nodes, edges);
    return { kind: 'merged', text, changed: text !== current, renamed: 0, removed: 0, appended: nodes.length };
  }
  const sourceHeadings = headingLines(splitLines(source));
  const lines = splitLines(current);
  const currentHeadings = headingLines(lines);
  const pairs = pairHeadings(sourceHeadings, currentHeadings);

  const outlineNodes = nodes.filter((n) => n.type === 'mindNode' || n.type === 'milestone');
  const labelled = outlineNodes.filter((n) => nodeLabel(n) !== '');
  const byLine = new Map<number, CanvasNode>();
  for (const node of outlineNodes) {
    const line = node.data.lineNumber;
    if (typeof line === 'number' && !byLine.has(line)) byLine.set(line, node);
  }

  const remove = new Set<number>();
  const rewrite = new Map<number, string>();
  const sourceLines = new Set<number>();
  for (const heading of sourceHeadings) {
    const lineNumber = heading.index + 1;
    sourceLines.add(lineNumber);
    const partner = pairs.get(heading.index);
    if (!partner) continue;
    const node = byLine.get(lineNumber);
    if (!node) {
      remove.add(partner.index);
      continue;
    }
    const label = nodeLabel(node);
    // A label emptied on the canvas says nothing about the heading: keep it.
    if (label !== '' && label !== heading.text) {
      const ending = lines[partner.index].endsWith('\r') ? '\r' : '';
      rewrite.set(partner.index, `${'#'.repeat(partner.level)} ${label}${ending}`);
    }
  }

  const kept: string[] = [];
  lines.forEach((line, i) => {
    if (remove.has(i)) return;
    kept.push(rewrite.get(i) ?? line);
  });

  // Labels already standing as headings (kept, renamed or written by the
  // user meanwhile) are not appended again.
  const present = new Set(headingLines(kept).map((h) => h.text));
  const appended: string[] = [];
  for (const node of labelled) {
    const line = node.data.lineNumber;
    if (typeof line === 'number' && sourceLines.has(line)) continue;
    const label = oneLine(nodeLabel(node));
    if (present.has(label)) continue;
    present.add(label);
    const level = typeof node.data.level === 'number' && node.data.level >= 1 ? Math.min(Math.floor(node.data.level), 6) : 1;
    appended.push(`${'#'.repeat(level)} ${label}`);
  }

  let text = kept.join('\n');
  if (appended.length > 0) {
    // The body stays byte for byte; the new headings follow after a blank line.
    let body = text;
    if (body !== '' && !body.endsWith('\n')) body += '\n';
    if (body.trim() !== '' && !/\n\s*\n$/.test(body)) body += '\n';
    text = `${body.trim() === '' ? '' : body}${appended.join('\n\n')}\n`;
  }
  return { kind: 'merged', text, changed: text !== current, renamed: rewrite.size, removed: remove.size, appended: appended.length };
}
