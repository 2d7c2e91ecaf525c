import type { Node as PmNode } from '@tiptap/pm/model';

export interface SearchHit {
  from: number;
  to: number;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * Every occurrence of `term` inside single text nodes, in document order.
 * The search resumes one character after each hit, so overlapping hits all
 * count ("aa" is found twice in "aaa"). Case folding is per code unit, which
 * keeps positions exact.
 */
export function findResults(doc: PmNode, term: string, caseSensitive: boolean): SearchHit[] {
  const hits: SearchHit[] = [];
  if (!term) return hits;
  const pattern = new RegExp(escapeRegExp(term), caseSensitive ? 'g' : 'gi');
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const text = node.text ?? '';
    pattern.lastIndex = 0;
    for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
      hits.push({ from: pos + match.index, to: pos + match.index + match[0].length });
      pattern.lastIndex = match.index + 1;
    }
    return false;
  });
  return hits;
}

/** The hits Replace All changes: from the start, each one not overlapping the one kept before it. */
export function nonOverlapping(hits: readonly SearchHit[]): SearchHit[] {
  const kept: SearchHit[] = [];
  let end = -1;
  for (const hit of hits) {
    if (hit.from < end) continue;
    kept.push(hit);
    end = hit.to;
  }
  return kept;
}

/**
 * The scroll position that puts a hit one third down its container, or null
 * when the hit already sits comfortably inside (more than `margin` px from
 * both edges).
 */
export function scrollTopForHit(container: { top: number; bottom: number; scrollTop: number }, hit: { top: number; bottom: number }, margin = 20): number | null {
  const inside = hit.top >= container.top + margin && hit.bottom <= container.bottom - margin;
  if (inside) return null;
  const height = container.bottom - container.top;
  return Math.max(0, container.scrollTop + (hit.top - container.top) - height / 3);
}
