import { describe, expect, it } from 'vitest';
import { FLOW_TEMPLATES, flowTemplate, instantiateTemplate } from './templates';
import { readFlow } from './reader';
import { createKindNode, FLOW_KINDS, KIND_CATEGORIES, isResizable } from './kinds';
import { EDGE_PRESETS, userEdge } from './edges';

describe('templates', () => {
  it('has the eight templates and falls back to brainstorming', () => {
    expect(FLOW_TEMPLATES.map((t) => t.id)).toEqual(['brainstorm', 'project', 'decision', 'meeting', 'workflow', 'architecture', 'userjourney', 'dataflow']);
    expect(flowTemplate('nope').id).toBe('brainstorm');
    expect(flowTemplate(null).id).toBe('brainstorm');
  });

  it.each(FLOW_TEMPLATES.map((t) => [t.id, t] as const))('%s copies with fresh ids and every edge end present', (_id, t) => {
    const copy = instantiateTemplate(t, 42);
    const ids = new Set(copy.nodes.map((n) => n.id));
    expect(ids.size).toBe(t.nodes.length);
    copy.nodes.forEach((n, i) => expect(n.id).toBe(`${t.nodes[i].id}-42-${i}`));
    for (const edge of copy.edges) {
      expect(ids.has(edge.source) && ids.has(edge.target)).toBe(true);
      expect(edge.id).toMatch(/-42-\d+$/);
    }
    for (const node of copy.nodes) if (node.parentId) expect(ids.has(node.parentId)).toBe(true);
    // The copy survives the stored-flow reader whole.
    const read = readFlow({ id: 'f', workspaceId: 'w', nodes: copy.nodes, edges: copy.edges });
    expect(read!.nodes).toHaveLength(copy.nodes.length);
    expect(read!.edges).toHaveLength(copy.edges.length);
    // Copies share nothing with the template.
    copy.nodes[0].data.label = 'changed';
    expect(t.nodes[0].data.label).not.toBe('changed');
  });
});

describe('kinds', () => {
  it('are 46, each in exactly one palette category', () => {
    expect(FLOW_KINDS).toHaveLength(46);
    const listed = KIND_CATEGORIES.flatMap((c) => c.kinds);
    expect(listed.sort()).toEqual(FLOW_KINDS.map((k) => k.type).sort());
  });

  it.each([
    ['group', { label: 'Group' }, { width: 300, height: 200 }],
    ['table', { columns: ['Column 1', 'Column 2'], rows: [['Value 1', 'Value 2']] }, { width: 280, height: 150 }],
    ['pipeline', { stages: [{ name: 'Build', status: 'success' }, { name: 'Test', status: 'success' }, { name: 'Deploy', status: 'pending' }] }, { width: 220, height: 130 }],
    ['progress', { value: 65, max: 100, color: '#10b981', showPercentage: true }, undefined],
    ['techIcon', { label: 'Docker', iconId: 'docker', size: 'medium', showLabel: true }, undefined],
  ])('%s gets its defaults and size', (type, data, size) => {
    const node = createKindNode(type, 'id', { x: 1, y: 2 });
    expect(node.data).toMatchObject(data);
    expect(node.style).toEqual(size);
  });

  it('new nodes never share default arrays', () => {
    const a = createKindNode('timeline', 'a', { x: 0, y: 0 });
    (a.data.items as unknown[]).push('x');
    expect(createKindNode('timeline', 'b', { x: 0, y: 0 }).data.items).toHaveLength(2);
  });

  it('an unknown kind is a text node naming it', () => {
    expect(createKindNode('hologram', 'x', { x: 0, y: 0 })).toEqual({ id: 'x', type: 'text', position: { x: 0, y: 0 }, data: { label: 'Unknown: hologram' } });
  });

  it.each([
    ['text', true],
    ['task', true],
    ['frame', false],
    ['note', false],
    ['pipeline', false],
  ])('%s resizable: %s', (type, resizable) => expect(isResizable(type)).toBe(resizable));
});

describe('user edges', () => {
  it('take the preset look, an arrow in the stroke colour and a unique id', () => {
    const taken = new Set(['edge-a-b-9']);
    const edge = userEdge({ source: 'a', target: 'b', sourceHandle: 's1', targetHandle: null }, EDGE_PRESETS.find((p) => p.id === 'error')!, 9, (id) => taken.has(id));
    expect(edge).toEqual({ id: 'edge-a-b-9-2', source: 'a', target: 'b', sourceHandle: 's1', type: 'default', animated: false, style: { stroke: '#ef4444', strokeWidth: 2 }, markerEnd: { type: 'arrowclosed', color: '#ef4444' } });
    expect(userEdge({ source: 'a', target: 'b' }, EDGE_PRESETS[1], 1).animated).toBe(true);
  });
});
