import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AI_MESSAGES } from '../../ai';
import { fakeAiService, type FakeAiReply, type FakeAiRequest } from '../../ai/testing/fakeAi';
import { MindmapAIService } from './MindmapAIService';
import { MapIndex, type MapSnapshot } from './mapText';

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

const MAP: MapSnapshot = {
  title: 'Launch',
  nodes: [
    { id: 'root', label: 'Launch plan', description: '', level: 0 },
    { id: 'a', label: 'Research', description: 'Talk to fifty customers about their onboarding pain points and budgets', level: 0 },
    { id: 'b', label: 'Design', description: 'Wireframes', level: 0 },
    { id: 'c', label: 'Build', description: '', level: 0 },
    { id: 'a1', label: 'Interviews', description: '', level: 0 },
    { id: 'loose', label: 'Loose idea', description: '', level: 0 },
  ],
  edges: [
    { source: 'root', target: 'a' },
    { source: 'root', target: 'b' },
    { source: 'root', target: 'c' },
    { source: 'a', target: 'a1' },
  ],
};

function setup(reply: (req: FakeAiRequest) => FakeAiReply) {
  const fake = fakeAiService(reply);
  return { ...fake, mm: new MindmapAIService(fake.service) };
}

describe('map text', () => {
  it('describes the structure depth first from every root with 50-character descriptions', () => {
    expect(new MapIndex(MAP).structureDescription()).toBe(
      [
        '- Launch plan',
        '  - Research (Talk to fifty customers about their onboarding pai...)',
        '    - Interviews',
        '  - Design (Wireframes)',
        '  - Build',
        '- Loose idea',
      ].join('\n'),
    );
  });

  it('gives the ancestor path by first incoming edge and the siblings', () => {
    const index = new MapIndex({ ...MAP, edges: [...MAP.edges, { source: 'b', target: 'a1' }] });
    expect(index.ancestorPath('a1')).toEqual(['Launch plan', 'Research']);
    expect(index.ancestorPath('root')).toEqual([]);
    expect(index.siblings('b')).toEqual(['Research', 'Build']);
    expect(index.siblings('root')).toEqual([]);
  });

  it('survives cycles', () => {
    const index = new MapIndex({ title: '', nodes: [{ id: 'x', label: 'X', description: '', level: 0 }, { id: 'y', label: 'Y', description: '', level: 0 }, { id: 'r', label: 'R', description: '', level: 0 }], edges: [{ source: 'r', target: 'x' }, { source: 'x', target: 'y' }, { source: 'y', target: 'x' }] });
    expect(index.ancestorPath('y')).toEqual(['R', 'X']);
    expect(index.structureDescription()).toBe('- R\n  - X\n    - Y');
  });
});

describe('prompts and request settings', () => {
  it('child nodes: path, description, structure, siblings, focus; 0.5 or 0.8 and 500 tokens', async () => {
    const { mm, requests } = setup(() => '[{"label":"Survey","description":"Online"}]');
    await mm.generateChildNodes('a', MAP, { count: 2, style: 'creative', focus: 'remote users' });
    expect(requests[0].temperature).toBe(0.8);
    expect(requests[0].max_tokens).toBe(500);
    expect(requests[0].system).toBeUndefined();
    expect(requests[0].prompt).toBe(
      [
        'You are a mindmap expansion expert. Generate 2 child nodes for a mindmap.',
        '',
        '**CONTEXT:**',
        '- Mindmap Title: Launch',
        '- Total Nodes: 6',
        '',
        '**PARENT NODE:**',
        'Path: Launch plan → **Research**',
        'Description: Talk to fifty customers about their onboarding pain points and budgets',
        '',
        '**EXISTING STRUCTURE:**',
        new MapIndex(MAP).structureDescription(),
        '',
        "**SIBLING NODES (already exist, don't duplicate):**",
        '- Design',
        '- Build',
        '',
        '**TASK:**',
        'Generate 2 creative child nodes for "Research" that:',
        '1. Are logically connected to the parent',
        "2. Don't duplicate existing siblings",
        '3. Fit the overall mindmap structure',
        '4. Focus specifically on: remote users',
        '',
        '**OUTPUT FORMAT (JSON array):**',
        '[',
        '  {"label": "Clear, concise label", "description": "Brief explanation (1-2 sentences)"}',
        ']',
        '',
        'Generate ONLY the JSON array, no other text.',
      ].join('\n'),
    );
    await mm.generateChildNodes('root', MAP);
    expect(requests[1].temperature).toBe(0.5);
    expect(requests[1].prompt).toContain('\n**PARENT NODE:**\n**Launch plan**\n\n**EXISTING STRUCTURE:**');
    expect(requests[1].prompt).not.toContain('SIBLING NODES');
    expect(requests[1].prompt).toContain('Generate 3 concise child nodes for "Launch plan" that:');
    expect(requests[1].prompt).toContain('4. Cover different aspects/sub-topics');
  });

  it('map from prompt: request, 1,000 characters of context, depth and style; 1,500 tokens', async () => {
    const { mm, requests } = setup(() => '{"title":"T","nodes":[{"id":"root","label":"R"}]}');
    await mm.generateMindmapFromPrompt('Plan a wedding', 'x'.repeat(1500), { depth: 3, style: 'creative' });
    const p = requests[0].prompt;
    expect(p.startsWith('You are a mindmap creation expert. Create a comprehensive mindmap structure.\n\n**USER REQUEST:**\nPlan a wedding\n\n**DOCUMENT CONTEXT:**\n' + 'x'.repeat(1000) + '...\n\n**TASK:**\nCreate a creative mindmap with 3 levels of depth that covers:')).toBe(true);
    expect(p).toContain('{"id": "root", "label": "Main Topic", "description": "Overview", "level": 0}');
    expect(p).toContain('"parent": "root"');
    expect(p.endsWith('Output ONLY the JSON, no other text.')).toBe(true);
    expect([requests[0].temperature, requests[0].max_tokens]).toEqual([0.8, 1500]);
    await mm.generateMindmapFromPrompt('Plan a wedding');
    expect(requests[1].prompt).not.toContain('DOCUMENT CONTEXT');
    expect(requests[1].prompt).toContain('Create a detailed mindmap with 2 levels of depth');
    expect(requests[1].temperature).toBe(0.5);
  });

  it.each([
    ['label', 'Improve the label to be clearer and more professional.', ['  "label": "Improved label"']],
    ['description', 'Write a concise 1-2 sentence description.', ['  "description": "Clear, concise description"']],
    ['both', 'Improve both the label and description.', ['  "label": "Improved label",', '  "description": "Clear, concise description"']],
  ] as const)('enhance (%s): task and only the asked-for fields; 0.3 and 200 tokens', async (mode, task, fields) => {
    const { mm, requests } = setup(() => '{"label":"L","description":"D"}');
    await mm.enhanceNode('a1', MAP, mode);
    expect(requests[0].prompt).toBe(
      [
        'You are a mindmap refinement expert. Enhance this node.',
        '',
        '**MINDMAP CONTEXT:**',
        '- Title: Launch',
        '- Path: Launch plan → Research → **Interviews**',
        '',
        '**CURRENT NODE:**',
        '- Label: Interviews',
        '- Description: (none)',
        '',
        '**TASK:**',
        task,
        '',
        '**OUTPUT FORMAT (JSON):**',
        '{',
        ...fields,
        '}',
        '',
        'Output ONLY the JSON, no other text.',
      ].join('\n'),
    );
    expect([requests[0].temperature, requests[0].max_tokens]).toEqual([0.3, 200]);
  });

  it('connections: structure, existing edges by label, quoted ids; 0.4 and 600 tokens', async () => {
    const { mm, requests } = setup(() => '[]');
    await mm.suggestConnections(MAP, 4);
    const p = requests[0].prompt;
    expect(p.startsWith('You are a mindmap structure expert. Analyze this mindmap and suggest meaningful connections.\n\n**MINDMAP:**\n- Title: Launch\n- Nodes: 6\n\n**STRUCTURE:**\n- Launch plan')).toBe(true);
    expect(p).toContain('**EXISTING CONNECTIONS:**\nLaunch plan → Research\nLaunch plan → Design\nLaunch plan → Build\nResearch → Interviews\n\n**TASK:**\nSuggest up to 4 NEW connections that:');
    expect(p).toContain('\nAvailable node IDs: "root", "a", "b", "c", "a1", "loose"\n\nOutput ONLY the JSON array, no other text.');
    expect([requests[0].temperature, requests[0].max_tokens]).toEqual([0.4, 600]);
  });
});

describe('errors', () => {
  it('names the unknown node without sending anything', async () => {
    const { mm, requests } = setup(() => '[]');
    await expect(mm.generateChildNodes('nope', MAP)).rejects.toThrow('Parent node nope not found');
    await expect(mm.enhanceNode('gone', MAP)).rejects.toThrow('Node gone not found');
    expect(requests).toHaveLength(0);
  });

  it.each([
    [{ status: 429, body: { error: 'Too many' } }, AI_MESSAGES.rateLimited],
    [{ status: 502, body: { error: { code: 'ai_upstream_unavailable' } } }, AI_MESSAGES.unavailable],
  ])('passes the client message through unchanged', async (reply, message) => {
    const { mm } = setup(() => reply);
    await expect(mm.suggestConnections(MAP)).rejects.toThrow(message);
    await expect(mm.generateChildNodes('a', MAP)).rejects.toThrow(message);
  });

  it('passes the sign-in message through', async () => {
    const { mm, local } = setup(() => '[]');
    local.clear();
    await expect(mm.enhanceNode('a', MAP)).rejects.toThrow(AI_MESSAGES.signIn);
  });
});

describe('answers', () => {
  const INVALID = 'Invalid AI response format';
  it.each<[string, string, unknown]>([
    ['fenced', '```json\n[{"label":"A","description":"d"}]\n```', [{ label: 'A', description: 'd' }]],
    ['prose around', 'Sure! Here you go: [{"label":"A"}] Hope it helps.', [{ label: 'A', description: '' }]],
    ['trimmed and capped', JSON.stringify([{ label: `  ${'L'.repeat(200)}  `, description: 'D'.repeat(5000) }]), [{ label: 'L'.repeat(120), description: 'D'.repeat(1000) }]],
    ['wrong types dropped', '[{"label":42},{"label":"ok","description":7},"text",null]', [{ label: 'ok', description: '' }]],
    ['empty labels refused', '[{"label":"   "},{"label":"B"}]', [{ label: 'B', description: '' }]],
    ['an object instead of a list', '{"label":"A"}', INVALID],
    ['invalid JSON', '[{"label": "A",]', INVALID],
    ['no JSON', 'I cannot help with that.', INVALID],
    ['only empty labels', '[{"label":""}]', INVALID],
  ])('child nodes: %s', async (_name, answer, expected) => {
    const { mm } = setup(() => answer);
    const run = mm.generateChildNodes('a', MAP);
    if (expected === INVALID) await expect(run).rejects.toThrow(INVALID);
    else expect(await run).toEqual(expected);
  });

  it('keeps at most 10 of 10,000 children and leaves Object.prototype alone', async () => {
    const many = Array.from({ length: 10000 }, (_, i) => ({ label: `C${i}` }));
    const { mm } = setup(() => JSON.stringify(many));
    expect(await mm.generateChildNodes('a', MAP, { count: 50 })).toHaveLength(10);
    const hostile = setup(() => '[{"label":"A","__proto__":{"polluted":true},"constructor":{"prototype":{"polluted":true}}}]');
    const out = await hostile.mm.generateChildNodes('a', MAP);
    expect(out).toEqual([{ label: 'A', description: '' }]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(out[0])).toEqual(['label', 'description']);
  });

  it.each<[string, string, unknown]>([
    ['only label asked', '{"label":"New","description":"ignored","id":"x","type":"evil","style":{}}', { label: 'New' }],
    ['empty label is no label', '{"label":"  "}', INVALID],
    ['a label of the wrong type', '{"label":5,"description":"d"}', INVALID],
    ['a list of strings', '["New"]', INVALID],
  ])('enhance (label mode): %s', async (_n, answer, expected) => {
    const { mm } = setup(() => answer);
    const run = mm.enhanceNode('a', MAP, 'label');
    if (expected === INVALID) await expect(run).rejects.toThrow(INVALID);
    else expect(await run).toEqual(expected);
  });

  it('connections: only between distinct known nodes, never repeating an edge, at most max', async () => {
    const answer = JSON.stringify([
      { source: 'a', target: 'a', reason: 'self' },
      { source: 'root', target: 'a', reason: 'exists' },
      { source: 'ghost', target: 'a', reason: 'unknown' },
      { source: 'a1', target: 'b', reason: 'first' },
      { source: 'a1', target: 'b', reason: 'repeat' },
      { source: 'c', target: 'loose', reason: 42 },
      { source: '__proto__', target: 'a', reason: 'proto' },
      { source: 'b', target: 'c', reason: 'over max' },
    ]);
    const { mm } = setup(() => answer);
    expect(await mm.suggestConnections(MAP, 2)).toEqual([
      { source: 'a1', target: 'b', reason: 'first' },
      { source: 'c', target: 'loose', reason: '' },
    ]);
  });

  it('a goal map: bad and repeated ids replaced, parents resolved through renames, edges from parent when none', async () => {
    const answer = JSON.stringify({
      title: 'Goal',
      nodes: [
        { id: 'root', label: 'Root', level: 0 },
        { id: 'root', label: 'Twin', parent: 'root', level: 1 },
        { id: '<img src=x>', label: 'Bad id', parent: 'root', level: 1 },
        { id: 'k', label: '', parent: 'root' },
        { id: 'x', label: 'Kid', parent: 'nowhere' },
        { id: 'self', label: 'Self', parent: 'self' },
        { id: 'constructor', label: 'Ctor', parent: 'root' },
      ],
    });
    const { mm } = setup(() => answer);
    const map = await mm.generateMindmapFromPrompt('goal');
    expect(map.nodes.map((n) => n.label)).toEqual(['Root', 'Twin', 'Bad id', 'Kid', 'Self', 'Ctor']);
    expect(map.nodes[5].id).not.toBe('constructor');
    const [root, twin, bad] = map.nodes;
    expect(root.id).toBe('root');
    expect(twin.id).not.toBe('root');
    expect(bad.id).toMatch(/^node-\d+-[a-z0-9]{9}$/);
    expect(new Set(map.nodes.map((n) => n.id)).size).toBe(6);
    expect(map.edges).toEqual([
      { source: 'root', target: twin.id },
      { source: 'root', target: bad.id },
      { source: 'root', target: map.nodes[5].id },
    ]);
  });

  it('a goal map: edges only between distinct kept nodes, once; at most 200 nodes', async () => {
    const nodes = Array.from({ length: 500 }, (_, i) => ({ id: `n${i}`, label: `N${i}` }));
    const edges = [{ source: 'n0', target: 'n1' }, { source: 'n0', target: 'n1' }, { source: 'n2', target: 'n2' }, { source: 'n0', target: 'n400' }, { source: 'n0', target: 'n2' }];
    const { mm } = setup(() => JSON.stringify({ title: 'Big', nodes, edges }));
    const map = await mm.generateMindmapFromPrompt('goal');
    expect(map.nodes).toHaveLength(200);
    expect(map.edges).toEqual([{ source: 'n0', target: 'n1' }, { source: 'n0', target: 'n2' }]);
  });

  it.each(['{"title":"x","nodes":"many"}', '[]', 'no json here', '{"nodes": [}'])('a goal map of the wrong shape is refused: %s', async (answer) => {
    const { mm } = setup(() => answer);
    await expect(mm.generateMindmapFromPrompt('goal')).rejects.toThrow(INVALID);
    expect(console.error).toHaveBeenCalledWith('❌ Failed to parse AI response:', expect.anything());
  });
});
