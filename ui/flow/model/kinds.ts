import type { FlowNode, FlowNodeData, Point } from './types';

export interface KindSize {
  width: number;
  height: number;
}

export interface FlowKind {
  type: string;
  label: string;
  /** An emoji: drawn as text in the palette. */
  icon: string;
  description: string;
  defaults: () => FlowNodeData;
  size?: KindSize;
  handles?: { inputs: number; outputs: number };
}

export interface KindCategory {
  id: string;
  label: string;
  description: string;
  kinds: string[];
}

// Factories, not shared objects: a new node must never share arrays with another.
const k = (type: string, label: string, icon: string, description: string, defaults: () => FlowNodeData, extra: Partial<FlowKind> = {}): FlowKind => ({
  type,
  label,
  icon,
  description,
  defaults,
  ...extra,
});

export const FLOW_KINDS: readonly FlowKind[] = [
  k('text', 'Text', '📝', 'Plain text block', () => ({ label: 'New text...' })),
  k('header', 'Header', '🔤', 'Section heading', () => ({ label: 'Header', level: 1 })),
  k('task', 'Task', '☑️', 'Task with a check box', () => ({ label: 'New task', completed: false })),
  k('group', 'Group', '📦', 'Container for nodes', () => ({ label: 'Group' }), { size: { width: 300, height: 200 } }),
  k('icon', 'Icon', '⭐', 'Emoji icon', () => ({ icon: '⭐', color: '#667eea' })),
  k('image', 'Image', '🖼️', 'Picture from an address', () => ({ imageUrl: '' }), { size: { width: 200, height: 150 } }),
  k('code', 'Code', '💻', 'Highlighted code', () => ({ code: '', language: 'javascript' })),
  k('note', 'Sticky Note', '🗒️', 'Coloured note', () => ({ color: 'yellow' })),
  k('embed', 'Embed', '🎬', 'YouTube or Vimeo video', () => ({ embedUrl: '', embedType: 'youtube' }), { size: { width: 320, height: 200 } }),
  k('mermaid', 'Mermaid', '🧜', 'Mermaid diagram', () => ({ label: 'Diagram', code: '' }), { size: { width: 250, height: 180 } }),
  k('decision', 'Decision', '🔶', 'Branch on a condition', () => ({ label: 'Condition?' }), { handles: { inputs: 1, outputs: 3 } }),
  k('input', 'Input', '▶️', 'Start of a flow', () => ({ label: 'Start', inputType: 'start' }), { handles: { inputs: 0, outputs: 1 } }),
  k('output', 'Output', '⏹️', 'End of a flow', () => ({ label: 'End', outputType: 'end' }), { handles: { inputs: 1, outputs: 0 } }),
  k('database', 'Database', '🗄️', 'Data store', () => ({ label: 'Database', dbType: 'sql' })),
  k('api', 'API', '🔌', 'Endpoint', () => ({ label: '/api/endpoint', method: 'GET' }), { handles: { inputs: 1, outputs: 2 } }),
  k('table', 'Table', '📋', 'Rows and columns', () => ({ label: 'Data Table', columns: ['Column 1', 'Column 2'], rows: [['Value 1', 'Value 2']] }), { size: { width: 280, height: 150 } }),
  k('timeline', 'Timeline', '📅', 'Ordered steps', () => ({
    label: 'Timeline',
    items: [
      { label: 'Step 1', completed: false },
      { label: 'Step 2', completed: false },
    ],
    orientation: 'vertical',
  })),
  k('math', 'Math', '∑', 'Formula', () => ({ formula: '', result: '' })),
  k('counter', 'Counter', '🔢', 'Number with steps', () => ({ label: 'Counter', value: 0, min: 0, max: 100, step: 1, color: '#667eea' })),
  k('link', 'Link', '🔗', 'Web address', () => ({ label: 'Link', url: '', description: '' })),
  k('quote', 'Quote', '💬', 'Quotation', () => ({ quote: '', author: '' })),
  k('component', 'Component', '⚛️', 'UI component', () => ({ label: 'MyComponent', framework: 'react', componentType: 'component' })),
  k('service', 'Service', '⚙️', 'Backend service', () => ({ label: 'UserService', serviceType: 'rest', status: 'active' })),
  k('cloud', 'Cloud', '☁️', 'Cloud resource', () => ({ label: 'Cloud Service', provider: 'aws', serviceType: 'compute' })),
  k('module', 'Module', '📦', 'Package or module', () => ({ label: 'my-module', moduleType: 'package' })),
  k('store', 'Store', '🏪', 'State store', () => ({ label: 'appStore', storeType: 'zustand' })),
  k('route', 'Route', '🧭', 'Page or route', () => ({ label: 'Home', path: '/', routeType: 'page' })),
  k('test', 'Test', '🧪', 'Test suite', () => ({ label: 'TestSuite', testType: 'unit', status: 'pending' })),
  k('pipeline', 'Pipeline', '🚀', 'CI/CD stages', () => ({
    label: 'CI/CD Pipeline',
    provider: 'github',
    trigger: 'push',
    stages: [
      { name: 'Build', status: 'success' },
      { name: 'Test', status: 'success' },
      { name: 'Deploy', status: 'pending' },
    ],
  }), { size: { width: 220, height: 130 } }),
  k('event', 'Event', '⚡', 'Event emitted or handled', () => ({ label: 'onEvent', eventType: 'emit' })),
  k('user', 'User', '👤', 'Person or role', () => ({ label: 'User', userType: 'user' })),
  k('feature', 'Feature', '✨', 'Feature or story', () => ({ label: 'New Feature', featureType: 'feature', priority: 'medium', status: 'backlog' })),
  k('layerGroup', 'Layer', '🧱', 'Architecture layer', () => ({ label: 'Presentation', layerType: 'presentation' }), { size: { width: 280, height: 180 } }),
  k('file', 'File', '📄', 'Source file', () => ({ label: 'index.ts', fileType: 'ts' })),
  k('env', 'Environment', '🔐', 'Environment variables', () => ({
    label: '.env',
    envType: 'development',
    variables: [
      { key: 'API_URL', value: 'http://localhost:3000', secret: false },
      { key: 'API_KEY', value: '', secret: true },
    ],
  })),
  k('git', 'Git', '🌿', 'Branch or commit', () => ({ label: 'main', gitType: 'branch', status: 'synced' })),
  k('mindmap', 'Mind Map', '🧠', 'Mind-map idea', () => ({ label: 'Central Idea', level: 'root', color: '#667eea' })),
  k('techIcon', 'Tech Icon', '🐳', 'Technology logo', () => ({ label: 'Docker', iconId: 'docker', size: 'medium', showLabel: true })),
  k('bubble', 'Bubble', '🫧', 'Idea bubble', () => ({ label: 'Idea', color: '#667eea', variant: 'solid' })),
  k('connector', 'Connector', '⚪', 'Junction point', () => ({ shape: 'circle', color: '#667eea' })),
  k('sticker', 'Sticker', '🌟', 'Emoji sticker', () => ({ emoji: '⭐', size: 'medium', rotate: 0 })),
  k('progress', 'Progress', '📈', 'Progress bar', () => ({ label: 'Progress', value: 65, max: 100, variant: 'bar', color: '#10b981', showPercentage: true })),
  k('frame', 'Frame', '🖼', 'Titled frame', () => ({ label: 'Frame', color: '#8b5cf6', style: 'solid', showHeader: true, collapsed: false }), { size: { width: 300, height: 200 } }),
  k('statusBadge', 'Status Badge', '🏷️', 'Status label', () => ({ label: 'Status', status: 'TODO', variant: 'pill' })),
  k('milestone', 'Milestone', '🏁', 'Milestone', () => ({ label: 'Milestone', status: 'upcoming', priority: 'medium' })),
  k('comment', 'Comment', '💭', 'Discussion thread', () => ({ label: 'Discussion', comments: [], status: 'open' })),
];

export const KIND_CATEGORIES: readonly KindCategory[] = [
  { id: 'basic', label: '📝 Basic', description: 'Fundamental building blocks', kinds: ['text', 'header', 'task', 'group', 'icon'] },
  { id: 'content', label: '🎨 Content', description: 'Rich media and code', kinds: ['image', 'code', 'note', 'embed', 'mermaid'] },
  { id: 'flow', label: '🔀 Flow Control', description: 'Logic and branching', kinds: ['decision', 'input', 'output'] },
  { id: 'data', label: '📊 Data', description: 'Data and calculations', kinds: ['database', 'api', 'table', 'timeline', 'math'] },
  { id: 'interactive', label: '⚡ Interactive', description: 'Interactive elements', kinds: ['counter', 'link', 'quote'] },
  {
    id: 'development',
    label: '⚛️ Development',
    description: 'Frontend & Backend components',
    kinds: ['component', 'service', 'cloud', 'module', 'store', 'route', 'test', 'pipeline'],
  },
  { id: 'architecture', label: '🏗️ Architecture', description: 'System design & project management', kinds: ['event', 'user', 'feature', 'layerGroup', 'file'] },
  { id: 'devops', label: '🔧 DevOps', description: 'Environment, Git, CI/CD', kinds: ['env', 'git'] },
  { id: 'mindmap', label: '🧠 Mindmap & Icons', description: 'Tech icons, bubbles, connectors', kinds: ['mindmap', 'techIcon', 'bubble', 'connector', 'sticker'] },
  { id: 'visual', label: '📊 Visual & Collab', description: 'Progress, status, milestones, comments', kinds: ['progress', 'frame', 'statusBadge', 'milestone', 'comment'] },
];

const BY_TYPE = new Map(FLOW_KINDS.map((kind) => [kind.type, kind]));

export function flowKind(type: string): FlowKind | undefined {
  return BY_TYPE.get(type);
}

export function isFlowKind(type: string): boolean {
  return BY_TYPE.has(type);
}

/** Kinds drawn at their own size: the resize handles stay off for them. */
export const FIXED_SIZE_KINDS: ReadonlySet<string> = new Set(['group', 'image', 'note', 'embed', 'mermaid', 'table', 'module', 'pipeline', 'feature', 'layerGroup', 'frame']);
export const MIN_RESIZE = { width: 60, height: 30 } as const;

export function isResizable(type: string): boolean {
  return !FIXED_SIZE_KINDS.has(type);
}

const MINIMAP_COLORS: Record<string, string> = {
  input: '#10b981',
  output: '#ef4444',
  database: '#3b82f6',
  decision: '#f59e0b',
  api: '#8b5cf6',
  group: '#94a3b8',
  note: '#facc15',
  code: '#1e293b',
  task: '#14b8a6',
  header: '#4f46e5',
  cloud: '#0ea5e9',
  pipeline: '#22c55e',
  milestone: '#ec4899',
};

export const DEFAULT_MINIMAP_COLOR = '#667eea';

export function miniMapColor(type: string | undefined): string {
  return (type && MINIMAP_COLORS[type]) || DEFAULT_MINIMAP_COLOR;
}

export const DEFAULT_HANDLES = { inputs: 1, outputs: 1 } as const;

export function handleCounts(type: string): { inputs: number; outputs: number } {
  return BY_TYPE.get(type)?.handles ?? DEFAULT_HANDLES;
}

/**
 * A new node of `type` with that kind's defaults and size; an unknown kind
 * gives a text node that names it, so nothing the palette offers is lost.
 */
export function createKindNode(type: string, id: string, position: Point, data: FlowNodeData = {}): FlowNode {
  const kind = BY_TYPE.get(type);
  if (!kind) return { id, type: 'text', position: { ...position }, data: { label: `Unknown: ${type}` } };
  const node: FlowNode = { id, type, position: { ...position }, data: { ...kind.defaults(), ...data } };
  if (kind.size) node.style = { ...kind.size };
  return node;
}
