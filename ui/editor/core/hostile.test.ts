// @vitest-environment jsdom
import { afterAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { markdownToHtml } from '../../markdown';
import { createDocumentEditor } from './createEditor';
import { KATEX_OPTIONS } from './mathView';
import { MERMAID_BASE_CONFIG } from './mermaidView';

const editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
afterAll(() => editor.destroy());

const PAYLOADS: [string, string][] = [
  ['event handler in raw HTML', '<img src="x" onerror="window.__pwned()">\n\n<p onclick="window.__pwned()">hi</p>'],
  ['javascript: link', '[click](javascript:window.__pwned())'],
  ['javascript: link in raw HTML', '<a href=" JaVaScRiPt:window.__pwned()">x</a>'],
  ['data: link', '[x](data:text/html,<script>window.__pwned()</script>)'],
  ['app scheme link', '[x](app://localhost/index.html)'],
  ['youtube id breaking out', '<div data-youtube-video data-video-id="x&quot; onload=&quot;window.__pwned()"></div>'],
  ['vimeo id breaking out', '<div data-vimeo-video data-video-id="1234567890?x=1#&quot;><script>"></div>'],
  ['gist id breaking out', '<div data-gist-embed data-gist-id="a/b.js&quot;></iframe><script>window.__pwned()</script>"></div>'],
  ['pdf javascript source', '[pdf:javascript:window.__pwned()]'],
  ['chart title with markup', '<div data-type="chart-block" data-config="{&quot;title&quot;:&quot;<img src=x onerror=window.__pwned()>&quot;}"></div>'],
  ['mermaid label with HTML', '```mermaid\nflowchart TD\n  A["<img src=x onerror=window.__pwned()>"] --> B\n  click A call __pwned()\n```'],
];

/** Every element the editor renders: no handler attribute, no script, no frame or link outside the allowed targets. */
function inspect(root: HTMLElement): string[] {
  const problems: string[] = [];
  root.querySelectorAll('*').forEach((el) => {
    if (el.tagName === 'SCRIPT') problems.push('script element');
    for (const attr of Array.from(el.attributes)) {
      if (/^on/i.test(attr.name)) problems.push(`${el.tagName} ${attr.name}`);
      if (['href', 'src'].includes(attr.name) && /^\s*(javascript|data|vbscript|app|file):/i.test(Array.from(attr.value).filter((ch) => ch.charCodeAt(0) > 0x20).join(''))) {
        problems.push(`${el.tagName} ${attr.name}=${attr.value}`);
      }
    }
    if (el.tagName === 'IFRAME' && !/^https:\/\/(www\.youtube\.com\/embed\/|player\.vimeo\.com\/video\/|docs\.google\.com\/viewer\?|gist\.github\.com\/)/.test(el.getAttribute('src') ?? '')) {
      problems.push(`frame ${el.getAttribute('src')}`);
    }
    if (el.tagName === 'IFRAME' && /["<> ]/.test(decodeURIComponent(el.getAttribute('src') ?? '').replace(/^https:\/\/docs\.google\.com\/viewer\?.*$/, ''))) {
      problems.push(`frame address broken out: ${el.getAttribute('src')}`);
    }
  });
  return problems;
}

describe('hostile documents through the editor', () => {
  it.each(PAYLOADS)('%s stays inert', (_name, markdown) => {
    editor.commands.setContent(markdownToHtml(markdown), { emitUpdate: false });
    expect(inspect(editor.view.dom)).toEqual([]);
    const exported = document.createElement('div');
    exported.innerHTML = editor.getHTML();
    expect(inspect(exported)).toEqual([]);
  });

  it('the inspection itself finds handlers, script targets and foreign frames', () => {
    const probe = document.createElement('div');
    probe.innerHTML = '<img onerror="x"><a href="javascript:x">a</a><iframe src="https://evil.example/"></iframe>';
    expect(inspect(probe)).toHaveLength(3);
  });

  it.each([
    ['\\href{javascript:window.__pwned()}{x}', /href="javascript/i],
    ['\\htmlData{foo=bar}{x}', /data-foo/],
    ['\\url{javascript:window.__pwned()}', /href="javascript/i],
    ['\\def\\a{\\a\\a}\\a', /.^/],
  ])('typesets %s without trust, bounded, never throwing', async (latex, forbidden) => {
    const { default: katex } = await import('katex');
    const target = document.createElement('span');
    expect(() => katex.render(latex, target, KATEX_OPTIONS)).not.toThrow();
    expect(target.innerHTML).not.toMatch(forbidden);
    expect(inspect(target)).toEqual([]);
  });

  it('draws diagrams at the strict security level that directives cannot change', () => {
    expect(MERMAID_BASE_CONFIG.securityLevel).toBe('strict');
    expect(MERMAID_BASE_CONFIG.secure).toEqual(expect.arrayContaining(['securityLevel', 'secure', 'htmlLabels']));
  });
});
