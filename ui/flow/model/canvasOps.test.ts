import { describe, expect, it } from 'vitest';
import { absolutePosition, copySelection, deleteSelection, deselectAll, GROUP_TOO_SMALL, groupSelection, pasteClipboard, selectAll } from './canvasOps';
import type { FlowEdge, FlowNode } from './types';

const n = (id: string, x: number, y: number, extra: Partial<FlowNode> = {}): FlowNode => ({ id, type: 'text', position: { x, y }, data: { label: id }, ...extra });
const e = (source: string, target: string, extra: Partial<FlowEdge> = {}): FlowEdge => ({ id: `${source}-${target}`, source, target, ...extra });
const index = (nodes: FlowNode[]) => new Map(nodes.map((node) => [node.id, node]));
const abs = (nodes: FlowNode[], id: string) => absolutePosition(index(nodes).get(id)!, index(nodes));

// outer (100,100) ⊃ inner (+20,+20) ⊃ leaf (+5,+5); free stands alone.
const nested = (): FlowNode[] => [
  n('outer', 100, 100, { type: 'group', style: { width: 400, height: 300 } }),
  n('inner', 20, 20, { type: 'group', parentId: 'outer', extent: 'parent', style: { width: 200, height: 150 } }),
  n('leaf', 5, 5, { parentId: 'inner', extent: 'parent' }),
  n('free', 600, 0),
];

describe('absolute positions', () => {
  it.each([
    ['outer', { x: 100, y: 100 }],
    ['inner', { x: 120, y: 120 }],
    ['leaf', { x: 125, y: 125 }],
  ])('%s', (id, at) => expect(abs(nested(), id)).toEqual(at));

  it('a parent cycle ends instead of looping', () => {
    const nodes = [n('a', 1, 1, { parentId: 'b' }), n('b', 2, 2, { parentId: 'a' })];
    expect(abs(nodes, 'a')).toEqual({ x: 3, y: 3 });
  });
});

describe('delete', () => {
  it.each<[string, string[], Record<string, { parent?: string; at: { x: number; y: number } }>]>([
    ['a group releases its children where they were drawn', ['inner'], { outer: { at: { x: 100, y: 100 } }, leaf: { parent: 'outer', at: { x: 125, y: 125 } }, free: { at: { x: 600, y: 0 } } }],
    ['nested groups together release to the top level', ['outer', 'inner'], { leaf: { at: { x: 125, y: 125 } }, free: { at: { x: 600, y: 0 } } }],
    ['a child alone leaves its groups', ['leaf'], { outer: { at: { x: 100, y: 100 } }, inner: { parent: 'outer', at: { x: 120, y: 120 } }, free: { at: { x: 600, y: 0 } } }],
  ])('%s', (_name, selected, expected) => {
    const nodes = nested().map((node) => ({ ...node, selected: selected.includes(node.id) }));
    const out = deleteSelection(nodes, []);
    expect(out.nodes.map((node) => node.id).sort()).toEqual(Object.keys(expected).sort());
    for (const [id, want] of Object.entries(expected)) {
      expect(index(out.nodes).get(id)!.parentId).toBe(want.parent);
      expect(abs(out.nodes, id)).toEqual(want.at);
    }
    const ids = new Set(out.nodes.map((node) => node.id));
    for (const node of out.nodes) if (node.parentId) expect(ids.has(node.parentId)).toBe(true);
  });

  it('removes selected edges and every edge touching a removed node', () => {
    const nodes = [n('a', 0, 0, { selected: true }), n('b', 0, 0), n('c', 0, 0)];
    const edges = [e('a', 'b'), e('b', 'a'), e('b', 'c', { selected: true }), e('c', 'b')];
    expect(deleteSelection(nodes, edges)).toEqual({ nodes: [nodes[1], nodes[2]], edges: [edges[3]] });
  });
});

describe('copy and paste', () => {
  it('pasting twice gives two separate copies, each 50 from the original, only they selected', () => {
    const nodes = [n('a', 10, 20, { selected: true }), n('b', 0, 0)];
    const edges = [e('a', 'b', { selected: true })];
    const clip = copySelection(nodes, edges);
    const once = pasteClipboard(nodes, edges, clip, 1000);
    const twice = pasteClipboard(once.nodes, once.edges, clip, 1000);
    const copies = twice.nodes.filter((node) => node.id.startsWith('a-copy-'));
    expect(copies.map((c) => c.id)).toEqual(['a-copy-1000', 'a-copy-1000-2']);
    expect(copies.map((c) => c.position)).toEqual([{ x: 60, y: 70 }, { x: 60, y: 70 }]);
    expect(twice.nodes.filter((node) => node.selected).map((node) => node.id)).toEqual(['a-copy-1000-2']);
    expect(twice.edges).toEqual([{ ...edges[0], selected: false }]);
  });

  it('copies of copies keep unique ids', () => {
    const first = pasteClipboard([n('a', 0, 0, { selected: true })], [], copySelection([n('a', 0, 0, { selected: true })], []), 5);
    const again = pasteClipboard(first.nodes, [], copySelection(first.nodes, []), 5);
    const ids = again.nodes.map((node) => node.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('a group pasted with its children holds the copies', () => {
    const nodes = nested().map((node) => ({ ...node, selected: node.id === 'inner' || node.id === 'leaf' }));
    const out = pasteClipboard(nodes, [], copySelection(nodes, []), 7);
    const byId = index(out.nodes);
    expect(byId.get('leaf-copy-7')!.parentId).toBe('inner-copy-7');
    expect(byId.get('leaf-copy-7')!.position).toEqual({ x: 5, y: 5 });
    expect(byId.get('inner-copy-7')!.parentId).toBe('outer');
    expect(byId.get('inner-copy-7')!.position).toEqual({ x: 70, y: 70 });
    const order = out.nodes.map((node) => node.id);
    expect(order.indexOf('inner-copy-7')).toBeLessThan(order.indexOf('leaf-copy-7'));
  });
});

describe('group', () => {
  it('needs two nodes', () => {
    expect(groupSelection([n('a', 0, 0, { selected: true })], 'g')).toEqual({ ok: false, message: GROUP_TOO_SMALL });
  });

  it('wraps the selection 30 beyond its box, first, children relative to it', () => {
    const nodes = [n('a', 100, 100, { selected: true }), n('b', 300, 200, { selected: true, style: { width: 200, height: 100 } }), n('c', 0, 0)];
    const out = groupSelection(nodes, 'g');
    if (!out.ok) throw new Error(out.message);
    const [group, ...rest] = out.nodes;
    expect(group).toEqual({ id: 'g', type: 'group', position: { x: 70, y: 70 }, data: { label: 'Group (2)' }, style: { width: 460, height: 260 }, zIndex: -1 });
    expect(index(rest).get('a')).toMatchObject({ parentId: 'g', position: { x: 30, y: 30 }, selected: false });
    expect(index(rest).get('b')).toMatchObject({ parentId: 'g', position: { x: 230, y: 130 } });
    expect(index(rest).get('c')!.parentId).toBeUndefined();
    expect(out.nodes.every((node) => !node.selected)).toBe(true);
  });

  it('measures children by absolute position and nests the group where its members were', () => {
    const nodes: FlowNode[] = nested().map((node) => ({ ...node, selected: node.id === 'inner' || node.id === 'leaf' }));
    nodes.push(n('other', 300, 200, { parentId: 'outer', selected: true }));
    const out = groupSelection(nodes, 'g');
    if (!out.ok) throw new Error(out.message);
    const byId = index(out.nodes);
    // The leaf goes with its group, which is a member: 'inner' and 'other' are.
    expect(byId.get('g')!.data.label).toBe('Group (2)');
    expect(byId.get('g')!.parentId).toBe('outer');
    expect(byId.get('leaf')!.parentId).toBe('inner');
    expect(abs(out.nodes, 'inner')).toEqual({ x: 120, y: 120 });
    expect(abs(out.nodes, 'other')).toEqual({ x: 400, y: 300 });
    const order = out.nodes.map((node) => node.id);
    expect(order.indexOf('outer')).toBeLessThan(order.indexOf('g'));
    expect(order.indexOf('g')).toBeLessThan(order.indexOf('inner'));
  });
});

describe('selection', () => {
  it('select all and deselect', () => {
    const all = selectAll([n('a', 0, 0)], [e('a', 'a')]);
    expect(all.nodes[0].selected && all.edges[0].selected).toBe(true);
    const none = deselectAll(all.nodes, all.edges);
    expect(none.nodes[0].selected || none.edges[0].selected).toBe(false);
  });
});
