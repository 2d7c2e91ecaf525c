import { useState, type KeyboardEvent } from 'react';
import type { Node } from '@xyflow/react';
import type { Flow } from '../model/types';
import { nodeText } from '../model/flowToMarkdown';
import type { FlowNode } from '../model/types';

export const PANEL_WIDTH = { open: 256, collapsed: 48 } as const;

export interface FlowSidePanelProps {
  flows: Flow[];
  activeFlowId: string | null;
  nodes: Node[];
  onSelectFlow(id: string): void;
  onCreateFlow(name: string): void;
  onSelectNode(id: string): void;
  onRenameNode(id: string, label: string): void;
  onDeleteNode(id: string): void;
}

/** Flow switcher with node counts, "New Flow", and the active flow's nodes. */
export function FlowSidePanel({ flows, activeFlowId, nodes, onSelectFlow, onCreateFlow, onSelectNode, onRenameNode, onDeleteNode }: FlowSidePanelProps) {
  const [collapsed, setCollapsed] = useState(false);
  const [naming, setNaming] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);

  const onNameKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      const name = (naming ?? '').trim() || `Flow ${flows.length + 1}`;
      onCreateFlow(name);
      setNaming(null);
    } else if (event.key === 'Escape') setNaming(null);
  };
  const onRenameKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!renaming) return;
    if (event.key === 'Enter') {
      onRenameNode(renaming.id, renaming.text);
      setRenaming(null);
    } else if (event.key === 'Escape') setRenaming(null);
  };

  return (
    <aside className="flow-side" style={{ width: collapsed ? PANEL_WIDTH.collapsed : PANEL_WIDTH.open }} aria-label="Flows">
      <button type="button" className="flow-side-toggle" aria-label={collapsed ? 'Expand panel' : 'Collapse panel'} aria-expanded={!collapsed} onClick={() => setCollapsed((c) => !c)}>
        {collapsed ? '»' : '«'}
      </button>
      {collapsed ? null : (
        <>
          <h3>Flows</h3>
          <ul className="flow-list">
            {flows.map((flow) => (
              <li key={flow.id}>
                <button type="button" aria-current={flow.id === activeFlowId} className={flow.id === activeFlowId ? 'flow-current' : undefined} onClick={() => onSelectFlow(flow.id)}>
                  <span>{flow.name}</span>
                  <span className="flow-count">{flow.nodes.length}</span>
                </button>
              </li>
            ))}
          </ul>
          {naming === null ? (
            <button type="button" className="flow-new" onClick={() => setNaming('')}>
              New Flow
            </button>
          ) : (
            <input className="flow-new-name" aria-label="Flow name" autoFocus placeholder={`Flow ${flows.length + 1}`} value={naming} onChange={(e) => setNaming(e.target.value)} onKeyDown={onNameKey} onBlur={() => setNaming(null)} />
          )}
          <h3>Nodes ({nodes.length})</h3>
          <ul className="flow-node-list" aria-label="Nodes">
            {nodes.map((node) => (
              <li key={node.id} className={node.selected ? 'flow-current' : undefined}>
                {renaming?.id === node.id ? (
                  <input aria-label="Node name" autoFocus value={renaming.text} onChange={(e) => setRenaming({ id: node.id, text: e.target.value })} onKeyDown={onRenameKey} onBlur={() => setRenaming(null)} />
                ) : (
                  <button type="button" title="Double-click to rename" onClick={() => onSelectNode(node.id)} onDoubleClick={() => setRenaming({ id: node.id, text: typeof node.data.label === 'string' ? node.data.label : '' })}>
                    <span className="flow-node-type">{node.type}</span> {nodeText(node as unknown as FlowNode)}
                  </button>
                )}
                <button type="button" className="flow-node-delete" aria-label={`Delete ${nodeText(node as unknown as FlowNode)}`} onClick={() => onDeleteNode(node.id)}>
                  🗑
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </aside>
  );
}
