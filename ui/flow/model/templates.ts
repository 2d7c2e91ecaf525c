import { createKindNode } from './kinds';
import type { FlowEdge, FlowNode } from './types';

export interface FlowTemplate {
  id: string;
  name: string;
  nodes: FlowNode[];
  edges: FlowEdge[];
}

const plain = (id: string, label: string, x: number, y: number): FlowNode => ({ id, type: 'default', position: { x, y }, data: { label } });
const link = (source: string, target: string): FlowEdge => ({ id: `e-${source}-${target}`, source, target, type: 'smoothstep' });

function template(id: string, name: string, nodes: FlowNode[], pairs: Array<[string, string]>): FlowTemplate {
  return { id, name, nodes, edges: pairs.map(([s, t]) => link(s, t)) };
}

export const FLOW_TEMPLATES: readonly FlowTemplate[] = [
  template(
    'brainstorm',
    '💡 Brainstorming',
    [plain('main', '🧠 Main Idea', 400, 300), plain('idea1', '💭 Idea', 150, 120), plain('idea2', '💭 Idea', 650, 120), plain('idea3', '💭 Idea', 150, 480), plain('idea4', '💭 Idea', 650, 480)],
    [
      ['main', 'idea1'],
      ['main', 'idea2'],
      ['main', 'idea3'],
      ['main', 'idea4'],
    ],
  ),
  template(
    'project',
    '📋 Project Plan',
    [
      createKindNode('feature', 'goal', { x: 300, y: 0 }, { label: 'Project Goal' }),
      createKindNode('timeline', 'phases', { x: 280, y: 160 }, {
        label: 'Design Phase',
        items: [
          { label: 'Research', completed: false },
          { label: 'Design', completed: false },
          { label: 'Build', completed: false },
        ],
      }),
      { ...createKindNode('group', 'milestones', { x: 230, y: 420 }, { label: 'Group (2)' }), style: { width: 420, height: 160 }, zIndex: -1 },
      { ...createKindNode('milestone', 'm1', { x: 30, y: 40 }, { label: 'Alpha' }), parentId: 'milestones', extent: 'parent' },
      { ...createKindNode('milestone', 'm2', { x: 220, y: 40 }, { label: 'Beta' }), parentId: 'milestones', extent: 'parent' },
      plain('delivery', 'Delivery', 340, 660),
    ],
    [
      ['goal', 'phases'],
      ['phases', 'milestones'],
      ['milestones', 'delivery'],
    ],
  ),
  template(
    'decision',
    '🎯 Decision Tree',
    [
      plain('point', '❓ Decision Point', 400, 0),
      plain('a', '🅰️ Option A', 200, 140),
      plain('b', '🅱️ Option B', 600, 140),
      plain('a-pros', '✅ Pros', 100, 280),
      plain('a-cons', '❌ Cons', 300, 280),
      plain('b-pros', '✅ Pros', 500, 280),
      plain('b-cons', '❌ Cons', 700, 280),
      plain('final', '🎯 Final Decision', 400, 440),
    ],
    [
      ['point', 'a'],
      ['point', 'b'],
      ['a', 'a-pros'],
      ['a', 'a-cons'],
      ['b', 'b-pros'],
      ['b', 'b-cons'],
      ['a-pros', 'final'],
      ['b-pros', 'final'],
    ],
  ),
  template(
    'meeting',
    '📝 Meeting Notes',
    [
      plain('meeting', '📅 Meeting: [Date]', 400, 0),
      plain('agenda', '📋 Agenda', 150, 140),
      plain('attendees', '👥 Attendees', 400, 140),
      plain('discussion', '📝 Discussion', 650, 140),
      plain('action1', '✅ Action Item', 450, 280),
      plain('action2', '✅ Action Item', 650, 280),
      plain('action3', '✅ Action Item', 850, 280),
      plain('next', '📅 Next Steps', 650, 420),
    ],
    [
      ['meeting', 'agenda'],
      ['meeting', 'attendees'],
      ['meeting', 'discussion'],
      ['discussion', 'action1'],
      ['discussion', 'action2'],
      ['discussion', 'action3'],
      ['action2', 'next'],
    ],
  ),
  template(
    'workflow',
    '⚙️ Workflow',
    [
      plain('trigger', '🔔 Trigger', 300, 0),
      plain('input', '📥 Step 1: Input', 300, 120),
      plain('process', '⚙️ Step 2: Process', 300, 240),
      plain('condition', '❓ Condition', 300, 360),
      plain('yes', '✅ Yes Path', 120, 480),
      plain('no', '❌ No Path', 480, 480),
      plain('complete', '🏁 Complete', 300, 600),
    ],
    [
      ['trigger', 'input'],
      ['input', 'process'],
      ['process', 'condition'],
      ['condition', 'yes'],
      ['condition', 'no'],
      ['yes', 'complete'],
      ['no', 'complete'],
    ],
  ),
  template(
    'architecture',
    '🏗️ Architecture',
    [
      plain('client', '🖥️ Client', 400, 0),
      plain('gateway', '🔌 API Gateway', 400, 120),
      plain('auth', '🔐 Auth Service', 150, 240),
      plain('logic', '⚙️ Business Logic', 400, 240),
      plain('data', '💾 Data Service', 650, 240),
      plain('db', '🗄️ Database', 550, 380),
      plain('cache', '⚡ Cache', 780, 380),
    ],
    [
      ['client', 'gateway'],
      ['gateway', 'auth'],
      ['gateway', 'logic'],
      ['gateway', 'data'],
      ['data', 'db'],
      ['data', 'cache'],
    ],
  ),
  template(
    'userjourney',
    '🚶 User Journey',
    [
      plain('awareness', '👀 Awareness', 0, 100),
      plain('consideration', '🤔 Consideration', 220, 100),
      plain('decision', '✨ Decision', 440, 100),
      plain('purchase', '💳 Purchase', 660, 100),
      plain('retention', '💝 Retention', 880, 100),
      plain('t1', 'Touchpoint', 0, 260),
      plain('t2', 'Touchpoint', 220, 260),
      plain('t3', 'Touchpoint', 440, 260),
      plain('t4', 'Touchpoint', 660, 260),
    ],
    [
      ['awareness', 'consideration'],
      ['consideration', 'decision'],
      ['decision', 'purchase'],
      ['purchase', 'retention'],
      ['awareness', 't1'],
      ['consideration', 't2'],
      ['decision', 't3'],
      ['purchase', 't4'],
    ],
  ),
  template(
    'dataflow',
    '📊 Data Flow',
    [
      plain('source1', '📥 Data Source 1', 150, 0),
      plain('source2', '📥 Data Source 2', 450, 0),
      plain('ingestion', '🔄 Ingestion', 300, 120),
      plain('transform', '⚙️ Transform', 300, 240),
      plain('validation', '✅ Validation', 150, 360),
      plain('enrichment', '✨ Enrichment', 450, 360),
      plain('store', '💾 Data Store', 300, 480),
      plain('analytics', '📈 Analytics', 300, 600),
    ],
    [
      ['source1', 'ingestion'],
      ['source2', 'ingestion'],
      ['ingestion', 'transform'],
      ['transform', 'validation'],
      ['transform', 'enrichment'],
      ['validation', 'store'],
      ['enrichment', 'store'],
      ['store', 'analytics'],
    ],
  ),
];

export const DEFAULT_TEMPLATE_ID = 'brainstorm';

/** The template of that id; an unknown id gives the brainstorming one. */
export function flowTemplate(id: string | null | undefined): FlowTemplate {
  return FLOW_TEMPLATES.find((t) => t.id === id) ?? FLOW_TEMPLATES.find((t) => t.id === DEFAULT_TEMPLATE_ID)!;
}

/**
 * A copy of the template with fresh ids `<id>-<ms>-<index>`: edges renamed the
 * same way with their ends (and children their group) pointed at the new ids.
 */
export function instantiateTemplate(t: FlowTemplate, now: number): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const ids = new Map(t.nodes.map((n, i) => [n.id, `${n.id}-${now}-${i}`]));
  const nodes = t.nodes.map((n) => {
    const copy: FlowNode = { ...structuredClone(n), id: ids.get(n.id)! };
    if (n.parentId) copy.parentId = ids.get(n.parentId);
    return copy;
  });
  const edges = t.edges.map((e, i) => ({ ...structuredClone(e), id: `${e.id}-${now}-${i}`, source: ids.get(e.source)!, target: ids.get(e.target)! }));
  return { nodes, edges };
}
