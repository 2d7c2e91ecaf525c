import type { CanvasEdge, CanvasNode } from '../model/types';

type TemplateNode = [label: string, x: number, y: number, description?: string];

export interface MindmapTemplate {
  id: string;
  name: string;
  /** The first node is the centre; every other node hangs from it. */
  nodes: TemplateNode[];
}

const C = 400;
const around = (labels: string[], positions: Array<[number, number]>): TemplateNode[] => labels.map((label, i) => [label, positions[i][0], positions[i][1]]);
const FOUR: Array<[number, number]> = [
  [250, 200],
  [550, 200],
  [250, 400],
  [550, 400],
];

export const MINDMAP_TEMPLATES: readonly MindmapTemplate[] = [
  {
    id: 'project-planning',
    name: 'Project Planning',
    nodes: [
      ['Project', C, 300, 'Main project goal'],
      ...around(['Objectives', 'Timeline', 'Resources', 'Risks', 'Deliverables', 'Stakeholders'], [
        [250, 200],
        [250, 300],
        [250, 400],
        [550, 200],
        [550, 300],
        [550, 400],
      ]),
    ],
  },
  { id: 'brainstorm', name: 'Brainstorming', nodes: [['Central Idea', C, 300], ...around(['Concept 1', 'Concept 2', 'Concept 3', 'Concept 4'], FOUR)] },
  { id: 'swot-analysis', name: 'SWOT Analysis', nodes: [['SWOT Analysis', C, 300], ...around(['Strengths', 'Weaknesses', 'Opportunities', 'Threats'], FOUR)] },
  { id: 'learning-notes', name: 'Learning Notes', nodes: [['Main Topic', C, 300], ...around(['Key Concepts', 'Examples', 'Questions', 'Resources'], FOUR)] },
  {
    id: 'decision-making',
    name: 'Decision Making',
    nodes: [
      ['Decision', C, 300],
      ...around(['Option A', 'Option B', 'Pros', 'Cons', 'Criteria'], [
        [250, 200],
        [550, 200],
        [250, 400],
        [400, 400],
        [550, 400],
      ]),
    ],
  },
  { id: 'meeting-agenda', name: 'Meeting Agenda', nodes: [['Meeting', C, 300], ...around(['Agenda Items', 'Attendees', 'Action Items', 'Notes'], FOUR)] },
  { id: 'blank', name: 'Blank Canvas', nodes: [['Start Here', C, 300]] },
];

/** A template as a map: a star of `mindNode`s around the first, linked by smooth-step edges. */
export function templateMap(template: MindmapTemplate): { title: string; nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const nodes: CanvasNode[] = template.nodes.map(([label, x, y, description], i) => ({
    id: `${template.id}-${i + 1}`,
    type: 'mindNode',
    position: { x, y },
    data: { label, ...(description && { description }) },
  }));
  const [centre, ...rest] = nodes;
  const edges: CanvasEdge[] = rest.map((n) => ({ id: `edge-${centre.id}-${n.id}`, source: centre.id, target: n.id, type: 'smoothstep', animated: false }));
  return { title: template.name, nodes, edges };
}
