import { describe, expect, it } from 'vitest';
import dagre from '@dagrejs/dagre';
import { DEFAULT_BOX, LAYOUT_SPACING, layoutBox, layoutFlow } from './layout';
import type { FlowEdge, FlowNode } from './types';

const n = (id: string, type = 'text', extra: Partial<FlowNode> = {}): FlowNode => ({ id, type, position: { x: 0, y: 0 }, data: {}, ...extra });
const e = (source: string, target: string): FlowEdge => ({ id: `${source}-${target}`, source, target });

describe('layout boxes', () => {
  it.each([
    ['frame', 320, 200],
    ['layerGroup', 320, 200],
    ['timeline', 300, 220],
    ['code', 280, 180],
    ['pipeline', 300, 160],
    ['note', 260, 120],
    ['math', 280, 160],
    ['header', 240, 70],
    ['bubble', 220, 80],
    ['progress', 220, 90],
    ['api', 240, 120],
    ['decision', 180, 70],
    ['feature', 240, 100],
    ['sticker', DEFAULT_BOX.width, DEFAULT_BOX.height],
  ])('%s is %i × %i', (type, width, height) => {
    expect(layoutBox(n('x', type))).toEqual({ width, height });
  });

  it('a group keeps its real size', () => {
    expect(layoutBox(n('g', 'group', { style: { width: 500, height: 260 } }))).toEqual({ width: 500, height: 260 });
  });
});

describe('layoutFlow', () => {
  const chain = [n('a', 'input'), n('b', 'api'), n('c', 'output')];
  const edges = [e('a', 'b'), e('b', 'c')];

  it('puts each node at the engine centre minus half its box', () => {
    const g = new dagre.graphlib.Graph();
    g.setGraph({ rankdir: 'TB', ...LAYOUT_SPACING });
    g.setDefaultEdgeLabel(() => ({}));
    for (const node of chain) g.setNode(node.id, layoutBox(node));
    for (const edge of edges) g.setEdge(edge.source, edge.target);
    dagre.layout(g);
    for (const node of layoutFlow(chain, edges)) {
      const { width, height } = layoutBox(node);
      expect(node.position).toEqual({ x: g.node(node.id).x - width / 2, y: g.node(node.id).y - height / 2 });
    }
  });

  it.each([
    ['TB', 'y'],
    ['LR', 'x'],
  ] as const)('direction %s runs along %s', (direction, axis) => {
    const [a, b, c] = layoutFlow(chain, edges, direction);
    expect(a.position[axis]).toBeLessThan(b.position[axis]);
    expect(b.position[axis]).toBeLessThan(c.position[axis]);
  });

  it('moves groups only, keeps children relative, and ignores dangling edges', () => {
    const nodes = [n('g', 'group', { style: { width: 400, height: 300 } }), n('child', 'text', { parentId: 'g', position: { x: 12, y: 34 } }), n('next')];
    const out = layoutFlow(nodes, [e('child', 'next'), e('ghost', 'next'), e('g', 'missing')]);
    for (const node of out) expect(Number.isFinite(node.position.x) && Number.isFinite(node.position.y)).toBe(true);
    expect(out[1].position).toEqual({ x: 12, y: 34 });
    // The child's edge counts for its group: the group sits above the next node.
    expect(out[0].position.y + 300).toBeLessThan(out[2].position.y);
  });
});
