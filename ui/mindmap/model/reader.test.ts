import { afterEach, describe, expect, it } from 'vitest';
import { MAX_MAP_NODES, READ_ERRORS, readMindmap } from './reader';

const ok = (input: unknown) => {
  const result = readMindmap(input);
  if (!result.ok) throw new Error(`refused: ${result.error}`);
  return result.map;
};

afterEach(() => {
  // A polluted prototype would show on every object.
  expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  expect(Object.prototype.hasOwnProperty.call(Object.prototype, 'polluted')).toBe(false);
});

describe('readMindmap refuses what it cannot take', () => {
  it.each([
    ['unparsable JSON', '{nodes:', READ_ERRORS.unreadable],
    ['an array', '[]', READ_ERRORS.unreadable],
    ['nodes not a list', '{"nodes": {"a": 1}}', READ_ERRORS.unreadable],
    ['6 MB of text', JSON.stringify({ nodes: [], pad: 'x'.repeat(6 * 1024 * 1024) }), READ_ERRORS.tooLarge],
    ['6 MB as a value', { nodes: [{ id: 'a', data: { label: 'x'.repeat(6 * 1024 * 1024) } }] }, READ_ERRORS.tooLarge],
    ['10,000 nodes', { nodes: Array.from({ length: 10_000 }, (_, i) => ({ id: String(i) })) }, READ_ERRORS.tooManyNodes],
  ])('%s', (_name, input, error) => {
    expect(readMindmap(input)).toEqual({ ok: false, error });
  });

  it('takes exactly the node limit', () => {
    expect(ok({ nodes: Array.from({ length: MAX_MAP_NODES }, (_, i) => ({ id: `n${i}` })) }).nodes).toHaveLength(MAX_MAP_NODES);
  });
});

describe('readMindmap cleans what it takes', () => {
  it('ignores prototype keys at every level', () => {
    const text =
      '{"__proto__": {"polluted": 1}, "constructor": {"prototype": {"polluted": 1}}, "nodes": [' +
      '{"id": "a", "__proto__": {"polluted": 1}, "data": {"label": "A", "__proto__": {"polluted": 1}, "constructor": {"prototype": {"polluted": 2}}}, "position": {"x": 1, "y": 2, "__proto__": {"polluted": 1}}}' +
      '], "edges": [{"id": "e", "source": "a", "target": "a", "data": {"__proto__": {"polluted": 1}}, "style": {"__proto__": {"polluted": 1}}}]}';
    const map = ok(text);
    expect(map.nodes).toEqual([{ id: 'a', type: 'mindNode', position: { x: 1, y: 2 }, data: { label: 'A' } }]);
    expect(Object.getPrototypeOf(map.nodes[0].data)).toBe(Object.prototype);
    expect(map.edges[0]).toEqual({ id: 'e', source: 'a', target: 'a', style: {}, data: {} });
  });

  it.each([
    ['duplicate ids: the first wins', { nodes: [{ id: 'a', data: { label: 'one' } }, { id: 'a', data: { label: 'two' } }] }, ['a:one']],
    ['numeric ids become strings', { nodes: [{ id: 7, data: { label: 'x' } }] }, ['7:x']],
    ['nodes without a usable id are dropped', { nodes: [{ id: null }, { id: {} }, { id: '' }, 'str', { id: 'ok', data: { label: 'y' } }] }, ['ok:y']],
    ['labels of a wrong type become empty', { nodes: [{ id: 'a', data: { label: { html: '<b>' } } }] }, ['a:']],
    ['the reduced export form', { nodes: [{ id: 'a', label: 'Flat', x: 5, y: 6 }] }, ['a:Flat']],
  ])('%s', (_name, input, expected) => {
    expect(ok(input).nodes.map((n) => `${n.id}:${n.data.label}`)).toEqual(expected);
  });

  it('maps unknown types to mindNode and checks colours, icons and shapes', () => {
    const map = ok({
      nodes: [
        { id: 'a', type: 'script', data: { label: 'A', color: 'red', shape: 'hexagon' } },
        { id: 'b', type: 'mindNode', data: { label: 'B', color: 'url(javascript:x)', shape: 'blob' } },
        { id: 'c', type: 'mindNode', data: { label: 'C', color: '#12ab9F' } },
        { id: 'd', type: 'icon', data: { title: 'D', icon: 'tabler:brand-abstract', color: 'rgb(0,0,0)' } },
        { id: 'e', type: 'icon', data: { title: 'E', icon: 'https://evil.example/x.svg' } },
        { id: 'f', type: 'aws', data: { title: 'F', icon: 'aws.s3', status: 'bad' } },
        { id: 'g', type: 'standaloneIcon', data: { icon: 'logos:react', size: 99999 } },
      ],
    });
    expect(map.nodes.map((n) => [n.type, n.data])).toEqual([
      ['mindNode', { label: 'A', color: 'red', shape: 'hexagon' }],
      ['mindNode', { label: 'B' }],
      ['mindNode', { label: 'C', color: '#12ab9F' }],
      ['icon', { title: 'D', icon: 'tabler:brand-abstract' }],
      ['icon', { title: 'E' }],
      ['aws', { title: 'F', icon: 'aws.ec2', status: 'ok' }],
      ['standaloneIcon', { title: '', icon: 'logos:react', size: 512 }],
    ]);
  });

  it('drops dangling edges, renames duplicate edge ids and checks edge styling', () => {
    const map = ok({
      nodes: [{ id: 'a' }, { id: 'b' }],
      edges: [
        { id: 'e', source: 'a', target: 'b', type: 'smoothstep', sourceHandle: 'source-bottom', targetHandle: 'evil', style: { stroke: 'red;x', strokeDasharray: '5,5' } },
        { id: 'e', source: 'b', target: 'a', type: 'custom', markerEnd: { type: 'arrowclosed', color: '#64748b' } },
        { id: 'x', source: 'a', target: 'ghost' },
        { source: 'a' },
      ],
    });
    expect(map.edges).toEqual([
      { id: 'e', source: 'a', target: 'b', type: 'smoothstep', sourceHandle: 'source-bottom', style: { strokeDasharray: '5,5' } },
      { id: 'e-2', source: 'b', target: 'a', markerEnd: { type: 'arrowclosed', color: '#64748b' } },
    ]);
  });

  it('keeps parents only to milestones, breaks parent loops and orders containers first', () => {
    const map = ok({
      nodes: [
        { id: 'child', parentId: 'g2', extent: 'parent', data: { label: 'c' } },
        { id: 'g2', type: 'milestone', parentId: 'g1', data: { label: 'inner', groupedNodeIds: ['child', 'ghost', 'g2'] } },
        { id: 'g1', type: 'milestone', data: { label: 'outer' } },
        { id: 'loopA', type: 'milestone', parentId: 'loopB' },
        { id: 'loopB', type: 'milestone', parentId: 'loopA' },
        { id: 'orphan', parentId: 'nowhere', extent: 'parent', expandParent: true },
        { id: 'underNode', parentId: 'child' },
      ],
    });
    // The loop loses the first link found closing it: loopA's.
    expect(map.nodes.map((n) => `${n.id}<${n.parentId ?? ''}`)).toEqual(['g1<', 'g2<g1', 'child<g2', 'loopA<', 'loopB<loopA', 'orphan<', 'underNode<']);
    expect(map.nodes.find((n) => n.id === 'g2')?.data.groupedNodeIds).toEqual(['child']);
    expect(map.nodes.find((n) => n.id === 'orphan')).not.toHaveProperty('extent');
    expect(map.nodes.find((n) => n.id === 'child')?.extent).toBe('parent');
    // Each parent comes before its child.
    const index = new Map(map.nodes.map((n, i) => [n.id, i]));
    for (const n of map.nodes) if (n.parentId) expect(index.get(n.parentId)).toBeLessThan(index.get(n.id) as number);
  });

  it('prefers the full canvas of a JSON export', () => {
    const map = ok({ version: 1, title: 'T', nodes: [{ id: 'a', label: 'reduced' }], edges: [], canvas: { nodes: [{ id: 'a', type: 'milestone', data: { label: 'full' } }], edges: [] } });
    expect(map.title).toBe('T');
    expect(map.nodes[0]).toMatchObject({ type: 'milestone', data: { label: 'full' } });
  });
});

