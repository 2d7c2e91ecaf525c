// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { setRemoteImagesAllowed } from '../../markdown/sanitize';
import { isWellFormedPicture, prepareReaderContent } from './content';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
const options = { bionic: false, fixation: 3 };

describe('reader content', () => {
  afterEach(() => setRemoteImagesAllowed(true));

  it('keeps nothing that can run, and shows an escaped <script> as words', () => {
    const html = [
      '<p onclick="window.__pwned()">click</p>',
      '<script>window.__pwned()</script>',
      '<img src="x" onerror="window.__pwned()">',
      '<a href="javascript:window.__pwned()">link</a>',
      '<iframe srcdoc="<script>window.__pwned()</script>"></iframe>',
      markdownToHtml('Text with `<script>` and &lt;script&gt;alert(1)&lt;/script&gt;'),
    ].join('');
    const { root } = prepareReaderContent(html, options);
    expect(root.querySelector('script, iframe')).toBeNull();
    expect(root.innerHTML).not.toMatch(/onclick|onerror|javascript:|srcdoc/i);
    expect(root.querySelector('a')?.hasAttribute('href')).toBe(false);
    expect(root.textContent).toContain('<script>alert(1)</script>');
    expect(root.querySelector('code')?.textContent).toBe('<script>');
  });

  it('resolves asset references on the parsed images, taking only well-formed pictures', () => {
    const stored: Record<string, string> = {
      'good-1': PNG,
      'svg-1': 'data:image/svg+xml,<svg onload="window.__pwned()"/>',
      'html-1': 'data:text/html;base64,PHNjcmlwdD4=',
      'break-1': `${PNG}" onerror="window.__pwned()`,
    };
    const html = ['good-1', 'svg-1', 'html-1', 'break-1', 'missing-1'].map((k) => `<img alt="${k}" src="kavrinel://img/${k}">`).join('');
    const { root } = prepareReaderContent(html, { ...options, asset: (key) => stored[key] });
    const sources = Array.from(root.querySelectorAll('img')).map((img) => [img.alt, img.getAttribute('src')]);
    expect(sources).toEqual([
      ['good-1', PNG],
      ['svg-1', 'kavrinel://img/svg-1'],
      ['html-1', 'kavrinel://img/html-1'],
      ['break-1', 'kavrinel://img/break-1'],
      ['missing-1', 'kavrinel://img/missing-1'],
    ]);
    expect(root.innerHTML).not.toContain('onerror');
  });

  it.each([
    [PNG, true],
    ['data:image/jpeg;base64,/9j/4AAQ', true],
    ['data:image/png;base64,abc def', false],
    ['data:image/png,raw', false],
    ['https://example.com/a.png', false],
    [42, false],
  ])('%j is a well-formed stored picture: %s', (value, ok) => {
    expect(isWellFormedPicture(value)).toBe(ok);
  });

  it('leaves remote images unloaded while the user does not allow them', () => {
    const html = '<img src="https://pictures.example/a.png" alt="remote">';
    expect(prepareReaderContent(html, options).root.querySelector('img')?.getAttribute('src')).toBe('https://pictures.example/a.png');
    setRemoteImagesAllowed(false);
    const img = prepareReaderContent(html, options).root.querySelector('img');
    expect(img?.hasAttribute('src')).toBe(false);
    expect(img?.classList.contains('remote-image-blocked')).toBe(true);
  });

  it('wraps words, counts them and collects headings with bionic fixations when asked', () => {
    const prepared = prepareReaderContent(markdownToHtml('# Reading guide\n\nSome reading here.\n\n```\ncode words\n```'), { bionic: true, fixation: 3 });
    expect(prepared.wordCount).toBe(5);
    expect(prepared.headings).toEqual([{ id: 'reader-heading-0', level: 1, text: 'Reading guide' }]);
    expect(prepared.root.querySelector('h1 strong.bionic-fix')?.textContent).toBe('Rea');
    expect(prepared.root.querySelector('pre')?.textContent?.trim()).toBe('code words');
    expect(prepared.root.querySelector('pre .rw')).toBeNull();
  });

  it('leaves diagram, formula and chart blocks for their renderers', () => {
    const { root } = prepareReaderContent(markdownToHtml('```mermaid\ngraph TD\nA-->B\n```'), options);
    expect(root.querySelector('div[data-type="mermaid"]')?.getAttribute('data-code')).toBe('graph TD\nA-->B');
  });
});
