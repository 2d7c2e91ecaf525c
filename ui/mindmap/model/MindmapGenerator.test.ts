import { describe, expect, it } from 'vitest';
import { MindmapGenerator } from './MindmapGenerator';
import type { MindmapStructure } from './types';

const gen = () => new MindmapGenerator();
const summary = (s: MindmapStructure) => ({
  nodes: s.nodes.map((n) => `${n.id}:${n.text}:${n.level}`),
  links: s.connections.map((c) => `${c.from}>${c.to}`),
});

describe('extractHeadings', () => {
  it.each([
    ['not text', 42 as unknown as string, []],
    ['empty', '', []],
    ['plain heading', '# A', ['1:A:1']],
    ['closing hashes stay', '## B ##', ['1:B ##:2']],
    ['seven hashes are no heading', '####### x', []],
    ['no space is no heading', '#tag', []],
    ['CRLF line ends', '# A\r\ntext\r\n## B\r\n', ['1:A:1', '3:B:2']],
    ['shell comment in a fence', '# A\n```sh\n# comment\n```\n## B', ['1:A:1', '5:B:2']],
    ['tilde fence, longer closer', '~~~\n# x\n~~~~\n# A', ['4:A:1']],
    ['backtick fence not closed by tildes', '```\n# x\n~~~\n# y\n```\n# A', ['6:A:1']],
    ['short closer does not close', '````\n# x\n```\n# y\n````\n# A', ['6:A:1']],
    ['unclosed fence runs to the end', '# A\n```\n# x', ['1:A:1']],
    ['closer with info string does not close', '```\n```js\n# x\n```\n# A', ['5:A:1']],
  ])('%s', (_name, input, expected) => {
    expect(gen().extractHeadings(input).map((h) => `${h.lineNumber}:${h.text}:${h.level}`)).toEqual(expected);
  });

  it('numbers ids from node_1 within one generator', () => {
    const g = gen();
    expect(g.extractHeadings('# A\n# B').map((h) => h.id)).toEqual(['node_1', 'node_2']);
    expect(g.extractHeadings('# C')[0].id).toBe('node_3');
  });
});

describe('createMindmapStructure', () => {
  it.each([
    ['two H1s get a synthetic root', '# A\n# B', ['node_3:Document:0', 'node_1:A:1', 'node_2:B:1'], ['node_3>node_1', 'node_3>node_2']],
    ['one H1 with H2s is its own root', '# A\n## B\n## C', ['node_1:A:1', 'node_2:B:2', 'node_3:C:2'], ['node_1>node_2', 'node_1>node_3']],
    ['skipped level hangs under the nearest shallower', '# A\n### C\n## B', ['node_1:A:1', 'node_2:C:3', 'node_3:B:2'], ['node_1>node_2', 'node_1>node_3']],
    ['deeper headings before the first top heading are further roots', '### X\n## A\n### Y', ['node_1:X:3', 'node_2:A:2', 'node_3:Y:3'], ['node_2>node_3']],
  ])('%s', (_name, md, nodes, links) => {
    const s = gen().generateFromHeadings(md);
    expect(summary(s)).toEqual({ nodes, links });
    expect(s.metadata.nodeCount).toBe(nodes.length);
    expect(s.metadata.sourceType).toBe('heading');
  });

  it('gives an empty structure without headings', () => {
    const s = gen().generateFromHeadings('just text\n```\n# code\n```');
    expect(s.nodes).toEqual([]);
    expect(s.metadata).toMatchObject({ sourceType: 'empty', nodeCount: 0 });
    expect(gen().toMermaidMindmap(s)).toBe('mindmap\n  root((No data))');
  });
});

describe('fromMermaid', () => {
  it.each([
    ['node then edge', 'flowchart TD\n  A[Start]\n  A --> B', ['A:Start:1', 'B:B:2'], ['A>B']],
    ['definitions inside an edge', 'graph TD\nA[x] --> B[y]', ['A:x:1', 'B:y:2'], ['A>B']],
    ['double parentheses lose both pairs', 'A((Hub))\nA --> B(Leaf)', ['A:Hub:1', 'B:Leaf:2'], ['A>B']],
    ['edge with a label', 'A -->|yes| B', ['A:A:1', 'B:B:2'], ['A>B']],
    ['text arrow and chain', 'A -- go --> B --> C', ['A:A:1', 'B:B:2', 'C:C:3'], ['A>B', 'B>C']],
    ['quoted label and fence', '```mermaid\nflowchart LR\nA["Say hi"] --> B\n```', ['A:Say hi:1', 'B:B:2'], ['A>B']],
    ['first text wins; later bare use keeps it', 'A[one]\nA[two]\nA --> B', ['A:one:1', 'B:B:2'], ['A>B']],
    ['text after a bare use still names', 'A --> B\nB[Named]', ['A:A:1', 'B:Named:2'], ['A>B']],
    ['comments, styles and clicks are skipped', '%% c\nA --> B\nstyle A fill:#f00\nclick A call x()\nclassDef k fill:#fff', ['A:A:1', 'B:B:2'], ['A>B']],
    ['a repeated edge is added once', 'A --> B\nA --> B', ['A:A:1', 'B:B:2'], ['A>B']],
    ['a cycle keeps level 1', 'A --> B\nB --> A', ['A:A:1', 'B:B:1'], ['A>B', 'B>A']],
  ])('%s', (_name, text, nodes, links) => {
    const s = gen().fromMermaid(text);
    expect(s.metadata.sourceType).toBe('mermaid');
    expect({ nodes: s.nodes.map((n) => `${n.id}:${n.text}:${n.level}`), links: s.connections.map((c) => `${c.from}>${c.to}`) }).toEqual({ nodes, links });
  });

  it('empty input gives an empty mermaid structure', () => {
    expect(gen().fromMermaid('  ')).toMatchObject({ nodes: [], connections: [], metadata: { sourceType: 'mermaid', nodeCount: 0 } });
  });
});

describe('Mermaid output', () => {
  it('escapes labels and ids as documented', () => {
    const g = gen();
    expect(g.escapeMermaidText('Plan (v2) [draft] | "x"')).toBe("Plan v2 draft 'x'");
    expect(g.sanitizeNodeId('1-a')).toBe('n1_a');
  });

  it('writes the three formats', () => {
    const s = gen().generateFromHeadings('# A\n## B\n### C');
    expect(gen().toMermaidFlowchart(s)).toBe('flowchart TD\n  node_1["A"]\n  node_2["B"]\n  node_3["C"]\n  node_1 --> node_2\n  node_2 --> node_3');
    expect(gen().toMermaidGraph(s)).toBe('graph TD\n  node_1(("A"))\n  node_2["B"]\n  node_3("C")\n  node_1 --> node_2\n  node_2 --> node_3');
    expect(gen().toMermaidMindmap(s)).toBe('mindmap\n  root(("A"))\n    B\n      C');
  });

  it('keeps ids apart that sanitize alike and avoids keywords', () => {
    const manual: MindmapStructure = {
      nodes: [
        { id: 'a-b', text: 'one', level: 1, type: 'concept' },
        { id: 'a_b', text: 'two', level: 2, type: 'concept' },
        { id: 'end', text: 'three', level: 2, type: 'concept' },
      ],
      connections: [
        { from: 'a-b', to: 'a_b', type: 'hierarchy' },
        { from: 'a-b', to: 'end', type: 'hierarchy' },
      ],
      metadata: { sourceType: 'mermaid', generatedAt: '', nodeCount: 3 },
    };
    expect(gen().toMermaidFlowchart(manual)).toBe('flowchart TD\n  a_b["one"]\n  a_b_2["two"]\n  end_id["three"]\n  a_b --> a_b_2\n  a_b --> end_id');
  });

  it('walks a cycle once in the mindmap and reports a rootless map', () => {
    const cyc: MindmapStructure = {
      nodes: ['r', 'a', 'b'].map((id) => ({ id, text: id.toUpperCase(), level: 1, type: 'concept' as const })),
      connections: [
        { from: 'r', to: 'a', type: 'hierarchy' },
        { from: 'a', to: 'b', type: 'hierarchy' },
        { from: 'b', to: 'a', type: 'hierarchy' },
      ],
      metadata: { sourceType: 'mermaid', generatedAt: '', nodeCount: 3 },
    };
    expect(gen().toMermaidMindmap(cyc)).toBe('mindmap\n  root(("R"))\n    A\n      B');
    const rootless = { ...cyc, connections: [...cyc.connections, { from: 'a', to: 'r', type: 'hierarchy' as const }] };
    expect(gen().toMermaidMindmap(rootless)).toBe('mindmap\n  root((No root))');
  });

  it('rejects an unknown format', () => {
    expect(() => gen().exportMindmap(gen().generateFromHeadings('# A'), 'sequence')).toThrow('Unsupported export format: sequence');
  });
});
