// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { storeImageAsset, assetsOf } from '../core/assets';
import { exportFileName, exportHtml, exportMarkdown, inlineAssetsInMarkdown, standalonePage, type ExportSource } from './exportDocument';
import { installPrintHandling, printDocument, PRINTING_CLASS, PDF_TIP } from './print';
import type { NoticeKind } from './importFlow';

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

function harness() {
  const notices: [NoticeKind, string, string | undefined][] = [];
  const downloads: { content: string; type: string; name: string }[] = [];
  return {
    notices,
    downloads,
    deps: {
      notify: (kind: NoticeKind, title: string, options?: { description?: string }) => notices.push([kind, title, options?.description]),
      download: (content: string, type: string, name: string) => downloads.push({ content, type, name }),
    },
  };
}

function source(html: string, json: unknown, extra: Partial<ExportSource> = {}): ExportSource {
  return { title: 'Doc', editor: { getHTML: () => html, getJSON: () => json }, ...extra };
}

const paragraph = (text: string) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

describe('export file names', () => {
  it.each([
    ['Q3 plan: draft?', '.md', 'Q3_plan_draft.md'],
    ['  Café  ', '.md', 'Café.md'],
    ['日本語', '.md', '日本語.md'],
    ['???', '.md', 'Untitled_Document.md'],
    ['', '.md', 'Untitled_Document.md'],
    ['a/b\\c<d>', '.html', 'abcd.html'],
    ['tabs\tand  spaces-here_ok', '.md', 'tabs_and_spaces-here_ok.md'],
  ])('%j → %s', (title, extension, name) => {
    expect(exportFileName(title, extension)).toBe(name);
  });
});

describe('Markdown export', () => {
  it('writes the editor document and names the file from the title', () => {
    const { deps, downloads, notices } = harness();
    expect(exportMarkdown(source('<p>Hello</p>', paragraph('Hello'), { title: 'Q3 plan: draft?' }), deps)).toBe(true);
    expect(downloads).toEqual([{ content: 'Hello', type: 'text/markdown;charset=utf-8', name: 'Q3_plan_draft.md' }]);
    expect(notices).toEqual([['success', 'Export successful', 'Downloaded "Q3_plan_draft.md"']]);
  });

  it('takes the source text while the source view shows it', () => {
    const { deps, downloads } = harness();
    exportMarkdown(source('<p>old</p>', paragraph('old'), { sourceText: '# Typed *just now*' }), deps);
    expect(downloads[0].content).toBe('# Typed *just now*');
  });

  it('refuses an empty document', () => {
    const { deps, downloads, notices } = harness();
    expect(exportMarkdown(source('<p></p>', { type: 'doc', content: [{ type: 'paragraph' }] }), deps)).toBe(false);
    expect(downloads).toEqual([]);
    expect(notices).toEqual([['error', 'Nothing to export', 'The document is empty.']]);
  });

  it('reports a failure without downloading', () => {
    const { deps, notices } = harness();
    deps.download = () => {
      throw new Error('blocked');
    };
    expect(exportMarkdown(source('<p>x</p>', paragraph('x')), deps)).toBe(false);
    expect(notices).toEqual([['error', 'Export failed', 'Failed to export document.']]);
  });

  it('puts stored pictures into the file and leaves malformed ones as references', () => {
    const ydoc = new Y.Doc();
    const good = storeImageAsset(ydoc, PIXEL);
    assetsOf(ydoc).set('bad-1', 'data:image/png;base64,AAAA") onerror=alert(1) ("');
    const markdown = `![a](${good})\n\n![b](kavrinel://img/bad-1)`;
    expect(inlineAssetsInMarkdown(markdown, ydoc)).toBe(`![a](${PIXEL})\n\n![b](kavrinel://img/bad-1)`);
  });
});

describe('HTML export', () => {
  it('builds a page that stands alone', () => {
    const { deps, downloads, notices } = harness();
    exportHtml(source('<h1>Title</h1><p>Body <strong>bold</strong></p>', null, { title: 'Report 1' }), deps);
    expect(notices).toEqual([['success', 'Exported', 'Document exported as HTML']]);
    const [{ content, type, name }] = downloads;
    expect([type, name]).toEqual(['text/html', 'Report_1.html']);
    expect(content).toMatch(/^<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">/);
    expect(content).toContain('<title>Report 1</title>');
    expect(content).toContain('body { font-family: system-ui, -apple-system, sans-serif; max-width: 800px; margin: 40px auto; padding: 20px; }');
    expect(content).toContain('<h1>Title</h1><p>Body <strong>bold</strong></p>');
    expect(content).toMatch(/<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data: https:; style-src 'unsafe-inline'; frame-src https:\/\/www\.youtube\.com https:\/\/player\.vimeo\.com https:\/\/docs\.google\.com">/);
  });

  it('keeps a hostile title and hostile content inert', () => {
    const ydoc = new Y.Doc();
    assetsOf(ydoc).set('abc-1', '"><script>window.__pwned()</script>');
    const { deps, downloads } = harness();
    exportHtml(
      source('<p onclick="x()">t</p><img src="kavrinel://img/abc-1"><script>bad()</script><a href="javascript:bad()">l</a>', null, {
        title: '</title><script>bad()</script>',
        ydoc,
      }),
      deps,
    );
    const page = new DOMParser().parseFromString(downloads[0].content, 'text/html');
    expect(page.title).toBe('</title><script>bad()</script>');
    expect(page.querySelectorAll('script')).toHaveLength(0);
    expect(page.querySelector('[onclick]')).toBeNull();
    expect(page.querySelector('a')?.getAttribute('href')).toBeNull();
    expect(page.querySelector('img')?.getAttribute('src')).toBeNull();
    expect(downloads[0].content).not.toContain('__pwned');
  });

  it('puts stored pictures in place and formulas as MathML', () => {
    const ydoc = new Y.Doc();
    const ref = storeImageAsset(ydoc, PIXEL);
    const { deps, downloads } = harness();
    exportHtml(
      source(`<p><img src="${ref}" alt="dot"> and <span data-type="inline-math" data-latex="x^2"></span></p>`, null, { ydoc }),
      { ...deps, renderFormula: (latex) => `<math><mi>${latex}</mi></math>` },
    );
    const page = new DOMParser().parseFromString(downloads[0].content, 'text/html');
    expect(page.querySelector('img')?.getAttribute('src')).toBe(PIXEL);
    expect(page.querySelector('[data-type="inline-math"] math')?.textContent).toBe('x^2');
  });

  it('escapes the title in the page head', () => {
    expect(standalonePage('a & <b>', '')).toContain('<title>a &amp; &lt;b&gt;</title>');
  });
});

describe('printing', () => {
  it('marks the page and names it while printing, then restores both and gives the tip', () => {
    document.title = 'Quorvel';
    const seen: [boolean, string][] = [];
    const target = { print: vi.fn(() => seen.push([document.body.classList.contains(PRINTING_CLASS), document.title])), addEventListener: vi.fn() };
    const notices: unknown[] = [];
    printDocument('  Plan  ', (...args) => notices.push(args), target as unknown as Window);
    expect(seen).toEqual([[true, 'Plan']]);
    expect(document.body.classList.contains(PRINTING_CLASS)).toBe(false);
    expect(document.title).toBe('Quorvel');
    expect(notices).toEqual([['info', 'PDF tip', { description: PDF_TIP, duration: 5000 }]]);
  });

  it('marks the page for prints started elsewhere', () => {
    installPrintHandling(window);
    installPrintHandling(window);
    const title = document.title;
    window.dispatchEvent(new Event('beforeprint'));
    expect(document.body.classList.contains(PRINTING_CLASS)).toBe(true);
    window.dispatchEvent(new Event('afterprint'));
    expect(document.body.classList.contains(PRINTING_CLASS)).toBe(false);
    expect(document.title).toBe(title);
  });
});
