import { Handle, NodeResizer, Position, type NodeProps } from '@xyflow/react';
import { memo, useState, type CSSProperties, type KeyboardEvent, type ReactNode } from 'react';
import { BundledIcon } from '../../../mindmap/icons/BundledIcon';
import { flowKind, handleCounts, isResizable, MIN_RESIZE } from '../../model/kinds';
import type { FlowNodeData } from '../../model/types';
import { useFlowNodeActions } from '../FlowContext';
import { editFields, type EditField } from './editFields';
import { HighlightedCode, MathFormula, MermaidDrawing } from './RichContent';
import { embedSource, num, safeColor, safeImage, safeLink, str } from './safeContent';
import { techIconName } from './techIcons';

const NOTE_COLORS: Record<string, string> = { yellow: '#fef3c7', pink: '#fce7f3', blue: '#dbeafe', green: '#dcfce7', purple: '#ede9fe' };

type Item = { label?: unknown; name?: unknown; completed?: unknown; status?: unknown };
const items = (v: unknown): Item[] => (Array.isArray(v) ? (v.filter((i) => typeof i === 'object' && i !== null) as Item[]).slice(0, 50) : []);

function Handles({ type }: { type: string }) {
  const { inputs, outputs } = handleCounts(type);
  const spread = (n: number, i: number): CSSProperties => ({ left: `${((i + 1) * 100) / (n + 1)}%` });
  return (
    <>
      {Array.from({ length: inputs }, (_, i) => (
        <Handle key={`in-${i}`} id={`in-${i}`} type="target" position={Position.Top} style={spread(inputs, i)} />
      ))}
      {Array.from({ length: outputs }, (_, i) => (
        <Handle key={`out-${i}`} id={`out-${i}`} type="source" position={Position.Bottom} style={spread(outputs, i)} />
      ))}
    </>
  );
}

function Editor({ id, data, fields, onDone }: { id: string; data: FlowNodeData; fields: EditField[]; onDone: () => void }) {
  const { updateNodeData } = useFlowNodeActions();
  const [draft, setDraft] = useState(() => Object.fromEntries(fields.map((field) => [field.key, str(data[field.key])])));
  const save = () => {
    const partial: FlowNodeData = {};
    for (const field of fields) {
      const value = draft[field.key];
      if (field.number) {
        const n = Number(value);
        if (Number.isFinite(n)) partial[field.key] = n;
      } else partial[field.key] = value;
    }
    updateNodeData(id, partial);
    onDone();
  };
  const onKey = (event: KeyboardEvent, multiline: boolean | undefined) => {
    event.stopPropagation();
    if (event.key === 'Escape') onDone();
    else if (event.key === 'Enter' && (!multiline || event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      save();
    }
  };
  return (
    <div
      className="flow-node-editor nodrag nowheel"
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) save();
      }}
    >
      {fields.map((field, i) =>
        field.multiline ? (
          <textarea
            key={field.key}
            aria-label={field.label}
            placeholder={field.label}
            autoFocus={i === 0}
            value={draft[field.key]}
            rows={4}
            onChange={(e) => setDraft((d) => ({ ...d, [field.key]: e.target.value }))}
            onKeyDown={(e) => onKey(e, true)}
          />
        ) : (
          <input
            key={field.key}
            aria-label={field.label}
            placeholder={field.label}
            autoFocus={i === 0}
            value={draft[field.key]}
            onChange={(e) => setDraft((d) => ({ ...d, [field.key]: e.target.value }))}
            onKeyDown={(e) => onKey(e, false)}
          />
        ),
      )}
    </div>
  );
}

/** The body of a node of each kind; every text is a React text node. */
function Body({ id, type, data }: { id: string; type: string; data: FlowNodeData }): ReactNode {
  const { updateNodeData } = useFlowNodeActions();
  const label = str(data.label);
  switch (type) {
    case 'header': {
      const level = Math.min(6, Math.max(1, Math.round(num(data.level, 1))));
      return <div className={`flow-header flow-header-${level}`} role="heading" aria-level={level}>{label}</div>;
    }
    case 'task':
      return (
        <label className="flow-task">
          <input type="checkbox" className="nodrag" checked={data.completed === true} onChange={(e) => updateNodeData(id, { completed: e.target.checked })} />
          <span className={data.completed === true ? 'flow-done' : undefined}>{label}</span>
        </label>
      );
    case 'icon':
      return <div className="flow-emoji" style={{ color: safeColor(data.color, '#667eea') }}>{str(data.icon)}</div>;
    case 'sticker':
      return <div className="flow-emoji flow-sticker" style={{ transform: `rotate(${num(data.rotate)}deg)` }}>{str(data.emoji)}</div>;
    case 'image': {
      const src = safeImage(data.imageUrl);
      return src ? <img className="flow-image" src={src} alt={label} draggable={false} referrerPolicy="no-referrer" /> : <div className="flow-placeholder">🖼️ {data.imageUrl ? 'Image address not allowed' : 'Double-click to set an image'}</div>;
    }
    case 'code':
      return (
        <>
          <div className="flow-kind-line">💻 {str(data.language) || 'code'}</div>
          <HighlightedCode code={str(data.code)} language={str(data.language)} />
        </>
      );
    case 'note':
      return <div className="flow-note-text">{label || 'Double-click to write a note'}</div>;
    case 'embed': {
      const src = embedSource(data.embedUrl, data.embedType);
      return src ? (
        <iframe className="flow-embed nodrag" src={src} title={label || 'Embedded video'} sandbox="allow-scripts allow-same-origin allow-presentation" referrerPolicy="no-referrer" allow="fullscreen" />
      ) : (
        <div className="flow-placeholder">🎬 {data.embedUrl ? 'Not a YouTube or Vimeo video' : 'Double-click to set a video'}</div>
      );
    }
    case 'mermaid':
      return (
        <>
          <div className="flow-kind-line">🧜 {label}</div>
          <MermaidDrawing code={str(data.code)} />
        </>
      );
    case 'math':
      return (
        <>
          <MathFormula formula={str(data.formula)} />
          {data.result ? <div className="flow-math-result">= {str(data.result)}</div> : null}
        </>
      );
    case 'table': {
      const columns = Array.isArray(data.columns) ? data.columns.slice(0, 20).map(str) : [];
      const rows = Array.isArray(data.rows) ? data.rows.slice(0, 50).map((r) => (Array.isArray(r) ? r.slice(0, 20).map(str) : [])) : [];
      return (
        <>
          <div className="flow-kind-line">{label}</div>
          <table className="flow-table">
            <thead>
              <tr>{columns.map((c, i) => <th key={i}>{c}</th>)}</tr>
            </thead>
            <tbody>
              {rows.map((r, i) => (
                <tr key={i}>{r.map((cell, j) => <td key={j}>{cell}</td>)}</tr>
              ))}
            </tbody>
          </table>
        </>
      );
    }
    case 'timeline':
      return (
        <>
          <div className="flow-kind-line">📅 {label}</div>
          <ol className="flow-timeline">
            {items(data.items).map((item, i) => (
              <li key={i} className={item.completed === true ? 'flow-done' : undefined}>{str(item.label)}</li>
            ))}
          </ol>
        </>
      );
    case 'pipeline':
      return (
        <>
          <div className="flow-kind-line">🚀 {label}</div>
          <div className="flow-stages">
            {items(data.stages).map((stage, i) => (
              <span key={i} className={`flow-stage flow-stage-${/^[a-z]+$/.test(str(stage.status)) ? str(stage.status) : 'pending'}`}>{str(stage.name)}</span>
            ))}
          </div>
        </>
      );
    case 'counter': {
      const value = num(data.value);
      const step = num(data.step, 1) || 1;
      const clamp = (v: number) => Math.min(num(data.max, 100), Math.max(num(data.min, 0), v));
      return (
        <div className="flow-counter">
          <span>{label}</span>
          <button type="button" className="nodrag" aria-label="Decrease" onClick={() => updateNodeData(id, { value: clamp(value - step) })}>−</button>
          <strong style={{ color: safeColor(data.color, '#667eea') }}>{value}</strong>
          <button type="button" className="nodrag" aria-label="Increase" onClick={() => updateNodeData(id, { value: clamp(value + step) })}>+</button>
        </div>
      );
    }
    case 'link': {
      const href = safeLink(data.url);
      return (
        <div className="flow-link">
          {href ? (
            <a className="nodrag" href={href} target="_blank" rel="noopener noreferrer">🔗 {label || href}</a>
          ) : (
            <span>🔗 {label}</span>
          )}
          {data.description ? <div className="flow-muted">{str(data.description)}</div> : null}
        </div>
      );
    }
    case 'quote':
      return (
        <blockquote className="flow-quote">
          {str(data.quote) || 'Double-click to add a quote'}
          {data.author ? <footer>— {str(data.author)}</footer> : null}
        </blockquote>
      );
    case 'techIcon':
      return (
        <div className="flow-tech">
          <BundledIcon name={techIconName(data.iconId)} size={data.size === 'large' ? 48 : data.size === 'small' ? 24 : 36} title={label} />
          {data.showLabel !== false ? <span>{label}</span> : null}
        </div>
      );
    case 'progress': {
      const max = num(data.max, 100) || 100;
      const pct = Math.min(100, Math.max(0, (num(data.value) / max) * 100));
      return (
        <div className="flow-progress">
          <div className="flow-kind-line">{label}</div>
          <div className="flow-progress-track">
            <div className="flow-progress-bar" style={{ width: `${pct}%`, background: safeColor(data.color, '#10b981') }} />
          </div>
          {data.showPercentage !== false ? <span>{Math.round(pct)}%</span> : null}
        </div>
      );
    }
    case 'env':
      return (
        <>
          <div className="flow-kind-line">🔐 {label}</div>
          <ul className="flow-env">
            {(Array.isArray(data.variables) ? data.variables.slice(0, 30) : []).map((v: unknown, i: number) => {
              const entry = (typeof v === 'object' && v !== null ? v : {}) as { key?: unknown; value?: unknown; secret?: unknown };
              return (
                <li key={i}>
                  {str(entry.key)}={entry.secret === true ? '••••••' : str(entry.value)}
                </li>
              );
            })}
          </ul>
        </>
      );
    case 'comment':
      return (
        <div>
          <div className="flow-kind-line">💭 {label}</div>
          <div className="flow-muted">{Array.isArray(data.comments) ? data.comments.length : 0} comments · {str(data.status)}</div>
        </div>
      );
    case 'connector':
      return <div className="flow-connector" style={{ background: safeColor(data.color, '#667eea'), borderRadius: data.shape === 'square' ? 4 : '50%' }} />;
    default: {
      const kind = flowKind(type);
      const details = ['method', 'dbType', 'framework', 'serviceType', 'provider', 'moduleType', 'storeType', 'path', 'testType', 'eventType', 'userType', 'featureType', 'priority', 'layerType', 'fileType', 'gitType', 'status', 'level', 'variant', 'inputType', 'outputType']
        .filter((key) => typeof data[key] === 'string' && data[key] !== '')
        .slice(0, 3)
        .map((key) => str(data[key]));
      return (
        <>
          <div className="flow-label">
            {kind && type !== 'text' && type !== 'default' ? <span className="flow-kind-icon" aria-hidden>{kind.icon}</span> : null}
            {label}
          </div>
          {details.length > 0 ? <div className="flow-muted">{details.join(' · ')}</div> : null}
        </>
      );
    }
  }
}

/** One drawing for every kind: handles, resizer, body, and the in-place editor on double-click. */
export const FlowNodeView = memo(function FlowNodeView({ id, type, data, selected }: NodeProps) {
  const [editing, setEditing] = useState(false);
  const nodeData = data as FlowNodeData;
  const tint = type === 'note' ? NOTE_COLORS[str(nodeData.color)] ?? safeColor(nodeData.color, NOTE_COLORS.yellow) : undefined;
  const accent = ['bubble', 'mindmap', 'frame'].includes(type) ? safeColor(nodeData.color, '#667eea') : undefined;
  return (
    <div
      className={`flow-node flow-node-${type}${selected ? ' flow-node-selected' : ''}`}
      data-kind={type}
      style={{ ...(tint && { background: tint }), ...(accent && { borderColor: accent, ...(type === 'bubble' && { background: accent, color: '#fff' }) }) }}
      onDoubleClick={(event) => {
        event.stopPropagation();
        setEditing(true);
      }}
    >
      {isResizable(type) ? <NodeResizer isVisible={selected} minWidth={MIN_RESIZE.width} minHeight={MIN_RESIZE.height} /> : null}
      <Handles type={type} />
      {editing ? <Editor id={id} data={nodeData} fields={editFields(type)} onDone={() => setEditing(false)} /> : <Body id={id} type={type} data={nodeData} />}
    </div>
  );
});

/** Groups draw a frame with their label; children are drawn by the canvas inside it. */
export const FlowGroupView = memo(function FlowGroupView({ id, data, selected }: NodeProps) {
  const [editing, setEditing] = useState(false);
  return (
    <div className={`flow-group${selected ? ' flow-node-selected' : ''}`} data-kind="group" onDoubleClick={() => setEditing(true)}>
      <Handles type="group" />
      {editing ? <Editor id={id} data={data as FlowNodeData} fields={editFields('group')} onDone={() => setEditing(false)} /> : <div className="flow-group-label">{str((data as FlowNodeData).label)}</div>}
    </div>
  );
});
