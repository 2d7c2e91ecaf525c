import { describe, expect, it } from 'vitest';
import { Transformer } from 'markmap-lib/no-plugins';
import type { IPureNode } from 'markmap-common';
import { entriesOfHeadingLines, escapeOutlineText, headingsOutline, NO_HEADINGS_LINES } from './outlineText';

function contents(node: IPureNode): string[] {
  const out: string[] = [];
  const stack = [node];
  while (stack.length) {
    const n = stack.pop() as IPureNode;
    out.push(n.content);
    stack.push(...n.children);
  }
  return out;
}

describe('headingsOutline', () => {
  it.each([
    ['title and headings', 'Plan', [{ level: 1, text: 'A' }, { level: 2, text: 'B' }], '# Plan\n# A\n## B'],
    ['blank headings are skipped', undefined, [{ level: 2, text: '  ' }, { level: 3, text: 'C' }], `### C\n${NO_HEADINGS_LINES.join('\n')}`],
    ['no title, two headings', '', [{ level: 1, text: 'A' }, { level: 1, text: 'B' }], '# A\n# B'],
    ['only a title', 'Notes', [], `# Notes\n${NO_HEADINGS_LINES.join('\n')}`],
    ['nothing', undefined, [], NO_HEADINGS_LINES.join('\n')],
    ['levels outside 1-6 are clamped', 'T', [{ level: 9, text: 'deep' }, { level: 0, text: 'top' }], '# T\n###### deep\n# top'],
  ])('%s', (_name, title, headings, expected) => {
    expect(headingsOutline(title, headings)).toBe(expected);
  });

  it('reads heading lines back', () => {
    expect(entriesOfHeadingLines(['## Two words', 'not a heading', '###### Six', '####### seven'])).toEqual([
      { level: 2, text: 'Two words' },
      { level: 6, text: 'Six' },
    ]);
  });
});

describe('hostile heading text stays text in the renderer', () => {
  const transformer = new Transformer([]);
  it.each([
    '<img src=x onerror="alert(1)">',
    '<script>alert(1)</script>',
    '![x](https://example.com/a.png)',
    '[click](javascript:alert(1))',
    '**bold** and `code` & &amp; entity',
    'a\\b <b>c</b>',
  ])('%s', (text) => {
    const outline = headingsOutline('Doc', [{ level: 2, text }]);
    const all = contents(transformer.transform(outline).root);
    // No element is produced: the heading's text comes out character for character, HTML-escaped.
    const shown = all.find((c) => c !== 'Doc' && c !== '' && c !== undefined) as string;
    expect(shown).not.toMatch(/<[a-z]/i);
    const decoded = shown.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
    expect(decoded).toBe(text);
  });

  it('escapes every ASCII punctuation character', () => {
    expect(escapeOutlineText('a<b>[c](d)')).toBe('a\\<b\\>\\[c\\]\\(d\\)');
    expect(escapeOutlineText('line\nbreak')).toBe('line break');
  });
});
