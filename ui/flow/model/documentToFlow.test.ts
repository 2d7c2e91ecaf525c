import { describe, expect, it } from 'vitest';
import { blocksFromEditorJson, blocksFromMarkdown } from './blocks';
import { BLOCK_CAP_NOTICE, GENERATED_COLORS, editorJsonToFlow, keywordKind, markdownToFlow } from './documentToFlow';
import type { FlowNode } from './types';

const fixed = () => 0.3; // always the third colour
const byId = (nodes: FlowNode[]) => new Map(nodes.map((n) => [n.id, n]));
const edgePairs = (flow: { edges: Array<{ source: string; target: string }> }) => flow.edges.map((e) => `${e.source}>${e.target}`);

describe('document → blocks', () => {
  it.each([
    ['list closed by a blank line', '- a\n- b\n\nafter', [{ kind: 'list', items: ['a', 'b'] }, { kind: 'paragraph', text: 'after' }]],
    ['list closed by a heading', '* a\n+ b\n1. c\n## H', [{ kind: 'list', items: ['a', 'b', 'c'] }, { kind: 'heading', level: 2, text: 'H' }]],
    ['tasks, checked either case', '- [ ] open\n- [x] done\n- [X] also', [{ kind: 'task', text: 'open', checked: false }, { kind: 'task', text: 'done', checked: true }, { kind: 'task', text: 'also', checked: true }]],
    ['fenced code with a language', '```ts\nconst a = 1;\n# not a heading\n```', [{ kind: 'code', language: 'ts', code: 'const a = 1;\n# not a heading' }]],
    ['unclosed fence runs to the end', '```\nx\n\ny', [{ kind: 'code', language: 'javascript', code: 'x\n\ny' }]],
    ['quote and paragraph', '> wise\nplain', [{ kind: 'quote', text: 'wise' }, { kind: 'paragraph', text: 'plain' }]],
    ['a hash without a space is text', '#tag', [{ kind: 'paragraph', text: '#tag' }]],
    ['seven-level hashes are text', '####### deep', [{ kind: 'paragraph', text: '####### deep' }]],
  ])('%s', (_name, markdown, blocks) => {
    expect(blocksFromMarkdown(markdown)).toEqual(blocks);
  });
});

describe('keyword kinds', () => {
  it.each([
    ['Our REST endpoints', 'api'],
    ['We restore backups nightly', undefined],
    ['Progress is at 40%', 'progress'],
    ['The due date is Friday', 'milestone'],
    ['dueDate field', undefined],
    ['Runs on GitHub Actions', 'pipeline'],
    ['Hosted on GitHub', 'git'],
    ['uses a React front end', 'component'],
    ['Postgres holds the data', 'database'],
    ['Ship it on Kubernetes', 'cloud'],
    ['Status: in progress', 'statusBadge'],
    ['persona research', 'user'],
    ['apiary visit', undefined],
  ])('%s → %s', (text, kind) => {
    expect(keywordKind(text)).toBe(kind);
  });
});

describe('document → flow', () => {
  it('headings, a REST paragraph and the start and end nodes', () => {
    const flow = markdownToFlow('# A\n## B\nsome text about the REST api', { random: fixed });
    const nodes = byId(flow.nodes);
    expect(flow.nodes.map((n) => n.type)).toEqual(['input', 'header', 'header', 'api', 'output']);
    expect(nodes.get('node-2')!.data.label).toBe('some text about the REST api');
    expect(edgePairs(flow)).toEqual(['start-node>node-0', 'node-0>node-1', 'node-1>node-2', 'node-2>end-node']);
    expect(flow.edges.find((e) => e.id === 'e-node-0-node-1')!.style).toEqual({ stroke: GENERATED_COLORS[2], strokeWidth: 2 });
    expect(flow.edges[0]).toMatchObject({ id: 'e-start-first', animated: true, style: { stroke: '#6366F1', strokeWidth: 3 } });
    expect(flow.edges.at(-1)).toMatchObject({ id: 'e-last-end', animated: true, style: { stroke: '#10B981', strokeWidth: 3 } });
    // Laid out top to bottom: every edge points down.
    for (const e of flow.edges) expect(nodes.get(e.target)!.position.y).toBeGreaterThan(nodes.get(e.source)!.position.y);
  });

  it('a heading attaches to the nearest previous heading of a lower level', () => {
    const flow = markdownToFlow('# A\n### C\n## B\n### D\ntext', { random: fixed });
    expect(edgePairs(flow)).toContain('node-0>node-1');
    expect(edgePairs(flow)).toContain('node-0>node-2');
    expect(edgePairs(flow)).toContain('node-2>node-3');
    expect(edgePairs(flow)).toContain('node-3>node-4');
  });

  it('a long paragraph without keywords is a bubble of 80 characters and "..."', () => {
    const text = 'x'.repeat(100);
    const node = markdownToFlow(text, { random: fixed }).nodes[1];
    expect(node.type).toBe('bubble');
    expect(node.data.label).toBe('x'.repeat(80) + '...');
    expect(node.data.color).toBe(GENERATED_COLORS[2]);
  });

  it('a list of seven items is a timeline of five, each clipped to 40 characters', () => {
    const items = Array.from({ length: 7 }, (_, i) => `- item ${i} ${'y'.repeat(50)}`).join('\n');
    const node = markdownToFlow(items).nodes[1];
    expect(node.type).toBe('timeline');
    const list = node.data.items as Array<{ label: string }>;
    expect(list).toHaveLength(5);
    expect(list[0].label).toBe(`item 0 ${'y'.repeat(33)}`);
  });

  it.each([
    ['- [x] ship', 'task', { label: 'ship', completed: true }],
    ['```py\nprint(1)\n```', 'code', { label: 'py', language: 'py', code: 'print(1)' }],
    ['> said', 'quote', { quote: 'said' }],
    ['We are 30% complete with progress', 'progress', { value: 50 }],
    ['deploy pipeline', 'pipeline', { stages: [{ name: 'Build', status: 'pending' }, { name: 'Deploy', status: 'pending' }] }],
  ])('%s becomes a %s node', (markdown, type, data) => {
    const node = markdownToFlow(markdown).nodes[1];
    expect(node.type).toBe(type);
    expect(node.data).toMatchObject(data);
  });

  it('code is cut to its first 200 characters', () => {
    const node = markdownToFlow('```\n' + 'c'.repeat(300) + '\n```').nodes[1];
    expect(node.data.code).toBe('c'.repeat(200));
  });

  it('an empty document gives the three-node placeholder', () => {
    const flow = markdownToFlow('  \n\n');
    expect(flow.nodes.map((n) => [n.type, n.data.label, n.position])).toEqual([
      ['header', '🚀 Your Document', { x: 300, y: 100 }],
      ['input', 'Start', { x: 300, y: 200 }],
      ['note', 'Add your content to the editor to generate a diagram!', { x: 300, y: 300 }],
    ]);
    expect(flow.edges).toEqual([expect.objectContaining({ source: flow.nodes[0].id, target: flow.nodes[1].id, type: 'smoothstep', animated: true })]);
  });

  it('a single block still gets an end node', () => {
    expect(markdownToFlow('hello').nodes.map((n) => n.id)).toEqual(['start-node', 'node-0', 'end-node']);
  });

  it('stops at the first 500 blocks with a notice', () => {
    const flow = markdownToFlow(Array.from({ length: 700 }, (_, i) => `paragraph ${i}`).join('\n'));
    expect(flow.nodes).toHaveLength(502);
    expect(flow.notice).toBe(BLOCK_CAP_NOTICE);
    expect(markdownToFlow('a\nb').notice).toBeUndefined();
  });

  it('editor JSON gives the same flow as its Markdown', () => {
    const json = {
      type: 'doc',
      content: [
        { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'Plan' }] },
        { type: 'paragraph', content: [{ type: 'text', text: 'The ' }, { type: 'text', text: 'database', marks: [{ type: 'bold' }] }, { type: 'text', text: ' layer' }] },
        { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'one' }] }] }, { type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'two' }] }] }] },
        { type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: true }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'done' }] }] }] },
        { type: 'codeBlock', attrs: { language: 'go' }, content: [{ type: 'text', text: 'fmt.Println()' }] },
        { type: 'blockquote', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'quoted' }] }] },
      ],
    };
    const markdown = '# Plan\nThe **database** layer\n- one\n- two\n\n- [x] done\n```go\nfmt.Println()\n```\n> quoted';
    const fromJson = blocksFromEditorJson(json);
    expect(fromJson).toEqual(blocksFromMarkdown(markdown.replace('**database**', 'database')));
    expect(editorJsonToFlow(json, { random: fixed })).toEqual(markdownToFlow(markdown.replace('**database**', 'database'), { random: fixed }));
  });
});
