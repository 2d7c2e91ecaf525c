// Guards for answers that replace the whole document: nothing is applied that would
// silently drop what the model was never asked to touch.

import type { Node as PMNode } from '@tiptap/pm/model';

const FENCE = /^ {0,3}(`{3,}|~{3,})[^\n]*\n[\s\S]*?^ {0,3}\1[ \t]*$/gm;
const IMAGE = /!\[[^\]]*\]\(\s*<?([^)\s>]+)/g;
const LINK = /(?<!!)\[[^\]]*\]\(\s*<?([^)\s>]+)/g;

// A pipe table: a header row, a delimiter row, then body rows, each a line holding pipes.
const TABLE_ROW = /^ {0,3}\|?.*\|.*$/;
const TABLE_DELIMITER = /^ {0,3}\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;

// Cells of one row, ignoring the outer pipes and escaped pipes inside cells.
function cellCount(row: string): number {
  const inner = row.trim().replace(/^\|/, '').replace(/(?<!\\)\|$/, '');
  return inner.split(/(?<!\\)\|/).length;
}

// The shape of every pipe table outside fenced blocks, as "rows x columns".
function tableShapes(markdown: string): string[] {
  const lines = markdown.replace(FENCE, '').split('\n');
  const shapes: string[] = [];
  for (let i = 0; i + 1 < lines.length; i++) {
    if (!TABLE_ROW.test(lines[i]!) || !TABLE_DELIMITER.test(lines[i + 1]!) || !lines[i + 1]!.includes('-')) continue;
    let end = i + 2;
    while (end < lines.length && lines[end]!.trim() !== '' && TABLE_ROW.test(lines[end]!)) end++;
    shapes.push(`${end - i - 1}x${cellCount(lines[i]!)}`);
    i = end - 1;
  }
  return shapes;
}

function all(re: RegExp, text: string, group = 0): string[] {
  return Array.from(text.matchAll(re), (m) => (m[group] ?? '').trim());
}

/**
 * correctionsRefusal says why a corrected whole document may not replace the current one,
 * or null when it may: the document must still be what was sent, and the answer must keep
 * every fenced block (diagrams, code) verbatim, every image and link target, and every
 * table with its rows and columns (cell text may be corrected, the grid may not change).
 */
export function correctionsRefusal(sent: string, current: string, answer: string, truncated = false): string | null {
  if (truncated) return 'The AI answer was cut off, so nothing was changed.';
  if (!answer.trim()) return 'The AI answer was empty, so nothing was changed.';
  if (current !== sent) return 'The document changed while the AI was working, so nothing was changed.';
  for (const block of all(FENCE, sent)) {
    if (!answer.includes(block)) return 'The AI answer dropped or changed a diagram or code block, so nothing was changed.';
  }
  for (const target of all(IMAGE, sent, 1)) {
    if (!all(IMAGE, answer, 1).includes(target)) return 'The AI answer dropped an image, so nothing was changed.';
  }
  for (const target of all(LINK, sent, 1)) {
    if (!all(LINK, answer, 1).includes(target)) return 'The AI answer dropped a link, so nothing was changed.';
  }
  if (tableShapes(answer).join() !== tableShapes(sent).join()) return 'The AI answer dropped or reshaped a table, so nothing was changed.';
  return null;
}

export interface RichCounts {
  diagrams: number;
  images: number;
  tables: number;
  code: number;
}

/** richCounts counts the blocks a whole-document replacement could remove. */
export function richCounts(doc: PMNode): RichCounts {
  const counts: RichCounts = { diagrams: 0, images: 0, tables: 0, code: 0 };
  doc.descendants((node) => {
    const name = node.type.name;
    if (name === 'mermaid' || name === 'chartBlock') counts.diagrams++;
    else if (name === 'image') counts.images++;
    else if (name === 'table') counts.tables++;
    else if (name === 'codeBlock') counts.code++;
    return true;
  });
  return counts;
}

/** lossWarning names what replacing `before` by `after` removes; null when nothing. */
export function lossWarning(before: RichCounts, after: RichCounts): string | null {
  const parts: string[] = [];
  const say = (n: number, one: string, many: string) => n > 0 && parts.push(`${n} ${n === 1 ? one : many}`);
  say(before.diagrams - after.diagrams, 'diagram', 'diagrams');
  say(before.images - after.images, 'image', 'images');
  say(before.tables - after.tables, 'table', 'tables');
  say(before.code - after.code, 'code block', 'code blocks');
  return parts.length ? `Applying replaces the whole document and removes ${parts.join(', ')}. Apply anyway?` : null;
}
