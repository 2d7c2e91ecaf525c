import { forestOf } from './canvasGraph';
import { oneLine } from './headings';
import type { CanvasEdge, CanvasNode } from './types';

/** The text a node contributes to outlines: its label, or an icon card's title. */
export function nodeLabel(node: Pick<CanvasNode, 'data'>): string {
  const data = node.data ?? {};
  const text = typeof data.label === 'string' && data.label !== '' ? data.label : typeof data.title === 'string' ? data.title : '';
  return oneLine(text);
}

export function nodeDescription(node: Pick<CanvasNode, 'data'>): string {
  const d = node.data?.description;
  return typeof d === 'string' ? d.trim() : '';
}

/**
 * A canvas as Markdown: each tree as nested headings, trees separated by
 * `---`. Nodes on a cycle that no root reaches become trees of their own.
 */
export function canvasToMarkdown(nodes: readonly CanvasNode[], edges: readonly CanvasEdge[]): string {
  const sections = forestOf(nodes, edges).map((tree) => {
    const out: string[] = [];
    for (const { node, depth } of tree) {
      out.push(`${'#'.repeat(Math.min(depth + 1, 6))} ${nodeLabel(node) || 'Untitled'}\n`);
      const description = nodeDescription(node);
      if (description) out.push(`\n${description}\n`);
      out.push('\n');
    }
    return out.join('');
  });
  return sections.join('---\n\n').trim();
}
