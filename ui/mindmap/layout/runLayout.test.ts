import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { CanvasEdge, CanvasNode } from '../model/types';
import { createInlineEngine, type LayoutEngine } from './engine';
import { buildElkGraph, layoutOptions } from './layoutGraph';
import { runLayout } from './runLayout';

const node = (id: string, extra: Partial<CanvasNode> = {}): CanvasNode => ({ id, type: 'mindNode', position: { x: 1, y: 1 }, data: { label: id }, ...extra });
const edge = (source: string, target: string): CanvasEdge => ({ id: `${source}-${target}`, source, target });

const FOREST = { nodes: ['a', 'b', 'c', 'd', 'e'].map((id) => node(id)), edges: [edge('a', 'b'), edge('a', 'c'), edge('d', 'e')] };
const CYCLE = { nodes: ['a', 'b', 'c'].map((id) => node(id)), edges: [edge('a', 'b'), edge('b', 'c'), edge('c', 'a')] };
const NO_EDGES = { nodes: ['a', 'b', 'c'].map((id) => node(id)), edges: [] };
const NESTED = {
  nodes: [
    node('outer', { type: 'milestone', data: { label: 'outer' } }),
    node('inner', { type: 'milestone', parentId: 'outer', extent: 'parent', data: { label: 'inner' } }),
    node('m1', { parentId: 'inner', extent: 'parent' }),
    node('m2', { parentId: 'inner', extent: 'parent' }),
    node('m3', { parentId: 'outer', extent: 'parent' }),
    node('free'),
  ],
  edges: [edge('m1', 'm2'), edge('m2', 'free'), edge('m3', 'ghost')],
};

let engine: LayoutEngine;
beforeAll(async () => {
  engine = await createInlineEngine();
});
afterAll(() => engine.dispose());

describe('buildElkGraph', () => {
  it('nests group members as compound nodes and drops edges with a missing end', () => {
    const graph = buildElkGraph(NESTED.nodes, NESTED.edges, 'tree');
    expect(graph.children?.map((c) => c.id)).toEqual(['outer', 'free']);
    const outer = graph.children?.[0];
    expect(outer?.children?.map((c) => c.id)).toEqual(['inner', 'm3']);
    expect(outer?.children?.[0].children?.map((c) => c.id)).toEqual(['m1', 'm2']);
    expect(graph.edges?.map((e) => e.id)).toEqual(['m1-m2', 'm2-free']);
    expect(graph.children?.[1]).toMatchObject({ width: 150, height: 50 });
  });

  it('gives the radial layout a spanning forest of a cyclic graph', () => {
    const graph = buildElkGraph(CYCLE.nodes, [...CYCLE.edges, edge('a', 'c')], 'radial');
    expect(graph.edges?.map((e) => e.id)).toEqual(['a-b', 'b-c']);
  });

  it.each([
    ['tree', { 'elk.algorithm': 'layered', 'elk.layered.spacing.nodeNodeBetweenLayers': '225', 'elk.hierarchyHandling': 'INCLUDE_CHILDREN' }],
    ['unknown', { 'elk.algorithm': 'layered' }],
    ['radial', { 'elk.algorithm': 'radial', 'elk.radial.radius': '200' }],
    ['force', { 'elk.algorithm': 'force', 'elk.force.iterations': '300', 'elk.force.repulsion': '10' }],
  ])('options for %s', (mode, expected) => {
    expect(layoutOptions(mode)).toMatchObject({ 'elk.direction': 'DOWN', 'elk.spacing.nodeNode': '150', ...expected });
  });
});

describe('runLayout with the engine', () => {
  const graphs = { forest: FOREST, cycle: CYCLE, 'no edges': NO_EDGES, 'nested groups': NESTED };
  const cases = (['tree', 'radial', 'force'] as const).flatMap((mode) => Object.entries(graphs).map(([name, g]) => [mode, name, g] as const));

  it.each(cases)('%s on %s places every node', async (mode, _name, graph) => {
    const outcome = await runLayout(engine, { nodes: graph.nodes, edges: graph.edges, mode });
    expect(outcome.kind).toBe('done');
    if (outcome.kind !== 'done') return;
    expect(outcome.nodes.map((n) => n.id)).toEqual(graph.nodes.map((n) => n.id));
    for (const n of outcome.nodes) expect(Number.isFinite(n.position.x) && Number.isFinite(n.position.y)).toBe(true);
    const moved = outcome.nodes.filter((n, i) => n.position.x !== graph.nodes[i].position.x || n.position.y !== graph.nodes[i].position.y);
    expect(moved.length).toBeGreaterThan(0);
    if (mode === 'tree' && _name === 'forest') {
      const y = Object.fromEntries(outcome.nodes.map((n) => [n.id, n.position.y]));
      expect(y.b - y.a).toBeGreaterThanOrEqual(225);
    }
    if (_name === 'nested groups' && mode === 'tree') {
      const inner = outcome.nodes.find((n) => n.id === 'inner');
      expect(inner?.style?.width).toBeGreaterThan(150);
    }
  });

  it('a failing engine logs and leaves the nodes', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failing: LayoutEngine = { layout: () => Promise.reject(new Error('boom')), dispose: () => undefined };
    const outcome = await runLayout(failing, { nodes: FOREST.nodes, edges: FOREST.edges, mode: 'tree' });
    expect(outcome.kind).toBe('failed');
    expect(error).toHaveBeenCalledWith('ELK layout failed:', expect.any(Error));
    error.mockRestore();
  });

  it('drops a result that arrives after the studio closed', async () => {
    const controller = new AbortController();
    let release: (v: unknown) => void = () => undefined;
    const slow: LayoutEngine = {
      layout: (graph) => new Promise((resolve) => (release = () => resolve({ ...graph, children: graph.children?.map((c) => ({ ...c, x: 99, y: 99 })) }))),
      dispose: () => undefined,
    };
    const pending = runLayout(slow, { nodes: FOREST.nodes, edges: FOREST.edges, mode: 'tree', signal: controller.signal });
    await Promise.resolve();
    await Promise.resolve();
    controller.abort();
    release(undefined);
    expect(await pending).toEqual({ kind: 'dropped' });
  });
});
