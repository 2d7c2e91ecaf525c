import { sanitizeEntryName } from '../../data/names';
import { forestOf } from './canvasGraph';
import { oneLine } from './headings';
import { MermaidIdAllocator, mindmapNodeLine, quotedLabel, quotedText } from './mermaidText';
import type { CanvasEdge, CanvasNode } from './types';

export interface ExportNode {
  id: string;
  label: string;
  description: string;
  x: number;
  y: number;
}

export interface ExportRecord {
  title: string;
  nodes: ExportNode[];
  edges: Array<{ source: string; target: string }>;
}

export const EXPORT_FORMATS = ['mermaid-mindmap', 'mermaid-flowchart', 'mermaid-graph', 'markdown', 'json'] as const;
export type MindmapExportFormat = (typeof EXPORT_FORMATS)[number];

/** Version of the JSON export; the import reads it back through the map reader. */
export const JSON_EXPORT_VERSION = 1;

export function fileExtension(format: MindmapExportFormat): string {
  if (format === 'markdown') return 'md';
  if (format === 'json') return 'json';
  return 'mmd';
}

/**
 * The download name: white-space runs become `_`, then the name is cleaned
 * like a library entry name so it is valid on every file system.
 */
export function exportFileName(title: string, format: MindmapExportFormat): string {
  const base = sanitizeEntryName(String(title ?? '').trim().replace(/\s+/g, '_')) || 'Mindmap';
  return `${base}.${fileExtension(format)}`;
}

/** `"` → `'`, `[` `{` → `(`, `]` `}` → `)`, one line, trimmed. */
export function sanitizeMermaidLabel(label: string): string {
  return oneLine(String(label ?? ''))
    .replace(/"/g, "'")
    .replace(/[[{]/g, '(')
    .replace(/[\]}]/g, ')')
    .trim();
}

/** The record the export dialog hands over: labels and descriptions as text. */
export function toExportRecord(title: string, nodes: readonly CanvasNode[], edges: readonly CanvasEdge[]): ExportRecord {
  return {
    title,
    nodes: nodes.map((n) => ({
      id: n.id,
      label: String(n.data?.label ?? n.data?.title ?? ''),
      description: String(n.data?.description ?? ''),
      x: n.position.x,
      y: n.position.y,
    })),
    edges: edges.map((e) => ({ source: e.source, target: e.target })),
  };
}

const asGraphEdges = (record: ExportRecord) => record.edges.map((e) => ({ source: e.source, target: e.target }));

export class MindmapExporter {
  /**
   * `canvas`, when given, is written into the JSON export beside the reduced
   * record so an import restores the whole map (types, styles, groups).
   */
  export(record: ExportRecord, format: string, canvas?: { nodes: readonly CanvasNode[]; edges: readonly CanvasEdge[] }): string {
    switch (format) {
      case 'mermaid-mindmap':
        return this.toMindmap(record);
      case 'mermaid-flowchart':
        return this.toFlow(record, 'flowchart TD', '-->');
      case 'mermaid-graph':
        return this.toFlow(record, 'graph LR', '---');
      case 'markdown':
        return this.toMarkdown(record);
      case 'json':
        return JSON.stringify({ version: JSON_EXPORT_VERSION, ...record, ...(canvas && { canvas: { nodes: canvas.nodes, edges: canvas.edges } }) }, null, 2);
      default:
        throw new Error(`Unsupported export format: ${format}`);
    }
  }

  /** The first tree (from the first node no edge points to) as a Mermaid mindmap. */
  private toMindmap(record: ExportRecord): string {
    if (record.nodes.length === 0) return 'mindmap\n  root((Empty))';
    const [tree] = forestOf(record.nodes, asGraphEdges(record));
    const ids = new MermaidIdAllocator(['root']);
    const lines = ['mindmap'];
    for (const { node, depth } of tree) {
      const label = sanitizeMermaidLabel(node.label);
      if (depth === 0) lines.push(`  root(("${quotedLabel(label, 'Untitled', quotedText)}"))`);
      else lines.push(`${'  '.repeat(depth + 1)}${mindmapNodeLine(ids.idFor(node.id), label, quotedText)}`);
    }
    return lines.join('\n');
  }

  private toFlow(record: ExportRecord, header: string, arrow: string): string {
    const ids = new MermaidIdAllocator();
    const known = new Set(record.nodes.map((n) => n.id));
    const lines = [header];
    for (const node of record.nodes) lines.push(`    ${ids.idFor(node.id)}["${quotedLabel(sanitizeMermaidLabel(node.label), 'Untitled', quotedText)}"]`);
    for (const edge of record.edges) {
      if (known.has(edge.source) && known.has(edge.target)) lines.push(`    ${ids.idFor(edge.source)} ${arrow} ${ids.idFor(edge.target)}`);
    }
    return lines.join('\n');
  }

  /** Roots as level-2 headings, deeper nodes as nested list items; every node once. */
  private toMarkdown(record: ExportRecord): string {
    const lines = [`# ${oneLine(record.title) || 'Mindmap'}`, ''];
    for (const tree of forestOf(record.nodes, asGraphEdges(record))) {
      for (const { node, depth } of tree) {
        const label = oneLine(node.label) || 'Untitled';
        if (depth === 0) lines.push(`## ${label}`);
        else lines.push(`${'  '.repeat(depth - 1)}- ${label}`);
      }
      lines.push('');
    }
    return lines.join('\n').trimEnd() + '\n';
  }
}
