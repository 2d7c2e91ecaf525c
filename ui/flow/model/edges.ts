import type { FlowEdge, FlowEdgeStyle } from './types';

export const PRIMARY_COLOR = '#667eea';

export const EDGE_STYLES = {
  default: { stroke: PRIMARY_COLOR, strokeWidth: 2 },
  success: { stroke: '#10b981', strokeWidth: 2 },
  error: { stroke: '#ef4444', strokeWidth: 2 },
  warning: { stroke: '#f59e0b', strokeWidth: 2 },
  info: { stroke: '#3b82f6', strokeWidth: 2 },
  muted: { stroke: '#94a3b8', strokeWidth: 1.5, opacity: 0.6 },
  dashed: { stroke: PRIMARY_COLOR, strokeWidth: 2, strokeDasharray: '5,5' },
  dotted: { stroke: PRIMARY_COLOR, strokeWidth: 2, strokeDasharray: '2,2' },
} as const satisfies Record<string, FlowEdgeStyle>;

export type EdgeStyleName = keyof typeof EDGE_STYLES;

export interface EdgePreset {
  id: string;
  label: string;
  type: 'default' | 'step' | 'straight' | 'smoothstep';
  animated: boolean;
  style: EdgeStyleName;
}

export const EDGE_PRESETS: readonly EdgePreset[] = [
  { id: 'default', label: 'Default', type: 'default', animated: false, style: 'default' },
  { id: 'animated', label: 'Animated', type: 'default', animated: true, style: 'default' },
  { id: 'step', label: 'Step', type: 'step', animated: false, style: 'default' },
  { id: 'straight', label: 'Straight', type: 'straight', animated: false, style: 'default' },
  { id: 'success', label: 'Success', type: 'default', animated: false, style: 'success' },
  { id: 'error', label: 'Error', type: 'default', animated: false, style: 'error' },
];

export function edgePreset(id: string): EdgePreset {
  return EDGE_PRESETS.find((p) => p.id === id) ?? EDGE_PRESETS[0];
}

export interface ConnectionEnds {
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

/**
 * An edge the user drew: `edge-<source>-<target>-<ms>` (with a counter when
 * that id is taken), the preset's look and a closed arrow in the stroke colour.
 */
export function userEdge(ends: ConnectionEnds, preset: EdgePreset, now: number, taken: (id: string) => boolean = () => false): FlowEdge {
  const base = `edge-${ends.source}-${ends.target}-${now}`;
  let id = base;
  for (let n = 2; taken(id); n++) id = `${base}-${n}`;
  const style: FlowEdgeStyle = { ...EDGE_STYLES[preset.style] };
  return {
    id,
    source: ends.source,
    target: ends.target,
    ...(ends.sourceHandle != null && { sourceHandle: ends.sourceHandle }),
    ...(ends.targetHandle != null && { targetHandle: ends.targetHandle }),
    type: preset.type,
    animated: preset.animated,
    style,
    markerEnd: { type: 'arrowclosed', color: style.stroke },
  };
}
