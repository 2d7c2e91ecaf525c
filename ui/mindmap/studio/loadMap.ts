import { MindmapGenerator } from '../model/MindmapGenerator';
import { readMindmap } from '../model/reader';
import type { MindmapHandoff, StudioSession } from '../model/StudioSessionStore';
import type { CanvasSession } from '../model/MindmapSessionStore';
import type { CanvasEdge, CanvasNode } from '../model/types';
import type { DocumentRecord } from '../../data/records';

export const DEFAULT_TITLE = 'Untitled Mindmap';

export interface InitialMap {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  title: string;
  source: string;
  /** Lay the nodes out as a tree before showing them. */
  layout: boolean;
  from: 'handoff' | 'studio-session' | 'document' | 'session' | 'new';
}

export function freshMap(): InitialMap {
  return { nodes: [{ id: '1', type: 'mindNode', position: { x: 400, y: 300 }, data: { label: 'Central Idea' } }], edges: [], title: DEFAULT_TITLE, source: '', layout: false, from: 'new' };
}

/** The outline handed over from the editor, as canvas nodes at (0, 0) for the tree layout. */
export function mapFromHandoff(handoff: MindmapHandoff, now = new Date()): InitialMap {
  const read = readMindmap({
    nodes: handoff.nodes.map((n) => ({ id: n.id, type: 'mindNode', position: { x: 0, y: 0 }, data: { label: n.text, level: n.level, lineNumber: n.lineNumber } })),
    edges: handoff.connections.map((c) => ({ id: `${c.from}-${c.to}`, source: c.from, target: c.to, sourceHandle: 'source-bottom', targetHandle: 'target-top' })),
  });
  const title = handoff.metadata.sourceDocument ? `Generated Mindmap - ${now.toLocaleDateString()}` : DEFAULT_TITLE;
  return { nodes: read.ok ? read.map.nodes : [], edges: read.ok ? read.map.edges : [], title, source: handoff.metadata.originalContent, layout: true, from: 'handoff' };
}

/** A diagram left by the editor's generator dialog. */
export function mapFromStudioSession(session: StudioSession): InitialMap | null {
  const outline = new MindmapGenerator().fromMermaid(session.diagramCode);
  if (outline.nodes.length === 0) return null;
  const read = readMindmap({
    nodes: outline.nodes.map((n) => ({ id: n.id, type: 'mindNode', data: { label: n.text, level: n.level } })),
    edges: outline.connections.map((c) => ({ id: `e-${c.from}-${c.to}`, source: c.from, target: c.to, type: 'default' })),
  });
  if (!read.ok) return null;
  return { nodes: read.map.nodes, edges: read.map.edges, title: session.documentTitle || DEFAULT_TITLE, source: '', layout: true, from: 'studio-session' };
}

/** A document's saved map, or a map document's JSON content. */
export function mapFromDocument(record: DocumentRecord): InitialMap | null {
  const saved = (record.metadata as Record<string, unknown> | undefined)?.mindmapData;
  let read = saved !== undefined ? readMindmap(saved) : null;
  if ((!read || !read.ok || read.map.nodes.length === 0) && record.type === 'mindmap' && record.content) read = readMindmap(record.content);
  if (!read || !read.ok || read.map.nodes.length === 0) return null;
  const savedSource = typeof saved === 'object' && saved !== null ? (saved as { source?: unknown }).source : undefined;
  const source = record.type === 'mindmap' ? '' : typeof savedSource === 'string' ? savedSource : (record.content ?? '');
  return { nodes: read.map.nodes, edges: read.map.edges, title: read.map.title ?? record.title ?? DEFAULT_TITLE, source, layout: false, from: 'document' };
}

export function mapFromSession(session: CanvasSession | undefined): InitialMap | null {
  if (!session || session.nodes.length === 0) return null;
  return { nodes: session.nodes, edges: session.edges, title: session.title ?? DEFAULT_TITLE, source: '', layout: false, from: 'session' };
}
