// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { markdownToHtml } from './markdownToHtml';
import { DOCUMENT_LIMITS, htmlNestingDepth } from './rules/limits';
import { boundHtml } from './htmlLimits';
import { htmlToMarkdown } from './htmlToMarkdown';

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

describe('the HTML reader bounds', () => {
  it('folds elements nested past the bound into text', () => {
    // A few hundred levels here: the test DOM's own serialiser recurses (the browser suites open thousands).
    const html = `<p>start</p>${'<div><b>'.repeat(300)}core${'</b></div>'.repeat(300)}<p>end</p>`;
    const bounded = boundHtml(html);
    expect(htmlNestingDepth(bounded).max).toBeLessThanOrEqual(DOCUMENT_LIMITS.htmlDepth);
    expect(textOf(bounded)).toBe('startcoreend');
  });

  it('turns an oversized table into tab-separated text', () => {
    const cells = Array.from({ length: 200 }, (_, c) => `<td>c${c}</td>`).join('');
    const bounded = boundHtml(`<table><tr>${cells}</tr></table>`);
    expect(bounded).not.toContain('<table');
    expect(textOf(bounded)).toBe(Array.from({ length: 200 }, (_, c) => `c${c}`).join('\t'));
  });

  it('leaves ordinary HTML as it is', () => {
    const html = '<table><tr><td>a</td></tr></table><div><p>x</p></div>';
    expect(boundHtml(html)).toBe(html);
  });

  it('imports deeply nested HTML without losing its text', () => {
    const markdown = htmlToMarkdown(`${'<blockquote>'.repeat(400)}words${'</blockquote>'.repeat(400)}`);
    // Converted, not the failure fallback (which hands the HTML back).
    expect(markdown).not.toContain('<blockquote');
    expect(markdown).toContain('words');
  });
});
