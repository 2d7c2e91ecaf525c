import type { Node as PMNode } from '@tiptap/pm/model';

// Carrying the caret across a switch: the text before the caret in one form is
// looked up in the other. Both directions fall back to the saved scroll ratio.

/** Counts occurrences of `word` in `text` (non-overlapping). */
function occurrences(text: string, word: string): number {
  let count = 0;
  for (let at = text.indexOf(word); at !== -1; at = text.indexOf(word, at + word.length)) count++;
  return count;
}

/** The `n`-th occurrence (1-based) of `word`, or the last one when there are fewer; -1 when none. */
function nthIndex(text: string, word: string, n: number): number {
  let found = -1;
  let at = -1;
  for (let i = 0; i < n; i++) {
    at = text.indexOf(word, at + 1);
    if (at === -1) break;
    found = at;
  }
  return found;
}

/**
 * Where the caret goes in the Markdown source, given the visual text before the
 * cursor. The last three long words of that text are tried in turn; a word that
 * appears k times before the cursor lands after its k-th occurrence in the
 * source, so a common word does not pull the caret to the top.
 */
export function caretInSource(textBeforeCursor: string, source: string, scrollRatio: number): number {
  const tail = textBeforeCursor.slice(-60).trim();
  if (tail.length > 10) {
    const words = tail.split(/\s+/).filter((w) => w.length > 3);
    for (let i = words.length - 1; i >= Math.max(0, words.length - 3); i--) {
      const word = words[i];
      const at = nthIndex(source, word, Math.max(1, occurrences(textBeforeCursor, word)));
      if (at !== -1) return at + word.length;
    }
  }
  return Math.min(Math.round(clampRatio(scrollRatio) * source.length), source.length);
}

function clampRatio(ratio: number): number {
  return Number.isFinite(ratio) ? Math.min(1, Math.max(0, ratio)) : 0;
}

/** Markdown syntax removed from source text, leaving roughly what the visual view shows. */
export function stripMarkdownSyntax(text: string): string {
  return text
    .replace(/^#{1,6}[ \t]+/gm, '')
    .replace(/\*\*(.+?)\*\*/g, '$1')
    .replace(/__(.+?)__/g, '$1')
    .replace(/\*(.+?)\*/g, '$1')
    .replace(/_(.+?)_/g, '$1')
    .replace(/~~(.+?)~~/g, '$1')
    .replace(/`([^`\n]+)`/g, '$1')
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^[ \t]*>[ \t]?/gm, '')
    .replace(/^[ \t]*(?:[-*+]|\d+[.)])[ \t]+(?:\[[ xX]\][ \t]+)?/gm, '')
    .replace(/\n{3,}/g, '\n\n');
}

/** The document's text with white space collapsed, and for each character the position just after it. */
export function textIndex(doc: PMNode): { text: string; after: Int32Array } {
  const chars: string[] = [];
  const after: number[] = [];
  let lastSpace = true;
  const push = (ch: string, pos: number) => {
    const space = /\s/.test(ch);
    if (space && lastSpace) return;
    chars.push(space ? ' ' : ch);
    after.push(pos);
    lastSpace = space;
  };
  doc.descendants((node, pos) => {
    if (node.isText) {
      const text = node.text ?? '';
      for (let i = 0; i < text.length; i++) push(text[i], pos + i + 1);
      return false;
    }
    // Blocks are separated by white space, as in the source.
    if (node.isBlock) push(' ', pos);
    return true;
  });
  return { text: chars.join(''), after: Int32Array.from(after) };
}

/**
 * Where the cursor goes in the visual document, given the source before the
 * caret. Returns null when neither the text nor the ratio place it (the cursor
 * is then left alone).
 */
export function cursorInDocument(sourceBeforeCaret: string, doc: PMNode, scrollRatio: number): number | null {
  const tail = stripMarkdownSyntax(sourceBeforeCaret).slice(-80).trim().replace(/\s+/g, ' ');
  if (tail.length > 10) {
    const index = textIndex(doc);
    const at = index.text.indexOf(tail);
    if (at !== -1) return index.after[at + tail.length - 1];
  }
  const ratio = clampRatio(scrollRatio);
  if (ratio > 0) {
    const size = doc.content.size;
    const pos = Math.min(Math.round(ratio * size), size - 1);
    return pos > 0 ? pos : null;
  }
  return null;
}

/** scrollTop over the scroll range; 0 when the element does not scroll. */
export function scrollRatioOf(element: { scrollTop: number; scrollHeight: number; clientHeight: number } | null | undefined): number {
  if (!element) return 0;
  const range = element.scrollHeight - element.clientHeight;
  return range > 0 ? Math.min(1, Math.max(0, element.scrollTop / range)) : 0;
}
