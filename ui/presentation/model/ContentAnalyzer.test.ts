import { describe, expect, it } from 'vitest';
import { ContentAnalyzer, diagramKind, firstSentence } from './ContentAnalyzer';

const { analyzeEditorContent, analyzeMindmapStructure } = ContentAnalyzer;

const DOC = [
  '# Launch Plan', //                        0
  'We ship the new editor in March. Then we rest.', // 1
  '', //                                     2
  '## Risks', //                             3
  '- Late reviews', //                       4
  '- Missing fonts', //                      5
  '', //                                     6
  '```mermaid', //                           7
  'graph TD', //                             8
  '  A --> B', //                            9
  '```', //                                  10
  '', //                                     11
  '## Budget', //                            12
  '| Item | Cost |', //                      13
  '|------|-----:|', //                      14
  '| Fonts | 10 |', //                       15
  '', //                                     16
  '```js', //                                17
  '# not a heading', //                      18
  'const x = 1 | 2;', //                     19
  '```', //                                  20
  '![chart](https://img.example/c.png) see [docs](https://docs.example) now', // 21
].join('\n');

describe('ContentAnalyzer.analyzeEditorContent', () => {
  const a = analyzeEditorContent(DOC);

  it('finds headings outside code, with their levels and lines', () => {
    expect(a.headings).toEqual([
      { level: 1, text: 'Launch Plan', line: 0 },
      { level: 2, text: 'Risks', line: 3 },
      { level: 2, text: 'Budget', line: 12 },
    ]);
  });

  it('cuts sections at the next heading and trims them', () => {
    expect(a.sections.map((s) => [s.heading.text, s.content])).toEqual([
      ['Launch Plan', 'We ship the new editor in March. Then we rest.'],
      ['Risks', '- Late reviews\n- Missing fonts\n\n```mermaid\ngraph TD\n  A --> B\n```'],
      ['Budget', '| Item | Cost |\n|------|-----:|\n| Fonts | 10 |\n\n```js\n# not a heading\nconst x = 1 | 2;\n```\n![chart](https://img.example/c.png) see [docs](https://docs.example) now'],
    ]);
  });

  it('takes Mermaid fences as diagrams and other fences as code', () => {
    expect(a.diagrams).toEqual([{ type: 'flowchart', code: 'graph TD\n  A --> B', line: 7 }]);
    expect(a.codeBlocks).toEqual([{ language: 'js', code: '# not a heading\nconst x = 1 | 2;', line: 17 }]);
  });

  it('groups list lines and table lines (separator rows dropped, code ignored)', () => {
    expect(a.lists).toEqual([['- Late reviews', '- Missing fonts']]);
    expect(a.tables).toEqual([['| Item | Cost |', '| Fonts | 10 |']]);
  });

  it('lists image addresses', () => {
    expect(a.images).toEqual(['https://img.example/c.png']);
  });

  it('key points: first sentences longer than 20 characters', () => {
    expect(a.keyPoints).toEqual(['We ship the new editor in March.', '- Late reviews - Missing fonts ```mermaid graph TD A --> B ```', expect.stringMatching(/^\| Item \| Cost \|/)]);
  });

  it('counts words without code, images, links and marks', () => {
    // Launch Plan / We ship the new editor in March. Then we rest. / Risks / - Late reviews / - Missing fonts /
    // Budget / | Item | Cost | / |------|-----:| / | Fonts | 10 | / see now
    const words = 'Launch Plan We ship the new editor in March. Then we rest. Risks - Late reviews - Missing fonts Budget | Item | Cost | |------|-----:| | Fonts | 10 | see now';
    expect(a.wordCount).toBe(words.split(' ').length);
    expect(a.estimatedReadTime).toBe(1);
  });

  it('a code block without a language is text; an unclosed fence runs to the end', () => {
    const b = analyzeEditorContent('```\nplain\n```\n\n```mermaid\npie\n  "a": 1');
    expect(b.codeBlocks).toEqual([{ language: 'text', code: 'plain', line: 0 }]);
    expect(b.diagrams).toEqual([{ type: 'pie', code: 'pie\n  "a": 1', line: 4 }]);
  });

  it('at most ten key points; read time rounds up', () => {
    const many = Array.from({ length: 14 }, (_, i) => `## Part ${i}\nThis section explains item number ${i} well. More.`).join('\n');
    const b = analyzeEditorContent(many);
    expect(b.keyPoints).toHaveLength(10);
    expect(b.keyPoints[0]).toBe('This section explains item number 0 well.');
    expect(analyzeEditorContent('word '.repeat(201)).estimatedReadTime).toBe(2);
    expect(analyzeEditorContent('').wordCount).toBe(0);
  });
});

describe('diagram kinds and sentences', () => {
  it.each([
    ['graph LR\nA-->B', 'flowchart'],
    ['flowchart TD', 'flowchart'],
    ['mindmap\n  root', 'mindmap'],
    ['timeline', 'timeline'],
    ['gantt', 'gantt'],
    ['sequenceDiagram', 'sequence'],
    ['classDiagram', 'class'],
    ['stateDiagram-v2', 'state'],
    ['erDiagram', 'er'],
    ['pie title Pets', 'pie'],
    ['journey', 'unknown'],
    ['', 'unknown'],
  ])('%j is %s', (code, kind) => {
    expect(diagramKind(code)).toBe(kind);
  });

  it.each([
    ['One. Two.', 'One.'],
    ['Is it? Yes', 'Is it?'],
    ['Version 1.5 is out! Really', 'Version 1.5 is out!'],
    ['No end mark here', 'No end mark here'],
    ['Ends at the end.', 'Ends at the end.'],
  ])('first sentence of %j is %j', (text, sentence) => {
    expect(firstSentence(text)).toBe(sentence);
  });
});

const node = (id: string, data: Record<string, unknown> = {}) => ({ id, data: { label: id.toUpperCase(), ...data } });
const edge = (source: string, target: string) => ({ source, target });

describe('ContentAnalyzer.analyzeMindmapStructure', () => {
  it('an empty map', () => {
    expect(analyzeMindmapStructure([], [])).toMatchObject({ rootNode: null, tree: null, totalNodes: 0, tasks: [], insights: 'Empty mindmap' });
  });

  it('roots at the first node nobody points to and builds the tree with levels', () => {
    const a = analyzeMindmapStructure([node('b'), node('r'), node('c', { label: '' })], [edge('r', 'b'), edge('b', 'c')]);
    expect(a.rootNode).toEqual({ id: 'r', label: 'R' });
    expect(a.tree).toMatchObject({ id: 'r', level: 0, children: [{ id: 'b', level: 1, children: [{ id: 'c', label: 'Untitled', level: 2 }] }] });
    expect(a.depth).toBe(3);
    expect(a.branches.map((b) => b.id)).toEqual(['b']);
    expect(a.insights).toBe('1 main branches');
  });

  it('a map that is one cycle roots at its first node and ends', () => {
    const a = analyzeMindmapStructure([node('a'), node('b'), node('c')], [edge('a', 'b'), edge('b', 'c'), edge('c', 'a')]);
    expect(a.rootNode?.id).toBe('a');
    expect(a.depth).toBe(3);
  });

  it('a ladder of shared children stays as large as the map', () => {
    // Every rung points to both nodes of the next rung: paths double per rung.
    const nodes = [node('root')];
    const edges = [edge('root', 'l0'), edge('root', 'r0')];
    for (let i = 0; i < 30; i++) {
      nodes.push(node(`l${i}`), node(`r${i}`));
      if (i < 29) for (const from of [`l${i}`, `r${i}`]) edges.push(edge(from, `l${i + 1}`), edge(from, `r${i + 1}`));
    }
    const a = analyzeMindmapStructure(nodes, edges);
    let size = 0;
    const walk = (n: { children: unknown[] }) => {
      size++;
      (n.children as { children: unknown[] }[]).forEach(walk);
    };
    walk(a.tree!);
    expect(size).toBe(61);
    expect(a.totalNodes).toBe(61);
    expect(a.depth).toBe(31);
  });

  it('tasks, timeline and insights', () => {
    const a = analyzeMindmapStructure(
      [
        node('root', { startDate: '2026-01-01' }),
        node('a', { status: 'done', endDate: '2026-01-31', progress: 100 }),
        node('b', { status: 'In Progress' }),
        node('c', { status: 'blocked' }),
        node('d', { assignee: 'Ana' }),
        node('e', { startDate: 'not a date' }),
      ],
      ['a', 'b', 'c', 'd', 'e'].map((id) => edge('root', id)),
    );
    expect(a.tasks.map((t) => [t.id, t.status, t.progress])).toEqual([
      ['a', 'done', 100],
      ['b', 'in-progress', 0],
      ['c', 'blocked', 0],
      ['d', 'todo', 0],
    ]);
    expect(a.timeline).toEqual({ start: '2026-01-01T00:00:00.000Z', end: '2026-01-31T00:00:00.000Z', days: 30 });
    expect(a.insights).toBe('25% tasks complete (1/4) • 1 tasks in progress • ⚠️ 1 tasks blocked • Timeline: 30 days • 5 main branches');
  });

  it('ignores edges to nodes that do not exist and nodes without ids', () => {
    const a = analyzeMindmapStructure([node('a'), { data: {} } as never, node('b')], [edge('a', 'ghost'), edge('a', 'b')]);
    expect(a.totalNodes).toBe(2);
    expect(a.tree?.children.map((c) => c.id)).toEqual(['b']);
  });
});
