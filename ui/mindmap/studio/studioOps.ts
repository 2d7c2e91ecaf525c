import { canvasIds, type IdFactory } from '../model/ids';
import { MindmapGenerator } from '../model/MindmapGenerator';
import { exportFileName, MindmapExporter, toExportRecord, type MindmapExportFormat } from '../model/MindmapExporter';
import type { CanvasEdge, CanvasNode } from '../model/types';
import { styledEdge, type EdgeDefaults } from './canvasOps';
import type { ShapeEntry } from './shapeLibrary';

/** Every edge on the canvas in the current type and style (assistant-drawn edges too). */
export function restyleEdges(edges: readonly CanvasEdge[], defaults: EdgeDefaults): CanvasEdge[] {
  return edges.map((e) => styledEdge(e, defaults));
}

/** A map rebuilt from the document's headings: a grid of five columns, edges as curves. */
export function regeneratedMap(markdown: string): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const outline = new MindmapGenerator().generateFromHeadings(markdown);
  const nodes: CanvasNode[] = outline.nodes.map((n, i) => ({
    id: n.id,
    type: 'mindNode',
    position: { x: 100 + (i % 5) * 200, y: 100 + Math.floor(i / 5) * 150 },
    data: { label: n.text, level: n.level, ...(n.lineNumber !== undefined && { lineNumber: n.lineNumber }) },
  }));
  const edges: CanvasEdge[] = outline.connections.map((c) => ({ id: `${c.from}-${c.to}`, source: c.from, target: c.to, type: 'default' }));
  return { nodes, edges };
}

/** The node a shape-library entry adds. */
export function nodeForShape(entry: ShapeEntry, nodes: readonly CanvasNode[], random: () => number = Math.random, ids: IdFactory = canvasIds): CanvasNode {
  const taken = new Set(nodes.map((n) => n.id));
  const next = (prefix: string) => ids.next(prefix, (id) => taken.has(id));
  const count = (type: CanvasNode['type']) => nodes.filter((n) => n.type === type).length;
  switch (entry.nodeType) {
    case 'milestone':
      return { id: next('milestone'), type: 'milestone', position: { x: 180 + random() * 240, y: 260 + random() * 200 }, data: { label: 'Milestone / phase', description: 'Drag nodes inside to group them', groupedNodeIds: [] } };
    case 'icon': {
      const k = count('icon');
      return { id: next('icon'), type: 'icon', position: { x: 220 + (k % 4) * 240, y: 220 + Math.floor(k / 4) * 160 }, data: { title: entry.name, icon: entry.icon, color: entry.data?.color ?? '#4f46e5' } };
    }
    case 'aws': {
      const k = count('aws');
      return { id: next('aws'), type: 'aws', position: { x: 200 + (k % 4) * 240, y: 200 + Math.floor(k / 4) * 160 }, data: { title: entry.name, subtitle: entry.data?.subtitle, icon: entry.data?.icon ?? 'aws.ec2', status: 'ok' } };
    }
    case 'standaloneIcon': {
      const k = count('standaloneIcon');
      return { id: next('standalone'), type: 'standaloneIcon', position: { x: 250 + (k % 5) * 100, y: 250 + Math.floor(k / 5) * 100 }, data: { title: entry.name, icon: entry.icon, size: entry.data?.size ?? 48, ...(entry.data?.color && { color: entry.data.color }) } };
    }
    default:
      return { id: next('node'), type: 'mindNode', position: { x: 200 + random() * 200, y: 120 + random() * 120 }, data: { label: entry.name, shape: 'rounded-xl', color: 'blue' } };
  }
}

export const EXPORT_CHOICES: ReadonlyArray<{ format: MindmapExportFormat; label: string }> = [
  { format: 'mermaid-mindmap', label: 'Mermaid Mindmap' },
  { format: 'mermaid-flowchart', label: 'Mermaid Flowchart' },
  { format: 'mermaid-graph', label: 'Mermaid Graph' },
  { format: 'markdown', label: 'Markdown' },
  { format: 'json', label: 'JSON' },
];

/** The file an export downloads. */
export function exportFile(title: string, nodes: readonly CanvasNode[], edges: readonly CanvasEdge[], format: MindmapExportFormat): { name: string; text: string; type: string } {
  const text = new MindmapExporter().export(toExportRecord(title, nodes, edges), format, format === 'json' ? { nodes, edges } : undefined);
  return { name: exportFileName(title, format), text, type: format === 'json' ? 'application/json' : format === 'markdown' ? 'text/markdown' : 'text/plain' };
}

/** Hands the text to the browser as a download. */
export function downloadText(file: { name: string; text: string; type: string }): void {
  const url = URL.createObjectURL(new Blob([file.text], { type: `${file.type};charset=utf-8` }));
  const link = document.createElement('a');
  link.href = url;
  link.download = file.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
