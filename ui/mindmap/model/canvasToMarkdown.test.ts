import { describe, expect, it } from 'vitest';
import { canvasToMarkdown } from './canvasToMarkdown';
import { link, mind } from './testing';

describe('canvasToMarkdown', () => {
  it.each([
    ['a tree with a description', [mind('a', 'A', { description: 'About A' }), mind('b', 'B'), mind('c', 'C')], [link('a', 'b'), link('b', 'c')], '# A\n\nAbout A\n\n## B\n\n### C'],
    ['two trees are separated by a rule', [mind('a', 'A'), mind('b', 'B')], [], '# A\n\n---\n\n# B'],
    ['a shared child is written once', [mind('a', 'A'), mind('b', 'B'), mind('c', 'C')], [link('a', 'b'), link('a', 'c'), link('b', 'c')], '# A\n\n## B\n\n### C'],
    ['a cycle below a root ends where it repeats', [mind('r', 'R'), mind('a', 'A'), mind('b', 'B')], [link('r', 'a'), link('a', 'b'), link('b', 'a')], '# R\n\n## A\n\n### B'],
    ['a pure cycle is not dropped', [mind('a', 'A'), mind('b', 'B')], [link('a', 'b'), link('b', 'a')], '# A\n\n## B'],
    [
      'a cycle beside a tree becomes a further section',
      [mind('r', 'R'), mind('x', 'X'), mind('y', 'Y')],
      [link('x', 'y'), link('y', 'x')],
      '# R\n\n---\n\n# X\n\n## Y',
    ],
    ['depth stops at six hashes', ['1', '2', '3', '4', '5', '6', '7'].map((i) => mind(i, `L${i}`)), ['1', '2', '3', '4', '5', '6'].map((i) => link(i, String(Number(i) + 1))), '# L1\n\n## L2\n\n### L3\n\n#### L4\n\n##### L5\n\n###### L6\n\n###### L7'],
    ['labels become one line; dangling edges are ignored', [mind('a', 'two\nlines')], [link('a', 'ghost')], '# two lines'],
  ])('%s', (_name, nodes, edges, expected) => {
    expect(canvasToMarkdown(nodes, edges)).toBe(expected);
  });

  it('handles a long chain without recursion', () => {
    const n = 20_000;
    const nodes = Array.from({ length: n }, (_, i) => mind(String(i), `N${i}`));
    const edges = Array.from({ length: n - 1 }, (_, i) => link(String(i), String(i + 1)));
    const md = canvasToMarkdown(nodes, edges);
    expect(md.split('\n').filter((l) => l.startsWith('#'))).toHaveLength(n);
  });
});
