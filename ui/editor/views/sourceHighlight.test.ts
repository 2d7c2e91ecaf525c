import { beforeAll, describe, expect, it } from 'vitest';
import { loadGrammars, lowlight } from '../blocks/code/highlighter';
import { highlightMarkdown, highlightWindow, lineLabel, renderSourceLayer, roleOf, splitHtmlLines } from './sourceHighlight';
import { sourceTheme, themeVariables } from './sourceThemes';

beforeAll(() => loadGrammars());

describe('highlighting the source', () => {
  it.each([
    ['# Title', 'md-heading'],
    ['**strong**', 'md-bold'],
    ['*soft*', 'md-italic'],
    ['[site](https://example.org)', 'md-link'],
    ['`code`', 'md-code'],
    ['> said', 'md-quote'],
    ['- item', 'md-list'],
  ])('%j carries %s', (text, role) => {
    expect(highlightMarkdown(text, lowlight)).toContain(`class="${role}"`);
  });

  it('takes the first class found in the role map', () => {
    expect(roleOf(['hljs-unknown', 'hljs-strong', 'hljs-section'])).toBe('bold');
    expect(roleOf(['hljs-unknown'])).toBeNull();
  });

  it('escapes markup in the text, and falls back to escaped text without a highlighter', () => {
    const hostile = 'Text <script>alert(1)</script> & "quotes"';
    for (const html of [highlightMarkdown(hostile, lowlight), highlightMarkdown(hostile, null)]) {
      expect(html).not.toMatch(/<(?!\/?span)/);
      const text = html.replace(/<\/?span[^>]*>/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
      expect(text).toBe(hostile);
    }
    const failing = { registered: () => true, highlight: () => { throw new Error('grammar'); } } as unknown as typeof lowlight;
    expect(highlightMarkdown('<b>', failing)).toBe('&lt;b&gt;');
  });

  it('splits highlighted HTML into lines, reopening spans that cross a line end', () => {
    expect(splitHtmlLines('<span class="md-code">a\nb</span>\nc')).toEqual(['<span class="md-code">a</span>', '<span class="md-code">b</span>', 'c']);
  });

  it('renders only a window of lines, with plain text kept around it', () => {
    const text = Array.from({ length: 10 }, (_, i) => `line ${i}`).join('\n');
    const layer = renderSourceLayer(text, { startLine: 3, endLine: 5 }, lowlight, { caretLine: 4, style: 'absolute' });
    expect(layer.before).toBe('line 0\nline 1\nline 2');
    expect(layer.after).toBe('line 5\nline 6\nline 7\nline 8\nline 9');
    expect(layer.html.match(/class="md-line"/g)).toHaveLength(2);
    expect(layer.html).toContain('<span class="md-ln md-ln-active" aria-hidden="true">5</span>');
  });

  it('starts the window at an open fence so code is never highlighted from its middle', () => {
    const lines = ['# a', '```js', 'x', 'y', 'z', '```', 'after'];
    expect(highlightWindow(lines, 4, 0)).toEqual({ startLine: 1, endLine: 5 });
    expect(highlightWindow(lines, 6, 0)).toEqual({ startLine: 6, endLine: 7 });
  });
});

describe('line numbers', () => {
  it.each([
    // line, caret line, style, label
    [0, 3, 'absolute', 1],
    [3, 3, 'absolute', 4],
    [3, 3, 'relative', 4],
    [2, 3, 'relative', 1],
    [4, 3, 'relative', 1],
    [0, 3, 'relative', 3],
  ] as const)('line %d with caret on %d (%s) shows %d', (line, caret, style, label) => {
    expect(lineLabel(line, caret, style)).toBe(label);
  });
});

describe('themes', () => {
  it('falls back to the default theme and exposes every role as a variable', () => {
    expect(sourceTheme('nope').id).toBe('default');
    const vars = themeVariables(sourceTheme('monokai'));
    expect(vars['--md-bg']).toBe('#272822');
    expect(vars['--md-heading']).toBe('#a6e22e');
    expect(vars['--md-hr']).toBe('#49483e');
  });
});
