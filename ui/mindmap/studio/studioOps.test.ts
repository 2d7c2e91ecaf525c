import { describe, expect, it } from 'vitest';
import { createIdFactory } from '../model/ids';
import type { CanvasEdge, CanvasNode } from '../model/types';
import { EDGE_COLOR } from './canvasOps';
import { flatColor, mindNodeStyle, textColorOn } from './nodes';
import { SHAPE_LIBRARY } from './shapeLibrary';
import { exportFile, nodeForShape, regeneratedMap, restyleEdges } from './studioOps';
import { MINDMAP_TEMPLATES, templateMap } from './templates';

const ids = () => createIdFactory({ now: () => 1000, random: () => 0.5 });
const entry = (name: string) => SHAPE_LIBRARY.find((e) => e.name === name)!;
const node = (id: string, type: CanvasNode['type']): CanvasNode => ({ id, type, position: { x: 0, y: 0 }, data: {} });

describe('regenerate', () => {
  it('lays the outline on a five-column grid with curved edges', () => {
    const text = ['# A', ...Array.from({ length: 6 }, (_, i) => `## B${i}`)].join('\n');
    const { nodes, edges } = regeneratedMap(text);
    expect(nodes.map((n) => n.position)).toEqual([
      { x: 100, y: 100 },
      { x: 300, y: 100 },
      { x: 500, y: 100 },
      { x: 700, y: 100 },
      { x: 900, y: 100 },
      { x: 100, y: 250 },
      { x: 300, y: 250 },
    ]);
    expect(edges[0]).toEqual({ id: 'node_1-node_2', source: 'node_1', target: 'node_2', type: 'default' });
    expect(nodes[1].data).toMatchObject({ label: 'B0', level: 2, lineNumber: 2 });
  });
});

describe('shape library adds', () => {
  it.each([
    ['Idea', 'mindNode', { label: 'Idea', shape: 'rounded-xl', color: 'blue' }],
    ['Milestone', 'milestone', { label: 'Milestone / phase', groupedNodeIds: [] }],
    ['User', 'icon', { title: 'User', icon: 'tabler:user', color: '#4f46e5' }],
    ['Load Balancer', 'aws', { title: 'Load Balancer', icon: 'aws.alb', status: 'ok' }],
    ['React', 'standaloneIcon', { title: 'React', icon: 'logos:react', size: 48 }],
  ])('%s becomes a %s', (name, type, data) => {
    const made = nodeForShape(entry(name), [], () => 0, ids());
    expect(made.type).toBe(type);
    expect(made.data).toMatchObject(data);
  });

  it.each([
    ['User', 'icon', 5, { x: 220 + 1 * 240, y: 220 + 160 }],
    ['Load Balancer', 'aws', 4, { x: 200, y: 200 + 160 }],
    ['React', 'standaloneIcon', 7, { x: 250 + 2 * 100, y: 250 + 100 }],
  ] as const)('%s is placed on the grid of the %s nodes already there (%i)', (name, type, existing, at) => {
    const nodes = Array.from({ length: existing }, (_, i) => node(`x${i}`, type));
    expect(nodeForShape(entry(name), nodes, () => 0, ids()).position).toEqual(at);
  });
});

describe('edge restyling', () => {
  it('gives every edge, assistant-drawn ones too, the dotted dash and the grey arrow', () => {
    const edges: CanvasEdge[] = [
      { id: 'a', source: 'x', target: 'y' },
      { id: 'b', source: 'y', target: 'z', style: { stroke: '#3b82f6', strokeWidth: 3 }, markerEnd: { type: 'arrowclosed', color: '#3b82f6' }, data: { aiGenerated: true } },
    ];
    for (const edge of restyleEdges(edges, { type: 'step', style: 'dotted' })) {
      expect(edge).toMatchObject({ type: 'step', style: { stroke: EDGE_COLOR, strokeWidth: 2, strokeDasharray: '2,2' }, markerEnd: { type: 'arrowclosed', color: EDGE_COLOR } });
    }
  });
});

describe('export file', () => {
  it.each([
    ['mermaid-mindmap', 'My_Project_Plan.mmd', /^mindmap\n/],
    ['markdown', 'My_Project_Plan.md', /^# My Project Plan\n/],
    ['json', 'My_Project_Plan.json', /"version": 1/],
  ] as const)('%s downloads as %s', (format, name, text) => {
    const file = exportFile('My Project Plan', [{ id: 'a', type: 'mindNode', position: { x: 0, y: 0 }, data: { label: 'Root' } }], [], format);
    expect(file.name).toBe(name);
    expect(file.text).toMatch(text);
  });
});

describe('templates', () => {
  it('each is a star of smooth-step edges around its first node', () => {
    for (const template of MINDMAP_TEMPLATES) {
      const map = templateMap(template);
      expect(map.title).toBe(template.name);
      expect(map.edges).toHaveLength(map.nodes.length - 1);
      expect(map.edges.every((e) => e.source === map.nodes[0].id && e.type === 'smoothstep' && e.id === `edge-${e.source}-${e.target}`)).toBe(true);
      expect(map.nodes[0].position).toEqual({ x: 400, y: 300 });
    }
    expect(templateMap(MINDMAP_TEMPLATES[0]).nodes[0].data).toEqual({ label: 'Project', description: 'Main project goal' });
  });
});

describe('light node styles', () => {
  it.each([
    ['blue', '#3b82f6'],
    ['#123456', '#123456'],
    ['chartreuse', '#6366f1'],
    [undefined, '#6366f1'],
  ])('colour %s is drawn flat as %s', (color, flat) => {
    expect(flatColor(color)).toBe(flat);
  });

  it.each([
    ['#eab308', '#1f2937'],
    ['#6366f1', '#ffffff'],
    ['#ffffff', '#1f2937'],
    ['#000000', '#ffffff'],
  ])('text on %s is %s', (fill, text) => {
    expect(textColorOn(fill)).toBe(text);
  });

  it('border-only draws a thicker border when selected', () => {
    expect(mindNodeStyle('border-only', 'rounded-full', 'red', false)).toMatchObject({ background: 'transparent', border: '2px solid #ef4444', borderRadius: '9999px' });
    expect(mindNodeStyle('border-only', 'hexagon', 'red', true)).toMatchObject({ border: '3px solid #ef4444', borderRadius: '0' });
  });
});
