// The text a writing action sends, and where each of its characters sits in the document.
// Blocks are separated as the text is built (one line feed for a selection, a blank line
// for the whole document); a separator stands at the start of the block that follows it.

import type { Node as PMNode } from '@tiptap/pm/model';

export interface WorkingText {
  text: string;
  /** Document position of each character of `text`. */
  positions: number[];
  /** Whether a character is a document character (false for separators and line breaks). */
  isText: boolean[];
  from: number;
  to: number;
}

/** workingText reads the text between `from` and `to` of `doc`, with block separators. */
export function workingText(doc: PMNode, from: number, to: number, separator: '\n' | '\n\n'): WorkingText {
  let text = '';
  const positions: number[] = [];
  const isText: boolean[] = [];
  let first = true;
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.isTextblock) {
      if (first) first = false;
      else {
        // The separator stands where the block's own text begins.
        for (const ch of separator) {
          text += ch;
          positions.push(pos + 1);
          isText.push(false);
        }
      }
      return true;
    }
    if (node.isText) {
      const start = Math.max(from, pos);
      const end = Math.min(to, pos + node.nodeSize);
      for (let p = start; p < end; p++) {
        text += node.text![p - pos];
        positions.push(p);
        isText.push(true);
      }
      return false;
    }
    if (node.isInline && node.isLeaf && node.type.name === 'hardBreak') {
      text += '\n';
      positions.push(pos);
      isText.push(false);
    }
    return true;
  });
  return { text, positions, isText, from, to };
}

export interface MappedRange {
  from: number;
  to: number;
}

/**
 * rangeFor gives the document range of `length` characters at `offset` of the working text.
 * An insertion after a document character sits right after it, so text added at the end
 * of a block stays in that block instead of opening the next one.
 */
export function rangeFor(w: WorkingText, offset: number, length: number): MappedRange {
  const { positions, isText } = w;
  const n = positions.length;
  const after = (i: number) => positions[i]! + 1;
  if (length === 0) {
    if (offset > 0 && offset <= n && isText[offset - 1]) return { from: after(offset - 1), to: after(offset - 1) };
    if (offset < n) return { from: positions[offset]!, to: positions[offset]! };
    const end = n ? after(n - 1) : w.from;
    return { from: end, to: end };
  }
  const last = Math.min(offset + length, n) - 1;
  const from = offset < n ? positions[offset]! : n ? after(n - 1) : w.from;
  const to = last >= offset ? after(last) : from;
  return { from, to };
}

/** Whether `length` characters at `offset` are all document text (no separator, break or end). */
export function isPlainTextSpan(w: WorkingText, offset: number, length: number): boolean {
  if (offset + length > w.positions.length) return false;
  for (let i = offset; i < offset + length; i++) if (!w.isText[i]) return false;
  return true;
}
