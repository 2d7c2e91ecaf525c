import '@xyflow/react/dist/style.css';
import './flow.css';
import {
  Background,
  BackgroundVariant,
  ConnectionMode,
  Controls,
  MiniMap,
  ReactFlow,
  ReactFlowProvider,
  SelectionMode,
  applyEdgeChanges,
  applyNodeChanges,
  useReactFlow,
  type Connection,
  type Edge,
  type EdgeChange,
  type Node,
  type NodeChange,
  type NodeTypes,
} from '@xyflow/react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { canvasIds } from '../../mindmap/model/ids';
import { copySelection, deleteSelection, deselectAll, groupSelection, pasteClipboard, selectAll, type Clipboard } from '../model/canvasOps';
import { EDGE_PRESETS, edgePreset, userEdge } from '../model/edges';
import { flowStore, onFlowStorageFailure, type FlowStoreApi } from '../model/FlowStore';
import { createKindNode, FLOW_KINDS, flowKind, KIND_CATEGORIES, miniMapColor } from '../model/kinds';
import { layoutFlow, type LayoutDirection } from '../model/layout';
import type { Flow, FlowEdge, FlowNode, FlowNodeData } from '../model/types';
import { FlowNodeActionsContext, type FlowNodeActions } from './FlowContext';
import { FlowSidePanel } from './FlowSidePanel';
import { keyAction, KEY_HINTS } from './keys';
import { FlowGroupView, FlowNodeView } from './nodes/FlowNodeView';
import { TECH_ICONS } from './nodes/techIcons';

export const SAVE_DELAY_MS = 300;
export const FIRST_FLOW_NAME = 'My First Flow';
export const QUICK_KINDS = ['text', 'note', 'task', 'decision', 'code'] as const;

const NODE_TYPES: NodeTypes = {
  ...Object.fromEntries(FLOW_KINDS.map((kind) => [kind.type, FlowNodeView])),
  group: FlowGroupView,
  default: FlowNodeView,
};

type RFNode = Node & { measured?: { width?: number; height?: number } };

/** Canvas nodes back to records: what the canvas adds at run time is left out. */
export function nodeRecords(nodes: readonly RFNode[]): FlowNode[] {
  return nodes.map((n) => {
    const width = n.width ?? (n.style?.width as number | undefined);
    const height = n.height ?? (n.style?.height as number | undefined);
    const record: FlowNode = { id: n.id, type: n.type ?? 'default', position: { x: n.position.x, y: n.position.y }, data: n.data as FlowNodeData };
    if (typeof width === 'number' || typeof height === 'number') record.style = { ...(typeof width === 'number' && { width }), ...(typeof height === 'number' && { height }) };
    if (n.parentId) record.parentId = n.parentId;
    if (n.extent === 'parent') record.extent = 'parent';
    if (typeof n.zIndex === 'number') record.zIndex = n.zIndex;
    if (n.selected) record.selected = true;
    return record;
  });
}

export function edgeRecords(edges: readonly Edge[]): FlowEdge[] {
  return edges.map((e) => {
    const record: FlowEdge = { id: e.id, source: e.source, target: e.target };
    if (e.sourceHandle) record.sourceHandle = e.sourceHandle;
    if (e.targetHandle) record.targetHandle = e.targetHandle;
    if (e.type) record.type = e.type;
    if (e.animated) record.animated = true;
    if (typeof e.label === 'string') record.label = e.label;
    if (e.style) record.style = e.style as FlowEdge['style'];
    if (e.markerEnd && typeof e.markerEnd === 'object') record.markerEnd = e.markerEnd as FlowEdge['markerEnd'];
    if (e.selected) record.selected = true;
    return record;
  });
}

export interface FlowStudioProps {
  workspaceId: string;
  store?: FlowStoreApi;
  /** "Editor" (the flow came from a document) or "Back". */
  onLeave: (flow: Flow | undefined) => void;
  /** A notice the page brings (the block cap, a failed generation). */
  initialNotice?: string | null;
}

function Canvas({ workspaceId, store, onLeave, initialNotice }: Required<Pick<FlowStudioProps, 'store'>> & FlowStudioProps) {
  const flows = useStore(store, (s) => s.flows);
  const activeFlowId = useStore(store, (s) => s.activeFlowId);
  const workspaceFlows = useMemo(() => [...flows.values()].filter((f) => f.workspaceId === workspaceId), [flows, workspaceId]);
  const active = workspaceFlows.find((f) => f.id === activeFlowId);
  const rf = useReactFlow();
  const [nodes, setNodes] = useState<RFNode[]>([]);
  const [edges, setEdges] = useState<Edge[]>([]);
  const [loadedId, setLoadedId] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(initialNotice ?? null);
  const [presetId, setPresetId] = useState('default');
  const [menu, setMenu] = useState<'palette' | 'tech' | 'edges' | null>(null);
  const [hintsOpen, setHintsOpen] = useState(true);
  const clipboard = useRef<Clipboard>({ nodes: [], edges: [] });
  const latest = useRef({ nodes, edges, loadedId });
  latest.current = { nodes, edges, loadedId };
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);

  // A workspace without flows gets "My First Flow"; otherwise the first flow becomes active when none is.
  useEffect(() => {
    if (workspaceFlows.length === 0) store.getState().createFlow(workspaceId, FIRST_FLOW_NAME);
    else if (!active) store.getState().setActiveFlowId(workspaceFlows[0].id);
  }, [workspaceFlows, active, store, workspaceId]);

  useEffect(() => onFlowStorageFailure((message) => setNotice(message)), []);

  const save = useCallback(() => {
    if (pending.current) clearTimeout(pending.current);
    pending.current = null;
    const { nodes: list, edges: links, loadedId: id } = latest.current;
    if (!id || !store.getState().flows.has(id)) return;
    store.getState().updateFlow(id, { nodes: nodeRecords(list), edges: edgeRecords(links) });
  }, [store]);
  const scheduleSave = useCallback(() => {
    if (pending.current) clearTimeout(pending.current);
    pending.current = setTimeout(save, SAVE_DELAY_MS);
  }, [save]);

  // Load the active flow onto the canvas, saving the one that was there first.
  useEffect(() => {
    if (!active || active.id === latest.current.loadedId) return;
    if (pending.current) save();
    setNodes(active.nodes.map((n) => ({ ...n })) as RFNode[]);
    setEdges(active.edges.map((e) => ({ ...e })) as Edge[]);
    setLoadedId(active.id);
    requestAnimationFrame(() => void rf.fitView({ padding: 0.2 }));
  }, [active, save, rf]);

  // Another tab changed the flow shown here: take its version when nothing here waits to be saved.
  useEffect(() => {
    if (!active || active.id !== loadedId || pending.current) return;
    const shown = JSON.stringify(nodeRecords(latest.current.nodes).map((n) => [n.id, n.data, n.position]));
    const stored = JSON.stringify(active.nodes.map((n) => [n.id, n.data, n.position]));
    if (shown !== stored || active.edges.length !== latest.current.edges.length) {
      setNodes(active.nodes.map((n) => ({ ...n })) as RFNode[]);
      setEdges(active.edges.map((e) => ({ ...e })) as Edge[]);
    }
  }, [active, loadedId]);

  useEffect(() => {
    const onHide = () => save();
    window.addEventListener('pagehide', onHide);
    return () => {
      window.removeEventListener('pagehide', onHide);
      save();
    };
  }, [save]);

  const change = useCallback(
    (next: { nodes?: RFNode[]; edges?: Edge[] }) => {
      if (next.nodes) setNodes(next.nodes);
      if (next.edges) setEdges(next.edges);
      latest.current = { ...latest.current, ...next };
      scheduleSave();
    },
    [scheduleSave],
  );

  const onNodesChange = useCallback(
    (changes: NodeChange[]) => {
      const next = applyNodeChanges(changes, latest.current.nodes) as RFNode[];
      setNodes(next);
      latest.current = { ...latest.current, nodes: next };
      // Measurements alone change nothing worth saving.
      if (changes.some((c) => c.type !== 'dimensions' || c.resizing)) scheduleSave();
    },
    [scheduleSave],
  );
  const onEdgesChange = useCallback((changes: EdgeChange[]) => change({ edges: applyEdgeChanges(changes, latest.current.edges) }), [change]);
  const onConnect = useCallback(
    (c: Connection) => {
      const taken = new Set(latest.current.edges.map((e) => e.id));
      const edge = userEdge(c, edgePreset(presetId), Date.now(), (id) => taken.has(id));
      change({ edges: [...latest.current.edges, edge as Edge] });
    },
    [change, presetId],
  );

  const actions = useMemo<FlowNodeActions>(
    () => ({
      updateNodeData: (nodeId, partial) => {
        const id = latest.current.loadedId;
        if (id) store.getState().updateNodeData(id, nodeId, partial);
        change({ nodes: latest.current.nodes.map((n) => (n.id === nodeId ? { ...n, data: { ...n.data, ...partial } } : n)) });
      },
    }),
    [change, store],
  );

  const centre = () => rf.screenToFlowPosition({ x: window.innerWidth / 2, y: window.innerHeight / 2 });
  const addNode = (type: string, data: FlowNodeData = {}) => {
    const taken = new Set(latest.current.nodes.map((n) => n.id));
    const node = createKindNode(type, canvasIds.next(flowKind(type) ? type : 'text', (id) => taken.has(id)), centre(), data);
    change({ nodes: [...latest.current.nodes.map((n) => (n.selected ? { ...n, selected: false } : n)), { ...node, selected: true } as RFNode] });
    setMenu(null);
  };

  const relayout = (direction: LayoutDirection) => {
    const laid = layoutFlow(nodeRecords(latest.current.nodes), edgeRecords(latest.current.edges), direction);
    const byId = new Map(laid.map((n) => [n.id, n.position]));
    change({ nodes: latest.current.nodes.map((n) => ({ ...n, position: byId.get(n.id) ?? n.position })) });
    requestAnimationFrame(() => void rf.fitView({ padding: 0.2, duration: 300 }));
  };

  const centreView = () => {
    const list = latest.current.nodes;
    if (list.length === 0) return;
    const x = list.reduce((s, n) => s + n.position.x, 0) / list.length;
    const y = list.reduce((s, n) => s + n.position.y, 0) / list.length;
    void rf.setCenter(x, y, { zoom: 1, duration: 300 });
  };

  const group = useCallback(() => {
    const taken = new Set(latest.current.nodes.map((n) => n.id));
    const result = groupSelection(nodeRecords(latest.current.nodes), canvasIds.next('group', (id) => taken.has(id)));
    if (!result.ok) {
      console.log(result.message);
      return;
    }
    change({ nodes: result.nodes as RFNode[], edges: latest.current.edges.map((e) => (e.selected ? { ...e, selected: false } : e)) });
  }, [change]);

  // Window keys: the canvas's own, never while typing.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = keyAction(event);
      if (!action || !latest.current.loadedId) return;
      const list = nodeRecords(latest.current.nodes);
      const links = edgeRecords(latest.current.edges);
      switch (action) {
        case 'copy':
          clipboard.current = copySelection(list, links);
          return;
        case 'paste': {
          event.preventDefault();
          const out = pasteClipboard(list, links, clipboard.current, Date.now());
          change({ nodes: out.nodes as RFNode[], edges: out.edges as Edge[] });
          return;
        }
        case 'delete': {
          if (!list.some((n) => n.selected) && !links.some((e) => e.selected)) return;
          event.preventDefault();
          const out = deleteSelection(list, links);
          change({ nodes: out.nodes as RFNode[], edges: out.edges as Edge[] });
          return;
        }
        case 'selectAll': {
          event.preventDefault();
          const out = selectAll(list, links);
          change({ nodes: out.nodes as RFNode[], edges: out.edges as Edge[] });
          return;
        }
        case 'deselect': {
          const out = deselectAll(list, links);
          change({ nodes: out.nodes as RFNode[], edges: out.edges as Edge[] });
          return;
        }
        case 'group':
          event.preventDefault();
          group();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [change, group]);

  const selectNode = (id: string) => {
    change({ nodes: latest.current.nodes.map((n) => ({ ...n, selected: n.id === id })) });
    const node = latest.current.nodes.find((n) => n.id === id);
    if (node && !node.parentId) void rf.setCenter(node.position.x + 100, node.position.y + 40, { zoom: rf.getZoom(), duration: 300 });
  };
  const renameNode = (id: string, label: string) => actions.updateNodeData(id, { label });
  const deleteNode = (id: string) => {
    const list = nodeRecords(latest.current.nodes).map((n) => ({ ...n, selected: n.id === id }));
    const out = deleteSelection(list, edgeRecords(latest.current.edges).map((e) => ({ ...e, selected: false })));
    change({ nodes: out.nodes as RFNode[], edges: out.edges as Edge[] });
  };

  const selectedCount = nodes.filter((n) => n.selected).length;

  return (
    <FlowNodeActionsContext.Provider value={actions}>
      <div className="flow-studio" data-testid="flow-studio">
        <FlowSidePanel
          flows={workspaceFlows}
          activeFlowId={active?.id ?? null}
          nodes={nodes}
          onSelectFlow={(id) => store.getState().setActiveFlowId(id)}
          onCreateFlow={(name) => {
            save();
            store.getState().createFlow(workspaceId, name);
          }}
          onSelectNode={selectNode}
          onRenameNode={renameNode}
          onDeleteNode={deleteNode}
        />
        <div className="flow-main">
          <div className="flow-toolbar" role="toolbar" aria-label="Flow tools">
            <button type="button" onClick={() => { save(); onLeave(active); }}>
              {active?.documentId ? 'Editor' : 'Back'}
            </button>
            <span className="flow-title">{active?.name ?? ''}</span>
            {QUICK_KINDS.map((type) => (
              <button key={type} type="button" title={`Add ${flowKind(type)!.label}`} onClick={() => addNode(type)}>
                {flowKind(type)!.icon} {flowKind(type)!.label}
              </button>
            ))}
            <div className="flow-menu">
              <button type="button" aria-expanded={menu === 'palette'} onClick={() => setMenu(menu === 'palette' ? null : 'palette')}>
                More Nodes
              </button>
              {menu === 'palette' ? (
                <div className="flow-popover flow-palette" role="dialog" aria-label="More Nodes">
                  {KIND_CATEGORIES.map((category) => (
                    <section key={category.id}>
                      <h4 title={category.description}>{category.label}</h4>
                      <div className="flow-palette-grid">
                        {category.kinds.map((type) => {
                          const kind = flowKind(type)!;
                          return (
                            <button key={type} type="button" data-kind={type} title={kind.description} onClick={() => addNode(type)}>
                              <span aria-hidden>{kind.icon}</span> {kind.label}
                            </button>
                          );
                        })}
                      </div>
                    </section>
                  ))}
                </div>
              ) : null}
            </div>
            <div className="flow-menu">
              <button type="button" aria-expanded={menu === 'tech'} onClick={() => setMenu(menu === 'tech' ? null : 'tech')}>
                Tech Icons
              </button>
              {menu === 'tech' ? (
                <div className="flow-popover" role="dialog" aria-label="Tech Icons">
                  {TECH_ICONS.map((icon) => (
                    <button key={icon.id} type="button" onClick={() => addNode('techIcon', { iconId: icon.id, label: icon.name })}>
                      {icon.name}
                    </button>
                  ))}
                </div>
              ) : null}
            </div>
            <div className="flow-menu">
              <button type="button" aria-expanded={menu === 'edges'} onClick={() => setMenu(menu === 'edges' ? null : 'edges')}>
                Edge Type
              </button>
              {menu === 'edges' ? (
                <div className="flow-popover" role="menu" aria-label="Edge Type">
                  {EDGE_PRESETS.map((preset) => (
                    <button key={preset.id} type="button" role="menuitemradio" aria-checked={preset.id === presetId} onClick={() => { setPresetId(preset.id); setMenu(null); }}>
                      {preset.label}
                    </button>
                  ))}
                </div>
              ) : null}
            </div>
            <button type="button" onClick={() => relayout('TB')}>Vertical Layout</button>
            <button type="button" onClick={() => relayout('LR')}>Horizontal Layout</button>
            <button type="button" onClick={() => void rf.zoomOut({ duration: 200 })}>Zoom Out</button>
            <button type="button" onClick={() => void rf.zoomIn({ duration: 200 })}>Zoom In</button>
            <button type="button" onClick={() => void rf.fitView({ padding: 0.2, duration: 300 })}>Fit View</button>
            <button type="button" onClick={centreView}>Center</button>
            <button type="button" disabled={selectedCount < 2} onClick={group}>
              Group Selected
            </button>
            {notice ? (
              <output className="flow-notice" onClick={() => setNotice(null)}>
                {notice}
              </output>
            ) : null}
          </div>
          <div className="flow-canvas">
            <ReactFlow
              nodes={nodes}
              edges={edges}
              nodeTypes={NODE_TYPES}
              onNodesChange={onNodesChange}
              onEdgesChange={onEdgesChange}
              onConnect={onConnect}
              connectionMode={ConnectionMode.Loose}
              snapToGrid
              snapGrid={[15, 15]}
              minZoom={0.1}
              maxZoom={4}
              panOnScroll
              panOnDrag={[1, 2]}
              selectionOnDrag
              selectionMode={SelectionMode.Partial}
              multiSelectionKeyCode={['Shift', 'Meta', 'Control']}
              deleteKeyCode={null}
              selectionKeyCode={null}
              onPaneClick={() => setMenu(null)}
              proOptions={{ hideAttribution: true }}
            >
              <Background variant={BackgroundVariant.Dots} gap={15} size={1} />
              <Controls showInteractive={false} />
              <MiniMap nodeColor={(n) => miniMapColor(n.type)} pannable zoomable />
            </ReactFlow>
            {hintsOpen ? (
              <aside className="flow-hints" aria-label="Keyboard shortcuts">
                <button type="button" className="flow-hints-close" aria-label="Hide shortcuts" onClick={() => setHintsOpen(false)}>
                  ×
                </button>
                <dl>
                  {KEY_HINTS.map(([keys, what]) => (
                    <div key={keys}>
                      <dt>{keys}</dt>
                      <dd>{what}</dd>
                    </div>
                  ))}
                </dl>
              </aside>
            ) : (
              <button type="button" className="flow-hints-open" aria-label="Show shortcuts" onClick={() => setHintsOpen(true)}>
                ⌨️
              </button>
            )}
          </div>
        </div>
      </div>
    </FlowNodeActionsContext.Provider>
  );
}

/** The Flow Studio of one workspace: its flows, the canvas of the active one, tools and keys. */
export default function FlowStudio(props: FlowStudioProps) {
  const store = props.store ?? flowStore();
  return (
    <ReactFlowProvider>
      <Canvas {...props} store={store} />
    </ReactFlowProvider>
  );
}
