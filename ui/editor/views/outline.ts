import type { Node as PMNode } from '@tiptap/pm/model';

/** One heading of the outline. */
export interface OutlineItem {
  level: number;
  text: string;
  /** The 0-based line of the outline text the item came from. */
  line: number;
  /** Its place among the document's headings, from 0. */
  index: number;
}

/** The document's headings as Markdown heading lines; empty headings are skipped. */
export function headingLinesOfDoc(doc: PMNode): string[] {
  const lines: string[] = [];
  doc.descendants((node) => {
    if (node.type.name !== 'heading') return true;
    const text = node.textContent.trim();
    if (text) {
      const level = Math.min(6, Math.max(1, Number(node.attrs.level) || 1));
      lines.push(`${'#'.repeat(level)} ${text}`);
    }
    return false;
  });
  return lines;
}

const HEADING_LINE = /^(#{1,6})\s+(.+?)\s*#*\s*$/;

/** Heading lines of Markdown text as outline items; lines inside fenced code are never headings. */
export function parseOutline(markdown: string): OutlineItem[] {
  const items: OutlineItem[] = [];
  let fence: string | null = null;
  markdown.split('\n').forEach((line, lineNumber) => {
    const marker = /^ {0,3}(`{3,}|~{3,})/.exec(line)?.[1];
    if (fence) {
      if (marker && marker[0] === fence[0] && marker.length >= fence.length) fence = null;
      return;
    }
    if (marker) {
      fence = marker;
      return;
    }
    const match = HEADING_LINE.exec(line);
    if (match && match[2].trim()) items.push({ level: match[1].length, text: match[2].trim(), line: lineNumber, index: items.length });
  });
  return items;
}

/** Whether the item has deeper items under it (and so can be collapsed). */
export function canCollapse(items: readonly OutlineItem[], position: number): boolean {
  const next = items[position + 1];
  return next !== undefined && next.level > items[position].level;
}

/** The items left when the collapsed ones hide their deeper successors. */
export function visibleItems(items: readonly OutlineItem[], collapsed: ReadonlySet<number>): OutlineItem[] {
  const shown: OutlineItem[] = [];
  let hideDeeperThan: number | null = null;
  for (const item of items) {
    if (hideDeeperThan !== null) {
      if (item.level > hideDeeperThan) continue;
      hideDeeperThan = null;
    }
    shown.push(item);
    if (collapsed.has(item.index)) hideDeeperThan = item.level;
  }
  return shown;
}

/** "<n> headings · <m> items": all headings, and the items on show. */
export function outlineSummary(total: number, shown: number): string {
  return `${total} ${total === 1 ? 'heading' : 'headings'} · ${shown} ${shown === 1 ? 'item' : 'items'}`;
}

/** The item matching the active heading's text (trimmed, case-insensitive). */
export function activeItem(items: readonly OutlineItem[], activeText: string | null): OutlineItem | null {
  if (!activeText) return null;
  const wanted = activeText.trim().toLowerCase();
  return items.find((item) => item.text.trim().toLowerCase() === wanted) ?? null;
}

export const ACTIVE_OFFSET_PX = 150;

/**
 * The active heading of the visual view: the last one whose top is within 150
 * px below the scroll position. Above the first heading, at the top of the
 * document, the first heading counts as active.
 */
export function activeHeadingIndex(tops: readonly number[], scrollTop: number): number | null {
  let active: number | null = null;
  for (let i = 0; i < tops.length; i++) if (tops[i] <= scrollTop + ACTIVE_OFFSET_PX) active = i;
  if (active === null && tops.length > 0 && scrollTop < 100) return 0;
  return active;
}

/**
 * The active heading of the Markdown view: from the estimated top line plus 5
 * upwards, the first heading line outside fenced code.
 */
export function activeSourceHeading(text: string, scrollTop: number, scrollHeight: number): string | null {
  const lines = text.split('\n');
  if (scrollHeight <= 0) return null;
  const top = Math.floor(scrollTop / (scrollHeight / lines.length));
  const from = Math.min(lines.length - 1, Math.max(0, top + 5));
  const headings = parseOutline(lines.slice(0, from + 1).join('\n'));
  return headings.length ? headings[headings.length - 1].text : null;
}

/** The line of the n-th heading (from 0) in the source, or -1. */
export function sourceLineOfHeading(text: string, index: number): number {
  return parseOutline(text)[index]?.line ?? -1;
}
