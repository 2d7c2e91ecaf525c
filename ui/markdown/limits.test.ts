// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { markdownToHtml } from './markdownToHtml';
import { DOCUMENT_LIMITS, htmlNestingDepth } from './rules/limits';

function table(columns: number, rows: number): string {
  const row = (cell: (c: number) => string) => `|${Array.from({ length: columns }, (_, c) => cell(c)).join('|')}|`;
  return [row((c) => `h${c}`), row(() => '-'), ...Array.from({ length: rows }, (_, r) => row((c) => `r${r}c${c}`))].join('\n');
}

function textOf(html: string): string {
  const box = document.createElement('div');
  box.innerHTML = html;
  return box.textContent ?? '';
}

const count = (text: string, word: string) => text.split(word).length - 1;

describe('documents beyond the bounds open with nothing lost', () => {
  it.each([
    ['as many columns as allowed', DOCUMENT_LIMITS.tableColumns, 2, true],
    ['one column too many', DOCUMENT_LIMITS.tableColumns + 1, 2, false],
    ['10,000 columns', 10000, 1, false],
    ['a few hundred rows', 3, 300, true],
    ['one row too many', 3, DOCUMENT_LIMITS.tableRows + 1, false],
  ])('a table with %s', (_name, columns, rows, drawn) => {
    const markdown = `Before\n\n${table(columns, rows)}\n\nAfter`;
    const html = markdownToHtml(markdown);
    expect(html.includes('<table')).toBe(drawn);
    if (!drawn) {
      // The table's Markdown, whole, in a code block between the paragraphs around it.
      const code = new DOMParser().parseFromString(html, 'text/html').querySelector('pre code')?.textContent ?? '';
      expect(code.trimEnd()).toBe(table(columns, rows));
    }
    expect(textOf(html)).toMatch(/^Before[\s\S]*After\s*$/);
  });

  it.each([
    ['quotations', (n: number) => `${'>'.repeat(n)} deep words`, 'deep words', 1],
    ['list levels', (n: number) => Array.from({ length: n }, (_, i) => `${'  '.repeat(i)}- item${i}.`).join('\n'), 'item', 1500],
    ['list levels then a paragraph', (n: number) => `${Array.from({ length: n }, (_, i) => `${'  '.repeat(i)}- item${i}.`).join('\n')}\n\nAfter the list`, 'After the list', 1],
  ])('%s nested past the parser bound keep their text', (_name, make, word, expected) => {
    const html = markdownToHtml(make(1500));
    expect(count(textOf(html), word)).toBe(expected);
  });

  it('raw HTML nested past the bound is shown as its source', () => {
    const deep = `${'<details><summary>s</summary>\n'.repeat(2000)}inner\n${'</details>\n'.repeat(2000)}`;
    const html = markdownToHtml(`Intro\n\n${deep}\nOutro`);
    expect(html).not.toContain('<details');
    expect(count(textOf(html), '<details>')).toBe(2000);
    expect(textOf(html)).toContain('Outro');
    const shallow = '<details><summary>s</summary>\n\ninner\n\n</details>';
    expect(markdownToHtml(shallow)).toContain('<details>');
  });

  it('inline HTML nested past the bound stays text', () => {
    const html = markdownToHtml(`a ${'<span>'.repeat(5000)}x${'</span>'.repeat(5000)} b`);
    expect(htmlNestingDepth(html).max).toBeLessThanOrEqual(DOCUMENT_LIMITS.htmlDepth + 2);
    expect(textOf(html)).toContain('x');
  });

  it('measures nesting without counting void elements or omitted end tags', () => {
    expect(htmlNestingDepth('<div><div><br><img src=x><p>a<p>b</div></div>').max).toBe(2);
    expect(htmlNestingDepth('<div title="<div>"><span/></div>').max).toBe(1);
  });
});
