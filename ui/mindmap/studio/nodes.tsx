import { Handle, NodeResizer, Position, type NodeProps } from '@xyflow/react';
import { useContext, useState, type CSSProperties, type KeyboardEvent } from 'react';
import type { CanvasNodeData } from '../model/types';
import { NodeOverlayContext, useNodeStyle, useStudioActions, type NodeStyleName } from './StudioContext';
import { BundledIcon } from '../icons/BundledIcon';

const GRADIENTS: Record<string, string> = {
  indigo: 'linear-gradient(135deg, #6366f1, #4f46e5)',
  blue: 'linear-gradient(135deg, #3b82f6, #2563eb)',
  purple: 'linear-gradient(135deg, #a855f7, #9333ea)',
  pink: 'linear-gradient(135deg, #ec4899, #db2777)',
  red: 'linear-gradient(135deg, #ef4444, #dc2626)',
  orange: 'linear-gradient(135deg, #f97316, #ea580c)',
  yellow: 'linear-gradient(135deg, #eab308, #ca8a04)',
  green: 'linear-gradient(135deg, #22c55e, #16a34a)',
  teal: 'linear-gradient(135deg, #14b8a6, #0d9488)',
};

/** A gradient for a palette name; a `#rrggbb` value (already checked by the reader) is used flat. */
export function nodeBackground(color: string | undefined): string {
  if (color && /^#[0-9a-fA-F]{6}$/.test(color)) return color;
  return GRADIENTS[color ?? ''] ?? GRADIENTS.indigo;
}

const RADIUS: Record<string, string> = {
  'rounded-full': '9999px',
  'rounded-xl': '12px',
  'rounded-2xl': '16px',
  'rounded-md': '6px',
  rounded: '8px',
  'rounded-none': '0',
  circle: '9999px',
};

const FLAT: Record<string, string> = {
  indigo: '#6366f1',
  blue: '#3b82f6',
  purple: '#9333ea',
  pink: '#ec4899',
  red: '#ef4444',
  orange: '#f97316',
  yellow: '#eab308',
  green: '#22c55e',
  teal: '#14b8a6',
};

/** The flat colour of the light styles: a palette name, a `#` value as it is, else indigo. */
export function flatColor(color: string | undefined): string {
  if (color?.startsWith('#')) return color;
  return FLAT[color ?? ''] ?? FLAT.indigo;
}

/** Dark text on light fills, white on dark ones. */
export function textColorOn(hex: string): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return '#ffffff';
  const [r, g, b] = [m[1], m[2], m[3]].map((h) => parseInt(h, 16));
  return (299 * r + 587 * g + 114 * b) / 1000 > 128 ? '#1f2937' : '#ffffff';
}

const LIGHT_RADIUS: Record<string, string> = { 'rounded-full': '9999px', 'rounded-2xl': '16px', rounded: '8px', 'rounded-none': '0', diamond: '0', hexagon: '0' };

/** The inline style of a `mindNode` in each of the three styles. */
export function mindNodeStyle(style: NodeStyleName, shape: string, color: string | undefined, selected: boolean): CSSProperties {
  if (style === 'gradient') {
    return {
      background: nodeBackground(color),
      borderRadius: RADIUS[shape] ?? '8px',
      ...(shape === 'diamond' && { width: 120, height: 120, transform: 'rotate(45deg)' }),
      ...(shape === 'hexagon' && { minWidth: 160, clipPath: 'polygon(30% 0%, 70% 0%, 100% 50%, 70% 100%, 30% 100%, 0% 50%)' }),
    };
  }
  const flat = flatColor(color);
  const radius = LIGHT_RADIUS[shape] ?? '8px';
  if (style === 'simple') return { background: flat, color: textColorOn(flat), borderRadius: radius };
  return { background: 'transparent', border: `${selected ? 3 : 2}px solid ${flat}`, color: '#1f2937', borderRadius: radius };
}

function FourSides() {
  return (
    <>
      <Handle id="target-top" type="target" position={Position.Top} />
      <Handle id="target-left" type="target" position={Position.Left} />
      <Handle id="target-right" type="target" position={Position.Right} />
      <Handle id="target-bottom" type="target" position={Position.Bottom} />
      <Handle id="source-top" type="source" position={Position.Top} />
      <Handle id="source-left" type="source" position={Position.Left} />
      <Handle id="source-right" type="source" position={Position.Right} />
      <Handle id="source-bottom" type="source" position={Position.Bottom} />
    </>
  );
}

/** A labelled shape. Labels are drawn as text, never as markup. */
export function MindNode({ id, data, selected }: NodeProps) {
  const d = data as CanvasNodeData;
  const actions = useStudioActions();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(d.label ?? '');
  const shape = d.shape ?? 'rounded-full';
  const commit = () => {
    setEditing(false);
    if (draft !== d.label) actions.renameNode(id, draft);
  };

  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') commit();
    if (event.key === 'Escape') {
      setDraft(d.label ?? '');
      setEditing(false);
    }
  };
  const nodeStyle = useNodeStyle();
  const overlay = useContext(NodeOverlayContext);
  const light = nodeStyle !== 'gradient';
  const style = mindNodeStyle(nodeStyle, shape, d.color, Boolean(selected));
  return (
    <div className={`mm-node mm-shape-${shape} mm-style-${nodeStyle}${selected ? ' is-selected' : ''}`} style={style} title="Double-click to edit label" onDoubleClick={() => setEditing(true)}>
      {light ? (
        <>
          <Handle id="target-top" type="target" position={Position.Top} />
          <Handle id="source-bottom" type="source" position={Position.Bottom} />
        </>
      ) : (
        <>
          <FourSides />
          <NodeResizer isVisible={Boolean(selected)} minWidth={120} minHeight={48} />
        </>
      )}
      <div className="mm-node-label" style={!light && shape === 'diamond' ? { transform: 'rotate(-45deg)' } : undefined}>
        {editing ? (
          <input className="nodrag" aria-label="Node label" autoFocus value={draft} onChange={(e) => setDraft(e.target.value)} onBlur={commit} onKeyDown={onKey} />
        ) : (
          d.label
        )}
      </div>
      {d.description ? <span className="mm-node-note" aria-label="Has description" /> : null}
      {overlay ? overlay(id) : null}
      {d.status && d.showStatusIcon !== false ? <span className="mm-node-status">{d.status}</span> : null}
      {selected && !editing ? (
        <div className="mm-node-toolbar nodrag">
          <button type="button" onClick={() => actions.addChild(id)}>
            Add Child
          </button>
          <button type="button" onClick={() => setEditing(true)}>
            Edit
          </button>
          {actions.aiEnhance ? (
            <button type="button" onClick={() => actions.aiEnhance?.(id)}>
              AI Enhance
            </button>
          ) : null}
          <button type="button" onClick={() => actions.deleteNode(id)}>
            Delete
          </button>
        </div>
      ) : null}
    </div>
  );
}

export function MilestoneNode({ id, data, selected, parentId }: NodeProps) {
  const d = data as CanvasNodeData;
  const actions = useStudioActions();
  const count = d.groupedNodeIds?.length ?? 0;
  // A group inside a group is drawn denser so the two read apart.
  const nested = Boolean(parentId);
  return (
    <div className={`mm-milestone${selected ? ' is-selected' : ''}`} style={{ background: `rgb(99 102 241 / ${nested ? 60 : 30}%)`, backdropFilter: nested ? 'none' : 'blur(2px)' }}>
      <NodeResizer isVisible={Boolean(selected)} minWidth={200} minHeight={150} />
      <div className="mm-milestone-title">
        {d.icon ? <BundledIcon name={d.icon} size={14} /> : null}
        <span>{d.label}</span>
        <span className="mm-milestone-count">{count}</span>
      </div>
      {count === 0 ? (
        <div className="mm-milestone-empty">
          <strong>Empty Milestone</strong>
          <span>Drag nodes here to group them</span>
        </div>
      ) : null}
      {selected ? (
        <div className="mm-node-toolbar nodrag">
          <button type="button">Resize</button>
          <button type="button" onClick={() => actions.deleteMilestone(id)}>
            Delete Milestone
          </button>
        </div>
      ) : null}
    </div>
  );
}

export function IconCardNode({ data }: NodeProps) {
  const d = data as CanvasNodeData;
  return (
    <div className="mm-card">
      <Handle type="target" position={Position.Top} id="target-top" />
      <BundledIcon name={d.icon} size={28} color={d.color} />
      <div>
        <div className="mm-card-title">{d.title}</div>
        {d.subtitle ? <div className="mm-card-subtitle">{d.subtitle}</div> : null}
      </div>
      <Handle type="source" position={Position.Bottom} id="source-bottom" />
    </div>
  );
}

const AWS_STATUS: Record<string, string> = { ok: '#10b981', warn: '#f59e0b', error: '#ef4444' };

export function AwsNode({ data }: NodeProps) {
  const d = data as CanvasNodeData;
  return (
    <div className="mm-card">
      <Handle type="target" position={Position.Top} id="target-top" />
      <span className="mm-aws-glyph">{d.icon === 'aws.alb' ? 'ALB' : 'EC2'}</span>
      <div>
        <div className="mm-card-title">{d.title}</div>
        {d.subtitle ? <div className="mm-card-subtitle">{d.subtitle}</div> : null}
      </div>
      <span className="mm-aws-status" style={{ background: AWS_STATUS[d.status ?? 'ok'] ?? AWS_STATUS.ok }} />
      <Handle type="source" position={Position.Bottom} id="source-bottom" />
    </div>
  );
}

export function StandaloneIconNode({ data }: NodeProps) {
  const d = data as CanvasNodeData;
  return (
    <div className="mm-standalone" title={d.title}>
      <Handle type="target" position={Position.Top} id="target-top" />
      <BundledIcon name={d.icon} size={d.size ?? 48} color={d.color} title={d.title} />
      <Handle type="source" position={Position.Bottom} id="source-bottom" />
    </div>
  );
}

export const NODE_COMPONENTS = {
  mindNode: MindNode,
  milestone: MilestoneNode,
  icon: IconCardNode,
  standaloneIcon: StandaloneIconNode,
  aws: AwsNode,
};
