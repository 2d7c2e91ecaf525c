import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AI_MESSAGES } from '../../ai';
import { fakeAiService, type FakeAiReply, type FakeAiRequest } from '../../ai/testing/fakeAi';
import { applyChange, emptyChange, HISTORY_LIMIT, MindmapHistory, revertChange } from './history';
import { MindmapAIService } from './MindmapAIService';
import { applyGoalMap, autoConnect, enhanceMany, expandAll, generateGoalMap, GOAL_TOO_SHORT, qualityAudit, reorganise, type ToolDeps } from './ops';
import { edge, memoryCanvas, node } from './testing';
import type { LiveMap } from '../studio/StudioContext';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function setup(map: LiveMap, reply: (req: FakeAiRequest, signal?: AbortSignal) => FakeAiReply) {
  const fake = fakeAiService(reply);
  const mem = memoryCanvas(map);
  const history = new MindmapHistory();
  const deps: ToolDeps = { canvas: mem.canvas, mm: new MindmapAIService(fake.service), ai: fake.service, history, now: () => 1000 };
  return { ...fake, mem, history, deps };
}

const ideas = (n: number, tag = 'Idea') => JSON.stringify(Array.from({ length: n }, (_, i) => ({ label: `${tag} ${i}`, description: `d${i}` })));
const labelFromPrompt = (p: string) => /child nodes for "([^"]+)"/.exec(p)?.[1] ?? '';

describe('expand all', () => {
  it('sends nothing and adds nothing when every node has three children', async () => {
    const saturated = setup({ title: 'T', nodes: [node('a', 'A'), node('b', 'B'), node('c', 'C'), node('d', 'D')], edges: [edge('a', 'b'), edge('a', 'c'), edge('a', 'd'), edge('b', 'a'), edge('b', 'c'), edge('b', 'd'), edge('c', 'a'), edge('c', 'b'), edge('c', 'd'), edge('d', 'a'), edge('d', 'b'), edge('d', 'c')] }, () => ideas(3));
    const before = saturated.mem.map;
    expect(await expandAll(saturated.deps)).toEqual({ expanded: 0, created: 0, failed: 0, stopped: false });
    expect(saturated.requests).toHaveLength(0);
    expect(saturated.mem.map).toBe(before);
    expect(console.log).toHaveBeenCalledWith('All nodes already have sufficient children! 🎯');
  });

  it('asks for 3 − k children, places them and counts what was made; new nodes are not expanded again', async () => {
    const { deps, requests, mem, history } = setup({ title: 'T', nodes: [node('r', 'Root', {}, 100, 50), node('a', 'A')], edges: [edge('r', 'a')] }, (req) => ideas(10, labelFromPrompt(req.prompt)));
    const result = await expandAll(deps);
    expect(requests.map((r) => labelFromPrompt(r.prompt))).toEqual(['Root', 'A']);
    expect(requests[0].prompt).toContain('Generate 2 concise child nodes');
    expect(requests[1].prompt).toContain('Generate 3 concise child nodes');
    expect(result).toEqual({ expanded: 2, created: 5, failed: 0, stopped: false });
    const added = mem.map.nodes.filter((n) => n.id.startsWith('node-1000-r-'));
    expect(added.map((n) => [n.id, n.position, n.data.label])).toEqual([
      ['node-1000-r-0', { x: -150, y: 200 }, 'Root 0'],
      ['node-1000-r-1', { x: 100, y: 200 }, 'Root 1'],
    ]);
    const e = mem.map.edges.find((x) => x.target === 'node-1000-r-0')!;
    expect([e.id, e.type, e.markerEnd?.color]).toEqual(['edge-r-node-1000-r-0', 'smoothstep', '#64748b']);
    expect(history.size().undo).toBe(1);
  });

  it('applies to the live map: a manual edit and a deletion made while waiting are respected', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const { deps, mem } = setup({ title: 'T', nodes: [node('a', 'A'), node('b', 'B')], edges: [] }, async (req) => {
      if (labelFromPrompt(req.prompt) === 'B') await gate;
      return ideas(3, labelFromPrompt(req.prompt));
    });
    const run = expandAll(deps);
    await vi.waitFor(() => expect(mem.map.nodes).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 10));
    mem.canvas.update((m) => ({ ...m, nodes: [...m.nodes.filter((n) => n.id !== 'a').map((n) => ({ ...n, data: { ...n.data, label: 'B renamed' } })), node('manual', 'Manual')] }));
    release();
    const result = await run;
    expect(result.expanded).toBe(1);
    expect(result.created).toBe(3);
    expect(mem.map.nodes.map((n) => n.data.label)).toEqual(['B renamed', 'Manual', 'B 0', 'B 1', 'B 2']);
  });

  it('reports the first error when every request fails, and counts failures otherwise', async () => {
    const failing = setup({ title: 'T', nodes: [node('a', 'A'), node('b', 'B')], edges: [] }, () => ({ status: 429, body: {} }));
    await expect(expandAll(failing.deps)).rejects.toThrow(AI_MESSAGES.rateLimited);
    expect(failing.mem.map.nodes).toHaveLength(2);
    expect(console.error).toHaveBeenCalledWith('❌ Failed to expand "A":', expect.anything());
    const half = setup({ title: 'T', nodes: [node('a', 'A'), node('b', 'B')], edges: [] }, (req) => (labelFromPrompt(req.prompt) === 'A' ? 'not json' : ideas(3)));
    expect(await expandAll(half.deps)).toEqual({ expanded: 1, created: 3, failed: 1, stopped: false });
  });

  it('Stop aborts the request in flight and keeps what came back', async () => {
    const stop = new AbortController();
    const { deps, mem, requests } = setup({ title: 'T', nodes: [node('a', 'A'), node('b', 'B'), node('c', 'C')], edges: [] }, async (req, signal) => {
      if (labelFromPrompt(req.prompt) === 'B') {
        await new Promise((_, reject) => {
          signal?.addEventListener('abort', () => reject(new DOMException('stop', 'AbortError')));
          stop.abort();
        });
      }
      return ideas(3);
    });
    expect(await expandAll(deps, stop.signal)).toEqual({ expanded: 1, created: 3, failed: 0, stopped: true });
    expect(requests).toHaveLength(2);
    expect(mem.map.nodes).toHaveLength(6);
  });

  it('drops the result when the studio closed (another document opened) meanwhile', async () => {
    const holder: { close?: () => void } = {};
    const { deps, mem, history } = setup({ title: 'T', nodes: [node('a', 'A')], edges: [] }, () => {
      holder.close?.();
      return ideas(3);
    });
    holder.close = mem.close;
    await expandAll(deps);
    expect(mem.map.nodes).toHaveLength(1);
    expect(history.size().undo).toBe(0);
  });
});

describe('auto-connect', () => {
  const map = { title: 'T', nodes: [node('a', 'A'), node('b', 'B'), node('c', 'C')], edges: [edge('a', 'b')] };
  it('needs three nodes', async () => {
    const { deps, requests } = setup({ ...map, nodes: map.nodes.slice(0, 2) }, () => '[]');
    await expect(autoConnect(deps)).rejects.toThrow('Need at least 3 nodes to suggest connections');
    expect(requests).toHaveLength(0);
  });

  it('draws dashed blue animated edges labelled with three words of the reason', async () => {
    const { deps, mem } = setup(map, () => '[{"source":"b","target":"c","reason":"Both depend on the same budget"},{"source":"a","target":"b","reason":"dup"}]');
    expect(await autoConnect(deps)).toEqual({ added: 1 });
    const e = mem.map.edges[1] as unknown as Record<string, unknown>;
    expect(e).toMatchObject({
      id: 'edge-b-c-1000',
      type: 'default',
      label: 'Both depend on',
      labelStyle: { fill: '#3b82f6', fontSize: 10, fontWeight: 600 },
      style: { stroke: '#3b82f6', strokeWidth: 2, strokeDasharray: '5,5' },
      markerEnd: { type: 'arrowclosed', color: '#3b82f6' },
      animated: true,
      data: { aiGenerated: true, reason: 'Both depend on the same budget' },
    });
  });

  it('says when there is nothing to add', async () => {
    const { deps } = setup(map, () => '[]');
    expect(await autoConnect(deps)).toEqual({ added: 0, message: 'Your mindmap is already well-connected' });
  });
});

describe('audit and reorganise reports', () => {
  const five = { title: 'T', nodes: ['a', 'b', 'c', 'd', 'e'].map((id) => node(id, id.toUpperCase())), edges: [edge('a', 'b'), edge('b', 'c')] };

  it('an audit answer without JSON still gives a report with N/A and the default lines', async () => {
    const { deps, requests } = setup(five, () => 'I think it is fine.');
    const report = await qualityAudit(deps);
    expect(requests[0].temperature).toBe(0.3);
    expect(requests[0].prompt.startsWith('Analyze this mindmap and provide a quality assessment:\n\nTitle: T\nNodes: 5\nConnections: 2\n\nStructure:\n- A\n- B')).toBe(true);
    expect(report).toBe(
      ['📊 QUALITY AUDIT REPORT', '='.repeat(50), '', 'SCORE: N/A/100', '', 'SUMMARY:', 'No summary available', '', 'ROOT NODES: 3', 'LEAF NODES: 1', '⚠️ ORPHANED NODES: 2', '', '✅ STRENGTHS:', '  • Well-structured', '', '⚠️ ISSUES:', '  • None detected', '', '💡 SUGGESTIONS:', '  • Keep up the good work!'].join('\n'),
    );
  });

  it('an audit answer fills the report, severities upper-cased', async () => {
    const { deps } = setup(five, () => '```json\n{"score":72,"summary":"Decent","strengths":["Clear"],"issues":[{"type":"balance","severity":"high","description":"Lopsided"}],"suggestions":["Split B"]}\n```');
    const report = await qualityAudit(deps);
    expect(report).toContain('SCORE: 72/100\n\nSUMMARY:\nDecent');
    expect(report).toContain('✅ STRENGTHS:\n  • Clear\n\n⚠️ ISSUES:\n  • [HIGH] Lopsided\n\n💡 SUGGESTIONS:\n  • Split B');
  });

  it('reorganise needs five nodes and reports without changing the map', async () => {
    const small = setup({ ...five, nodes: five.nodes.slice(0, 4) }, () => '{}');
    await expect(reorganise(small.deps)).rejects.toThrow('Need at least 5 nodes to reorganize');
    const { deps, mem, requests } = setup(five, () => '{"summary":"Group","groupings":[{"milestone":"Phase 1","nodeIds":["a","b"]}],"merges":[],"moves":[{"nodeId":"e","newParentId":"a","reason":"belongs"}],"score":60}');
    const before = mem.map;
    const report = await reorganise(deps);
    expect(requests[0].temperature).toBe(0.4);
    expect(requests[0].prompt).toContain('Issues found:\n- Orphaned nodes: 2\n- Overloaded nodes (10+ children): 0\n- Single-child chains: 1');
    expect(report).toContain('📊 GROUPINGS (1):\n  • "Phase 1" - 2 nodes\n\n🔗 MERGES (0):\n  None suggested\n\n↔️ MOVES (1):\n  • Move node to different parent - belongs\n\nNote: Auto-apply coming soon!');
    expect(mem.map).toBe(before);
    const broken = setup(five, () => 'no json');
    await expect(reorganise(broken.deps)).rejects.toThrow('❌ Failed to analyze structure. Please try again.');
  });
});

describe('goal generation and undo', () => {
  it('refuses a short goal without a request', async () => {
    const { deps, requests } = setup({ title: 'T', nodes: [], edges: [] }, () => '{}');
    await expect(generateGoalMap(deps, '  too short ')).rejects.toThrow(GOAL_TOO_SHORT);
    expect(requests).toHaveLength(0);
  });

  it('replaces the map in tree layout; undo brings the old map back and keeps a node added since', async () => {
    const { deps, mem, history, requests } = setup({ title: 'Old', nodes: [node('x', 'X')], edges: [] }, () => JSON.stringify({ title: 'New', nodes: [{ id: 'root', label: 'Goal' }, { id: 'k', label: 'Kid', parent: 'root' }] }));
    const result = await generateGoalMap(deps, 'Launch a bakery in spring');
    expect(requests[0].prompt).toContain('Create a detailed mindmap with 3 levels of depth');
    expect(await applyGoalMap(deps, result)).toBe(true);
    expect(mem.map.title).toBe('New');
    expect(mem.map.nodes.map((n) => n.id)).toEqual(['root', 'k']);
    expect(mem.map.edges.map((e) => e.id)).toEqual(['edge-root-k']);
    mem.canvas.update((m) => ({ ...m, nodes: [...m.nodes, node('mine', 'Mine')] }));
    const entry = history.undo()!;
    mem.canvas.update((m) => revertChange(m, entry.change));
    expect(mem.map.title).toBe('Old');
    expect(mem.map.nodes.map((n) => n.id)).toEqual(['mine', 'x']);
    mem.canvas.update((m) => applyChange(m, history.redo()!.change));
    expect(mem.map.nodes.map((n) => n.id)).toEqual(['mine', 'root', 'k']);
  });
});

describe('enhancing many nodes', () => {
  it('keeps at most four requests in flight over 300 nodes and reports true counts when some get 429', async () => {
    const nodes = Array.from({ length: 300 }, (_, i) => node(`n${i}`, `N${i}`));
    let inFlight = 0;
    let peak = 0;
    let count = 0;
    const { deps, mem } = setup({ title: 'T', nodes, edges: [] }, async () => {
      inFlight++;
      peak = Math.max(peak, inFlight);
      await new Promise((r) => setTimeout(r, 1));
      inFlight--;
      return ++count % 10 === 0 ? { status: 429, body: { error: 'slow down' } } : '{"label":"Better","description":"More"}';
    });
    const out = await enhanceMany(deps, nodes.map((n) => n.id), 'both', 'modify', (n) => `Enhanced ${n} nodes (multi)`);
    expect(peak).toBe(4);
    expect(out.ok).toBe(270);
    expect(out.total).toBe(300);
    expect((out.firstError as Error).message).toBe(AI_MESSAGES.rateLimited);
    expect(mem.map.nodes.filter((n) => n.data.label === 'Better')).toHaveLength(270);
  });
});

describe('history', () => {
  const added = (id: string) => ({ ...emptyChange(), added: { nodes: [node(id, id)], edges: [] } });

  it('keeps 20 entries and clears redo on a new record', () => {
    const h = new MindmapHistory();
    for (let i = 0; i < HISTORY_LIMIT + 1; i++) h.record('add', `#${i}`, added(`n${i}`));
    expect(h.size()).toEqual({ undo: 20, redo: 0 });
    expect(h.undo()!.description).toBe('#20');
    expect(h.size()).toEqual({ undo: 19, redo: 1 });
    h.record('add', 'new', added('z'));
    expect(h.size()).toEqual({ undo: 20, redo: 0 });
    expect(h.redo()).toBeNull();
    for (let i = 0; i < 20; i++) h.undo();
    expect(h.undo()).toBeNull();
    expect(h.size().redo).toBe(20);
    expect(h.undo()).toBeNull();
  });

  it.each<[string, LiveMap, Parameters<typeof revertChange>[1], (m: LiveMap) => LiveMap, (m: LiveMap) => unknown, unknown]>([
    [
      'add, then a manual node and edge',
      { title: 'T', nodes: [node('r', 'R'), node('c', 'C')], edges: [edge('r', 'c')] },
      { ...emptyChange(), added: { nodes: [node('c', 'C')], edges: [edge('r', 'c')] } },
      (m) => ({ ...m, nodes: [...m.nodes, node('m', 'M')], edges: [...m.edges, edge('r', 'm')] }),
      (m) => [m.nodes.map((n) => n.id), m.edges.map((e) => e.id)],
      [['r', 'm'], ['edge-r-m']],
    ],
    [
      'modify, then the user edits the description and another node',
      { title: 'T', nodes: [node('a', 'Better', { description: 'More' }), node('b', 'B')], edges: [] },
      { ...emptyChange(), changed: [{ id: 'a', before: { label: 'A', description: undefined }, after: { label: 'Better', description: 'More' } }] },
      (m) => ({ ...m, nodes: m.nodes.map((n) => ({ ...n, data: { ...n.data, ...(n.id === 'a' ? { description: 'Mine' } : { label: 'B2' }) } })) }),
      (m) => m.nodes.map((n) => n.data),
      [{ label: 'A', description: 'Mine' }, { label: 'B2' }],
    ],
    [
      'multi-node enhancement, then a node deleted',
      { title: 'T', nodes: [node('a', 'A+'), node('b', 'B+'), node('c', 'C')], edges: [] },
      { ...emptyChange(), changed: [{ id: 'a', before: { label: 'A' }, after: { label: 'A+' } }, { id: 'b', before: { label: 'B' }, after: { label: 'B+' } }] },
      (m) => ({ ...m, nodes: m.nodes.filter((n) => n.id !== 'b') }),
      (m) => m.nodes.map((n) => n.data.label),
      ['A', 'C'],
    ],
  ])('undo after %s reverts only that change', (_name, start, change, manual, view, expected) => {
    const mem = memoryCanvas(start);
    mem.canvas.update(manual);
    mem.canvas.update((m) => revertChange(m, change));
    expect(view(mem.map)).toEqual(expected);
  });
});
