// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  bionicSplit,
  collectHeadings,
  focusBand,
  formatElapsed,
  formatReadingTime,
  formatWords,
  headingIndent,
  readingMinutes,
  scrollProgress,
  speechSegments,
  wordCount,
  wrapWords,
} from './readerText';

function html(markup: string): HTMLElement {
  const div = document.createElement('div');
  div.innerHTML = markup;
  return div;
}

describe('reading time', () => {
  it.each([
    [0, '< 1 min'],
    [100, '< 1 min'],
    [238, '< 1 min'],
    [239, '2 min'],
    [500, '3 min'],
    [2380, '10 min'],
  ])('%i words read in %s', (words, shown) => {
    expect(formatReadingTime(readingMinutes(words))).toBe(shown);
  });

  it('counts words split on any white space', () => {
    expect(wordCount('  one\ttwo\n\nthree  ')).toBe(3);
    expect(wordCount('')).toBe(0);
  });

  it('shows thousands separators and elapsed time', () => {
    expect(formatWords(12345)).toBe('12,345');
    expect(formatElapsed(42_900)).toBe('42s');
    expect(formatElapsed(65_000)).toBe('1m 05s');
    expect(formatElapsed(3_600_000)).toBe('60m 00s');
  });
});

describe('bionic fixation', () => {
  it.each([
    ['reading', 3, 'rea', 'ding'],
    ['a', 5, 'a', ''],
    ['I', 1, 'I', ''],
    ['to', 1, 't', 'o'],
    ['extraordinary', 5, 'extraordina', 'ry'],
    ['😀', 3, '😀', ''],
    ['😀😀😀😀', 3, '😀😀', '😀😀'],
    ['café', 3, 'ca', 'fé'],
  ])('%s at fixation %i bolds %j', (word, fixation, head, rest) => {
    expect(bionicSplit(word, fixation)).toEqual([head, rest]);
  });
});

describe('word wrapping', () => {
  it('wraps words outside code in numbered spans and keeps the white space between them', () => {
    const root = html('<p>Hello  <em>brave</em> world</p><pre><code>not words</code></pre><p>in <code>code</code> end</p>');
    const count = wrapWords(root, { bionic: false, fixation: 3 });
    expect(count).toBe(5);
    expect(root.textContent).toBe('Hello  brave worldnot wordsin code end');
    const spans = Array.from(root.querySelectorAll('span.rw'));
    expect(spans.map((s) => [s.getAttribute('data-wi'), s.textContent])).toEqual([
      ['0', 'Hello'],
      ['1', 'brave'],
      ['2', 'world'],
      ['3', 'in'],
      ['4', 'end'],
    ]);
    expect(root.querySelector('pre span')).toBeNull();
  });

  it('adds fixations outside code, kbd, samp and var only, and never turns text into markup', () => {
    const root = html('<p>reading <kbd>Ctrl</kbd> &lt;img src=x onerror=alert(1)&gt;</p>');
    wrapWords(root, { bionic: true, fixation: 3 });
    const fixes = Array.from(root.querySelectorAll('strong.bionic-fix')).map((s) => s.textContent);
    expect(fixes).toEqual(['rea', '<i', 'sr', 'onerror=a']);
    expect(root.querySelector('kbd strong')).toBeNull();
    expect(root.querySelector('kbd span.rw')?.textContent).toBe('Ctrl');
    expect(root.querySelector('img')).toBeNull();
  });
});

describe('headings, segments and progress', () => {
  it('gives headings without id a reader id and keeps existing ones', () => {
    const root = html('<h1>Top</h1><p>x</p><h2 id="own">Own</h2><h4>Deep</h4>');
    expect(collectHeadings(root)).toEqual([
      { id: 'reader-heading-0', level: 1, text: 'Top' },
      { id: 'own', level: 2, text: 'Own' },
      { id: 'reader-heading-2', level: 4, text: 'Deep' },
    ]);
    expect([1, 2, 3, 6].map(headingIndent)).toEqual([8, 20, 32, 32]);
  });

  it('reads paragraphs, headings, items, quotes and cells once each, never code', () => {
    const root = html(
      '<h2>Title</h2><p>First  paragraph.</p><p> </p><ul><li>Item <p>inner</p></li></ul><blockquote><p>Quoted</p></blockquote><pre><code>skip me</code></pre><table><tr><th>H</th><td>Cell</td></tr></table>',
    );
    expect(speechSegments(root).map((s) => s.text)).toEqual(['Title', 'First paragraph.', 'Item inner', 'Quoted', 'H', 'Cell']);
  });

  it.each([
    [0, 1000, 500, 0],
    [250, 1000, 500, 50],
    [500, 1000, 500, 100],
    [0, 400, 500, 100],
  ])('scrollTop %i of height %i in %i is %i %%', (top, height, client, percent) => {
    expect(scrollProgress(top, height, client)).toBe(percent);
  });

  it('sizes the focus band from lines, size and line height', () => {
    expect(focusBand(3, 18, 1.8)).toBe('calc(50vh - 48.6px)');
    expect(focusBand(1, 20, 1.5)).toBe('calc(50vh - 15px)');
  });
});
