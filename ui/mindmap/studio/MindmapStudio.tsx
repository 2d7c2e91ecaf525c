import '@xyflow/react/dist/style.css';
import './studio.css';
import {
  Background,
  BackgroundVariant,
  Controls,
  MiniMap,
  ReactFlow,
  applyEdgeChanges,
  applyNodeChanges,
  type Connection,
  type Edge,
  type EdgeChange,
  type Node,
  type NodeChange,
} from '@xyflow/react';
import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent, type ReactNode } from 'react';
import { useNavigate } from 'react-router-dom';
import { canvasIds } from '../model/ids';
import { mindmapSessionStore, DEFAULT_SESSION } from '../model/MindmapSessionStore';
import { readMindmap } from '../model/reader';
import { studioSessionStore } from '../model/StudioSessionStore';
import type { CanvasEdge, CanvasNode } from '../model/types';
import { createWorkerEngine, type LayoutEngine } from '../layout/engine';
import { runLayout } from '../layout/runLayout';
import type { LayoutMode } from '../layout/layoutGraph';
import { addChild, connect, deleteNodes, groupNodes, styledEdge, type EdgeDefaults } from './canvasOps';
import { mergeBackIntoDocument, readDocumentMarkdown, saveMindmapToDocument, type StudioDocuments } from './documentBridge';
import { freshMap, mapFromDocument, mapFromHandoff, mapFromSession, mapFromStudioSession, type InitialMap } from './loadMap';
import { NODE_COMPONENTS } from './nodes';
import { NodeOverlayContext, NodeStyleContext, StudioActionsContext, StudioCanvasContext, StudioMapContext, type LiveMap, type NodeStyleName, type StudioActions, type StudioCanvas } from './StudioContext';
import { closeMenu, ExportDialog, ShapesPanel, TemplatesDialog } from './StudioPanels';
import { downloadText, exportFile, nodeForShape, regeneratedMap, restyleEdges } from './studioOps';
import type { ShapeEntry } from './shapeLibrary';
import { templateMap, type MindmapTemplate } from './templates';
import type { MindmapExportFormat } from '../model/MindmapExporter';
import type { EdgeStyleName } from './canvasOps';

export const SESSION_SAVE_MS = 1000;
export const DOCUMENT_SAVE_MS = 2000;

export interface MindmapStudioProps {
  /** The document the studio opened on; none for the free studio. */
  documentId?: string;
  documents: StudioDocuments;
  /** Engine factory; the worker engine unless a test gives another. */
  createEngine?: () => Promise<LayoutEngine>;
  /** The assistant's tools in the tool bar; absent until the assistant is built. */
  aiTools?: ReactNode;
  /** Opens the assistant's chat on the map (the round button); absent until built. */
  onOpenChat?: () => void;
  /** The assistant's "AI Enhance" on one node; absent until built. */
  onAiEnhance?: (nodeId: string) => void;
  /** Builds a presentation from the map ("Presentation"); absent until built. */
  onPresentation?: (map: { title: string; nodes: CanvasNode[]; edges: CanvasEdge[] }) => void;
  /** Drawn above each node (the assistant's proposal); absent until given. */
  nodeOverlay?: (nodeId: string) => ReactNode;
}

/** Canvas records without what the canvas adds at run time (selection, measurements). */
function toRecords(nodes: readonly Node[], edges: readonly Edge[]): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const read = readMindmap({ nodes, edges });
  return read.ok ? { nodes: read.map.nodes, edges: read.map.edges } : { nodes: [], edges: [] };
}

const ADD_ITEMS: Array<{ label: string; prefix: string; data: CanvasNode['data']; type?: CanvasNode['type']; base: [number, number, number, number] }> = [
  { label: 'Pill node', prefix: 'node-main', data: { label: 'New node', shape: 'rounded-full', color: 'indigo' }, base: [200, 200, 120, 120] },
  { label: 'Rectangle node', prefix: 'node-sub', data: { label: 'New node', shape: 'rounded-xl', color: 'blue' }, base: [260, 260, 220, 200] },
  { label: 'Circle node', prefix: 'node-circle', data: { label: 'Circle', shape: 'circle', color: 'pink' }, base: [220, 260, 160, 220] },
  { label: 'Diamond node', prefix: 'node-diamond', data: { label: 'Decision', shape: 'diamond', color: 'purple' }, base: [220, 260, 160, 220] },
  { label: 'Hexagon node', prefix: 'node-hex', data: { label: 'Component', shape: 'hexagon', color: 'teal' }, base: [260, 260, 200, 220] },
  { label: 'Sticky note', prefix: 'node-sticky', data: { label: 'Sticky note', shape: 'rounded-md', color: 'yellow', description: 'Quick thought' }, base: [240, 260, 220, 220] },
  { label: 'Callout block', prefix: 'node-callout', data: { label: 'Callout', shape: 'rounded-2xl', color: 'orange' }, base: [260, 260, 260, 220] },
  { label: 'Milestone / group', prefix: 'milestone', type: 'milestone', data: { label: 'Milestone / phase', description: 'Drag nodes inside to group them', groupedNodeIds: [] }, base: [180, 240, 260, 200] },
  { label: 'Icon card', prefix: 'icon', type: 'icon', data: { title: 'System / Service', subtitle: 'Describe responsibility', icon: 'tabler:brand-abstract', color: '#4f46e5' }, base: [240, 260, 180, 220] },
];

const NODE_STYLES: ReadonlyArray<[NodeStyleName, string]> = [
  ['gradient', '🎨 Gradient (Default)'],
  ['simple', '⚡ Simple (Lightweight)'],
  ['border-only', '🔲 Border Only (Clean)'],
];
const EDGE_TYPE_ITEMS: ReadonlyArray<[CanvasEdge['type'] & string, string]> = [
  ['smoothstep', 'Smooth Step'],
  ['default', 'Bezier'],
  ['straight', 'Straight'],
  ['step', 'Step'],
];
const EDGE_STYLE_ITEMS: ReadonlyArray<[EdgeStyleName, string]> = [
  ['solid', '──── Solid'],
  ['dashed', '- - - Dashed'],
  ['dotted', '· · · Dotted'],
];

/** The Mindmap Studio: a canvas of nodes and edges saved to its session and its document. */
export default function MindmapStudio({ documentId, documents, createEngine = createWorkerEngine, aiTools, onOpenChat, onAiEnhance, onPresentation, nodeOverlay }: MindmapStudioProps) {
  const navigate = useNavigate();
  const sessionKey = documentId ?? DEFAULT_SESSION;
  const [nodes, setNodes] = useState<Node[]>([]);
  const [edges, setEdges] = useState<Edge[]>([]);
  const [title, setTitle] = useState('');
  const [loaded, setLoaded] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [layoutMode, setLayoutMode] = useState<LayoutMode>('manual');
  const [edgeDefaults, setEdgeDefaults] = useState<EdgeDefaults>({ type: 'default', style: 'solid' });
  const [nodeStyle, setNodeStyle] = useState<NodeStyleName>('gradient');
  const [shapesOpen, setShapesOpen] = useState(false);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const importInput = useRef<HTMLInputElement>(null);
  const source = useRef('');
  const engine = useRef<Promise<LayoutEngine> | null>(null);
  const closed = useRef(new AbortController());
  const latest = useRef({ nodes, edges, title });
  latest.current = { nodes, edges, title };

  const engineOnce = useCallback(() => (engine.current ??= createEngine()), [createEngine]);

  useEffect(() => {
    const controller = closed.current;
    return () => {
      controller.abort();
      void engine.current?.then((e) => e.dispose()).catch(() => undefined);
    };
  }, []);

  const layout = useCallback(
    async (list: CanvasNode[], links: CanvasEdge[], mode: string): Promise<CanvasNode[] | null> => {
      const outcome = await runLayout(engineOnce(), { nodes: list, edges: links, mode, signal: closed.current.signal });
      return outcome.kind === 'done' ? outcome.nodes : outcome.kind === 'failed' ? list : null;
    },
    [engineOnce],
  );

  // Load once: a hand-off for this document wins over a saved map, which wins over the canvas session.
  useEffect(() => {
    let cancelled = false;
    const show = async (map: InitialMap) => {
      let list = map.nodes;
      if (map.layout && list.length > 0) {
        const laid = await layout(list, map.edges, 'tree');
        if (laid === null || cancelled) return;
        list = laid;
      }
      if (cancelled) return;
      source.current = map.source;
      setNodes(list as Node[]);
      setEdges(map.edges.map((e) => styledEdge(e, { type: e.type ?? 'default', style: 'solid' })) as Edge[]);
      setTitle(map.title);
      if (map.layout) setLayoutMode('tree');
      setLoaded(true);
    };
    const load = async () => {
      studioSessionStore.cleanupOldSessions();
      const handoff = studioSessionStore.getMindmapData(documentId ?? '');
      if (handoff) {
        studioSessionStore.clearMindmapData();
        return show(mapFromHandoff(handoff));
      }
      const session = studioSessionStore.getSession(documentId ?? '');
      if (session) {
        studioSessionStore.clearSession();
        const map = mapFromStudioSession(session);
        if (map) return show(map);
      }
      if (documentId) {
        try {
          const record = await documents.getDocument(documentId);
          const map = record ? mapFromDocument(record) : null;
          if (map) return show(map);
          if (record && record.type !== 'mindmap') source.current = '';
        } catch (error) {
          console.error('❌ Failed to load saved mindmap:', error);
        }
        console.log('📝 No saved mindmap found, starting fresh');
      }
      return show(mapFromSession(mindmapSessionStore().getState().getSession(sessionKey)) ?? freshMap());
    };
    void load();
    return () => {
      cancelled = true;
    };
    // Loads once per document.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [documentId]);

  // Saves: the canvas session after 1 s, the document after 2 s; both flushed on leaving.
  const pending = useRef<{ session: ReturnType<typeof setTimeout> | null; document: ReturnType<typeof setTimeout> | null }>({ session: null, document: null });
  const saveSession = useCallback(() => {
    const records = toRecords(latest.current.nodes, latest.current.edges);
    mindmapSessionStore().getState().updateSession(sessionKey, { ...records, title: latest.current.title });
  }, [sessionKey]);
  const saveDocument = useCallback(async () => {
    if (!documentId) return;
    const records = toRecords(latest.current.nodes, latest.current.edges);
    if (records.nodes.length === 0) return;
    try {
      await saveMindmapToDocument(documentId, { ...records, title: latest.current.title, savedAt: new Date().toISOString(), source: source.current }, { documents });
    } catch (error) {
      console.error('❌ Failed to auto-save mindmap:', error);
    }
  }, [documentId, documents]);
  const flush = useCallback(async () => {
    const { session, document } = pending.current;
    pending.current = { session: null, document: null };
    if (session) {
      clearTimeout(session);
      saveSession();
    }
    if (document) {
      clearTimeout(document);
      await saveDocument();
    }
  }, [saveSession, saveDocument]);

  useEffect(() => {
    if (!loaded) return;
    if (pending.current.session) clearTimeout(pending.current.session);
    pending.current.session = setTimeout(() => {
      pending.current.session = null;
      saveSession();
    }, SESSION_SAVE_MS);
  }, [nodes, edges, loaded, saveSession]);
  useEffect(() => {
    if (!loaded || !documentId) return;
    if (pending.current.document) clearTimeout(pending.current.document);
    pending.current.document = setTimeout(() => {
      pending.current.document = null;
      void saveDocument();
    }, DOCUMENT_SAVE_MS);
  }, [nodes, edges, title, loaded, documentId, saveDocument]);
  useEffect(() => {
    const onHide = () => void flush();
    window.addEventListener('pagehide', onHide);
    return () => {
      window.removeEventListener('pagehide', onHide);
      void flush();
    };
  }, [flush]);

  const actions = useMemo<StudioActions>(
    () => ({
      addChild: (parentId) => {
        const next = addChild(latest.current.nodes as CanvasNode[], latest.current.edges as CanvasEdge[], parentId, edgeDefaults);
        setNodes(next.nodes as Node[]);
        setEdges(next.edges as Edge[]);
      },
      deleteNode: (id) => {
        if (!window.confirm('Delete this node?')) return;
        const next = deleteNodes(latest.current.nodes as CanvasNode[], latest.current.edges as CanvasEdge[], [id]);
        setNodes(next.nodes as Node[]);
        setEdges(next.edges as Edge[]);
      },
      deleteMilestone: (id) => {
        if (!window.confirm('Delete this milestone and all grouped nodes?')) return;
        const next = deleteNodes(latest.current.nodes as CanvasNode[], latest.current.edges as CanvasEdge[], [id]);
        setNodes(next.nodes as Node[]);
        setEdges(next.edges as Edge[]);
      },
      renameNode: (id, label) => setNodes((list) => list.map((n) => (n.id === id ? { ...n, data: { ...n.data, label } } : n))),
      ...(onAiEnhance && { aiEnhance: onAiEnhance }),
    }),
    [edgeDefaults, onAiEnhance],
  );

  // Its own life signal, made again on each mount, so a development double mount does not leave it aborted.
  const life = useRef(new AbortController());
  useEffect(() => {
    const controller = new AbortController();
    life.current = controller;
    return () => controller.abort();
  }, []);
  const edgeTypeNow = useRef(edgeDefaults.type);
  edgeTypeNow.current = edgeDefaults.type;
  const canvas = useMemo<StudioCanvas>(
    () => ({
      documentId,
      get signal() {
        return life.current.signal;
      },
      read: () => ({ title: latest.current.title, nodes: latest.current.nodes as CanvasNode[], edges: latest.current.edges as CanvasEdge[] }),
      update: (change) => {
        if (life.current.signal.aborted) return;
        const now: LiveMap = { title: latest.current.title, nodes: latest.current.nodes as CanvasNode[], edges: latest.current.edges as CanvasEdge[] };
        const next = change(now);
        // Kept at once so that a second update before the next render builds on this one.
        latest.current = { title: next.title, nodes: next.nodes as Node[], edges: next.edges as Edge[] };
        if (next.nodes !== now.nodes) setNodes(next.nodes as Node[]);
        if (next.edges !== now.edges) setEdges(next.edges as Edge[]);
        if (next.title !== now.title) setTitle(next.title);
      },
      edgeType: () => edgeTypeNow.current,
      layoutTree: (list, links) => layout(list, links, 'tree'),
      setLayoutMode,
    }),
    [documentId, layout],
  );

  const mapNow = useMemo<LiveMap>(() => ({ title, nodes: nodes as CanvasNode[], edges: edges as CanvasEdge[] }), [title, nodes, edges]);

  const onNodesChange = useCallback((changes: NodeChange[]) => setNodes((list) => applyNodeChanges(changes, list)), []);
  const onEdgesChange = useCallback((changes: EdgeChange[]) => setEdges((list) => applyEdgeChanges(changes, list)), []);
  const onConnect = useCallback((c: Connection) => setEdges((list) => connect(list as CanvasEdge[], c, edgeDefaults) as Edge[]), [edgeDefaults]);

  const chooseLayout = useCallback(
    async (mode: LayoutMode) => {
      if (mode === layoutMode) return;
      setLayoutMode(mode);
      if (mode === 'manual') return;
      const records = toRecords(latest.current.nodes, latest.current.edges);
      const laid = await layout(records.nodes, records.edges, mode);
      if (!laid) return;
      const byId = new Map(laid.map((n) => [n.id, n]));
      setNodes((list) => list.map((n) => (byId.has(n.id) ? { ...n, position: byId.get(n.id)!.position, ...(byId.get(n.id)!.style && { style: byId.get(n.id)!.style }) } : n)));
    },
    [layout, layoutMode],
  );

  const add = (item: (typeof ADD_ITEMS)[number]) => {
    const r = Math.random;
    const [x0, xr, y0, yr] = item.base;
    const taken = new Set(latest.current.nodes.map((n) => n.id));
    const node: CanvasNode = { id: canvasIds.next(item.prefix, (id) => taken.has(id)), type: item.type ?? 'mindNode', position: { x: x0 + r() * xr, y: y0 + r() * yr }, data: { ...item.data } };
    setNodes((list) => [...list, node as Node]);
  };

  const selected = nodes.filter((n) => n.selected).map((n) => n.id);
  const selectedEdges = edges.filter((e) => e.selected).map((e) => e.id);

  const changeEdges = (next: Partial<EdgeDefaults>) => {
    const defaults = { ...edgeDefaults, ...next };
    setEdgeDefaults(defaults);
    setEdges((list) => restyleEdges(list as CanvasEdge[], defaults) as Edge[]);
  };

  const addShape = (entry: ShapeEntry) => {
    const node = nodeForShape(entry, latest.current.nodes as CanvasNode[]);
    setNodes((list) => [...list, node as Node]);
  };

  const applyTemplate = (template: MindmapTemplate) => {
    const map = templateMap(template);
    setTitle(map.title);
    setNodes(map.nodes as Node[]);
    setEdges(map.edges.map((e) => styledEdge(e, { type: 'smoothstep', style: edgeDefaults.style })) as Edge[]);
  };

  const exportAs = (format: MindmapExportFormat): boolean => {
    try {
      const records = toRecords(latest.current.nodes, latest.current.edges);
      downloadText(exportFile(latest.current.title, records.nodes, records.edges, format));
      return true;
    } catch (error) {
      console.error('Export failed:', error);
      return false;
    }
  };

  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const read = readMindmap(await file.text());
    if (!read.ok) return setNotice(read.error);
    setNodes(read.map.nodes as Node[]);
    setEdges(read.map.edges as Edge[]);
    if (read.map.title) setTitle(read.map.title);
  };

  const regenerate = async () => {
    if (!documentId) return;
    if (!window.confirm('This will replace your current mindmap with a fresh one generated from the editor content. Continue?')) return;
    try {
      const markdown = await readDocumentMarkdown(documentId, { documents });
      const map = regeneratedMap(markdown);
      source.current = markdown;
      let list = map.nodes;
      // The tree layout runs when the mode changes to it.
      if (layoutMode !== 'tree' && list.length > 0) list = (await layout(list, map.edges, 'tree')) ?? list;
      setLayoutMode('tree');
      setNodes(list as Node[]);
      setEdges(map.edges.map((e) => styledEdge(e, { type: 'default', style: edgeDefaults.style })) as Edge[]);
      setNotice(`✅ Regenerated: Created ${map.nodes.length} nodes from editor content`);
    } catch (error) {
      console.error('❌ Failed to regenerate:', error);
      setNotice('Failed to regenerate mindmap. Please try again.');
    }
  };
  const group = () => {
    const result = groupNodes(latest.current.nodes as CanvasNode[], selected);
    if (!result.ok) return setNotice(result.message);
    setNodes(result.nodes.map((n) => ({ ...n, selected: false })) as Node[]);
  };

  const back = async () => {
    if (!documentId) {
      console.log('Not in workspace context, navigating to editor anyway');
      navigate('/workspace');
      return;
    }
    await flush();
    try {
      const records = toRecords(latest.current.nodes, latest.current.edges);
      const outcome = await mergeBackIntoDocument(documentId, { source: source.current, ...records }, { documents });
      if (outcome.kind === 'kept') setNotice('The document has text that the map was not built from: it was left unchanged.');
    } catch (error) {
      console.error('❌ Failed to merge mindmap into document:', error);
      setNotice('The mind map could not be written into the document.');
      return;
    }
    navigate(`/workspace/doc/${encodeURIComponent(documentId)}/edit`);
  };

  return (
    <StudioCanvasContext.Provider value={canvas}>
    <StudioMapContext.Provider value={mapNow}>
    <NodeOverlayContext.Provider value={nodeOverlay ?? null}>
    <StudioActionsContext.Provider value={actions}>
      <NodeStyleContext.Provider value={nodeStyle}>
      <div className="mm-studio" data-testid="mindmap-studio">
        <div className="mm-toolbar" role="toolbar" aria-label="Mindmap tools">
          {documentId ? (
            <>
              <button type="button" title="Save mindmap and return to editor" onClick={() => void back()}>
                Back
              </button>
              <button type="button" onClick={() => void regenerate()}>
                Regenerate
              </button>
            </>
          ) : null}
          <input className="mm-title" aria-label="Title" value={title} onChange={(e) => setTitle(e.target.value)} />
          <details className="mm-menu">
            <summary>File</summary>
            <div role="menu" aria-label="File">
              <button type="button" role="menuitem" onClick={(e) => { closeMenu(e.target); setTemplatesOpen(true); }}>
                Templates
              </button>
              <button type="button" role="menuitem" onClick={(e) => { closeMenu(e.target); importInput.current?.click(); }}>
                Import
              </button>
              <button type="button" role="menuitem" onClick={(e) => { closeMenu(e.target); setExportOpen(true); }}>
                Export
              </button>
            </div>
          </details>
          <input ref={importInput} type="file" accept=".json,application/json" hidden aria-label="Import mind map" onChange={(e) => void importFile(e)} />
          <details className="mm-menu">
            <summary>Add</summary>
            <div role="menu" aria-label="Insert shape">
              {ADD_ITEMS.map((item) => (
                <button key={item.label} type="button" role="menuitem" onClick={(e) => { closeMenu(e.target); add(item); }}>
                  {item.label}
                </button>
              ))}
            </div>
          </details>
          <button type="button" disabled={selected.length < 2} title={selected.length < 2 ? 'Select 2+ nodes to group' : `Group ${selected.length} selected nodes`} onClick={group}>
            Group{selected.length >= 2 ? ` (${selected.length})` : ''}
          </button>
          <details className="mm-menu">
            <summary>Node Style</summary>
            <div role="menu" aria-label="Node Style">
              {NODE_STYLES.map(([value, label]) => (
                <button key={value} type="button" role="menuitemradio" aria-checked={nodeStyle === value} onClick={() => setNodeStyle(value)}>
                  {label}
                </button>
              ))}
              <div className="mm-menu-heading">Edge Type</div>
              {EDGE_TYPE_ITEMS.map(([value, label]) => (
                <button key={value} type="button" role="menuitemradio" aria-checked={edgeDefaults.type === value} onClick={() => changeEdges({ type: value })}>
                  {label}
                </button>
              ))}
              <div className="mm-menu-heading">Edge Style</div>
              {EDGE_STYLE_ITEMS.map(([value, label]) => (
                <button key={value} type="button" role="menuitemradio" aria-checked={edgeDefaults.style === value} onClick={() => changeEdges({ style: value })}>
                  {label}
                </button>
              ))}
            </div>
          </details>
          <button type="button" aria-pressed={shapesOpen} onClick={() => setShapesOpen((open) => !open)}>
            Shapes
          </button>
          <button type="button" title="Open Flow Studio for advanced diagramming" onClick={() => navigate('/flow')}>
            Flow
          </button>
          <label className="mm-layout">
            Layout
            <select aria-label="Layout" value={layoutMode} onChange={(e) => void chooseLayout(e.target.value as LayoutMode)}>
              <option value="manual">✋ Manual</option>
              <option value="tree">🌳 Tree</option>
              <option value="radial">🎯 Radial</option>
              <option value="force">⚛️ Force</option>
            </select>
          </label>
          {selectedEdges.length > 0 ? (
            <button type="button" onClick={() => setEdges((list) => list.filter((e) => !e.selected))}>
              🗑️ Delete ({selectedEdges.length})
            </button>
          ) : null}
          {notice ? (
            <output className="mm-notice" onClick={() => setNotice(null)}>
              {notice}
            </output>
          ) : null}
          <div className="mm-toolbar-right">
            {onPresentation ? (
              <button
                type="button"
                disabled={nodes.length === 0}
                title={nodes.length === 0 ? 'Add nodes to generate presentation' : undefined}
                onClick={() => onPresentation({ title: latest.current.title, ...toRecords(latest.current.nodes, latest.current.edges) })}
              >
                Presentation
              </button>
            ) : null}
            {aiTools}
          </div>
        </div>
        <div className="mm-body">
          {shapesOpen ? <ShapesPanel onAdd={addShape} onClose={() => setShapesOpen(false)} /> : null}
          <div className="mm-canvas">
            {loaded ? (
              <ReactFlow
                nodes={nodes}
                edges={edges}
                nodeTypes={NODE_COMPONENTS}
                onNodesChange={onNodesChange}
                onEdgesChange={onEdgesChange}
                onConnect={onConnect}
                fitView
                fitViewOptions={{ padding: 0.2 }}
                minZoom={0.05}
                maxZoom={2}
                multiSelectionKeyCode="Shift"
                proOptions={{ hideAttribution: true }}
              >
                <Background variant={BackgroundVariant.Dots} gap={20} size={1} />
                <Controls />
                <MiniMap position="bottom-left" nodeColor="#6366f1" />
              </ReactFlow>
            ) : (
              <div className="mm-loading">Loading mindmap...</div>
            )}
          </div>
        </div>
        {onOpenChat ? (
          <button type="button" className="mm-chat-button" title="AI Chat Assistant - Talk to your mindmap" aria-label="AI Chat Assistant - Talk to your mindmap" onClick={onOpenChat}>
            💬
          </button>
        ) : null}
        <TemplatesDialog open={templatesOpen} onOpenChange={setTemplatesOpen} onChoose={applyTemplate} />
        <ExportDialog open={exportOpen} onOpenChange={setExportOpen} onExport={exportAs} />
      </div>
      </NodeStyleContext.Provider>
    </StudioActionsContext.Provider>
    </NodeOverlayContext.Provider>
    </StudioMapContext.Provider>
    </StudioCanvasContext.Provider>
  );
}
