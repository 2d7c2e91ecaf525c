import { describe, expect, it } from 'vitest';
import { createIdFactory } from '../model/ids';
import type { CanvasEdge, CanvasNode } from '../model/types';
import { GROUP_MESSAGE, addChild, connect, deleteNodes, groupNodes, styledEdge } from './canvasOps';

const at = (id: string, x: number, y: number, extra: Partial<CanvasNode> = {}): CanvasNode => ({ id, type: 'mindNode', position: { x, y }, data: { label: id }, ...extra });
const defaults = { type: 'default' as const, style: 'solid' as const };
const ids = () => createIdFactory({ now: () => 42, random: () => 0.5 });

describe('studio canvas operations', () => {
  it('places three children at 0°, 45° and 90°, 220 away', () => {
    let state: { nodes: CanvasNode[]; edges: CanvasEdge[] } = { nodes: [at('p', 100, 100)], edges: [] };
    const factory = ids();
    for (let i = 0; i < 3; i++) state = addChild(state.nodes, state.edges, 'p', defaults, factory);
    const kids = state.nodes.slice(1).map((n) => [Math.round(n.position.x * 1000) / 1000, Math.round(n.position.y * 1000) / 1000]);
    const d = 220 / Math.SQRT2;
    expect(kids).toEqual([
      [320, 100],
      [Math.round((100 + d) * 1000) / 1000, Math.round((100 + d) * 1000) / 1000],
      [100, 320],
    ]);
    expect(state.nodes.slice(1).map((n) => n.data.label)).toEqual(['New Child 1', 'New Child 2', 'New Child 3']);
    expect(new Set(state.nodes.map((n) => n.id)).size).toBe(4);
    expect(state.edges[0]).toMatchObject({ sourceHandle: 'source-bottom', targetHandle: 'target-top', animated: false, markerEnd: { type: 'arrowclosed', color: '#64748b' } });
  });

  it('groups two nodes with the documented frame', () => {
    const result = groupNodes([at('a', 0, 0), at('b', 300, 100)], ['a', 'b'], ids());
    if (!result.ok) throw new Error(result.message);
    const [group, a, b] = result.nodes;
    expect(group).toMatchObject({ id: 'milestone-42', type: 'milestone', position: { x: -30, y: -30 }, style: { width: 510, height: 210 }, zIndex: -2, data: { label: 'Milestone 1', groupedNodeIds: ['a', 'b'] } });
    expect([a.position, b.position]).toEqual([
      { x: 30, y: 30 },
      { x: 330, y: 130 },
    ]);
    expect(a).toMatchObject({ parentId: 'milestone-42', extent: 'parent', expandParent: true });
  });

  it('grouping a milestone keeps its members inside it and counts them', () => {
    const nodes = [at('g', 100, 100, { type: 'milestone', style: { width: 300, height: 200 }, data: { label: 'g', groupedNodeIds: ['m'] } }), at('m', 20, 20, { parentId: 'g', extent: 'parent' }), at('x', 600, 100)];
    const result = groupNodes(nodes, ['g', 'x'], ids());
    if (!result.ok) throw new Error(result.message);
    const byId = Object.fromEntries(result.nodes.map((n) => [n.id, n]));
    expect(result.nodes[0].id).toBe('milestone-42');
    expect(byId['milestone-42']).toMatchObject({ zIndex: -2, position: { x: 70, y: 70 }, data: { groupedNodeIds: ['g', 'x', 'm'] } });
    expect(byId.m).toMatchObject({ parentId: 'g', position: { x: 20, y: 20 } });
    expect(byId.g).toMatchObject({ parentId: 'milestone-42', position: { x: 30, y: 30 }, zIndex: -3 });
  });

  it('refuses to group fewer than two nodes', () => {
    expect(groupNodes([at('a', 0, 0)], ['a'])).toEqual({ ok: false, message: GROUP_MESSAGE });
  });

  it('deleting a milestone removes its whole subtree and every edge touching it', () => {
    const nodes = [
      at('outer', 0, 0, { type: 'milestone', data: { label: 'o' } }),
      at('inner', 10, 10, { type: 'milestone', parentId: 'outer', data: { label: 'i' } }),
      at('deep', 5, 5, { parentId: 'inner' }),
      at('free', 500, 0, { type: 'milestone', data: { label: 'f', groupedNodeIds: ['deep', 'kept'] } }),
      at('kept', 5, 5, { parentId: 'free' }),
    ];
    const edges = [
      { id: '1', source: 'deep', target: 'kept' },
      { id: '2', source: 'free', target: 'kept' },
      { id: '3', source: 'inner', target: 'free' },
    ];
    const result = deleteNodes(nodes, edges, ['outer']);
    expect(result.nodes.map((n) => n.id)).toEqual(['free', 'kept']);
    expect(result.nodes[0].data.groupedNodeIds).toEqual(['kept']);
    expect(result.edges.map((e) => e.id)).toEqual(['2']);
  });

  it('adds a drawn connection once', () => {
    const c = { source: 'a', target: 'b', sourceHandle: 'source-right', targetHandle: 'target-left' };
    const once = connect([], c, defaults);
    expect(connect(once, c, defaults)).toBe(once);
    expect(connect(once, { ...c, targetHandle: 'target-top' }, defaults)).toHaveLength(2);
  });

  it('dotted style restyles any edge, including assistant ones', () => {
    const edge = styledEdge({ id: 'e', source: 'a', target: 'b', style: { stroke: '#3b82f6' }, data: { aiGenerated: true } }, { type: 'smoothstep', style: 'dotted' });
    expect(edge).toMatchObject({ type: 'smoothstep', style: { stroke: '#64748b', strokeDasharray: '2,2' }, markerEnd: { color: '#64748b' }, data: { aiGenerated: true } });
  });
});
