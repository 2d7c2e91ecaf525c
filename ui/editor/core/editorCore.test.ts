// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { Awareness } from 'y-protocols/awareness';
import { setupTestEditors } from '../testing/editorFixture';
import { createDocumentEditor } from './createEditor';
import { startInitialLoad, INIT_MARKDOWN } from './initialLoad';
import { assignHeadingIds, slugifyHeading } from './headingIds';
import { readOnlyMessage, READ_ONLY_MESSAGES } from './readOnly';
import { caretColor, caretInitials, caretName, renderCaret, CARET_COLORS } from './carets';
import { assetKey, storeImageAsset, resolveAssetsInHtml, storeAssetsInHtml, ASSET_SCHEME } from './assets';
import { isSafeLinkUrl } from './safeUrl';
import { cleanDiagramCode, clampDiagramWidth } from './mermaidView';

const makeEditor = setupTestEditors();
afterEach(() => {
  vi.useRealTimers();
});

function load(editor: Editor, ydoc: Y.Doc, documentId = 'doc_abc') {
  const suppress = vi.fn();
  const programmatic = vi.fn();
  const done = vi.fn();
  startInitialLoad({ editor, ydoc, documentId, setDirtySuppressed: suppress, setProgrammatic: programmatic, onDone: done, nextFrame: (fn) => fn() });
  return { suppress, programmatic, done };
}

describe('first load of a document', () => {
  it('loads the hand-over HTML once, with dirty marking suppressed, then empties the slot under "initial-hydration"', async () => {
    vi.useFakeTimers();
    const ydoc = new Y.Doc();
    ydoc.getText(INIT_MARKDOWN).insert(0, '<h1>Title</h1><p>Hello <strong>world</strong></p>');
    const editor = makeEditor({ ydoc });
    const origins: unknown[] = [];
    ydoc.getText(INIT_MARKDOWN).observe((_event, tr) => origins.push(tr.origin));
    const { suppress, programmatic, done } = load(editor, ydoc);
    await vi.advanceTimersByTimeAsync(49);
    expect(ydoc.getXmlFragment('content').length).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(editor.getText()).toContain('Hello world');
    expect(ydoc.getXmlFragment('content').length).toBeGreaterThan(0);
    expect(ydoc.getText(INIT_MARKDOWN).toString()).toBe('');
    expect(origins).toEqual(['initial-hydration']);
    expect(suppress.mock.calls).toEqual([['abc', true], ['abc', false]]);
    expect(programmatic.mock.calls.at(-1)).toEqual([false]);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('lets the collaborative state win over different stored Markdown', async () => {
    vi.useFakeTimers();
    const source = new Y.Doc();
    const first = makeEditor({ ydoc: source });
    first.commands.setContent('<p>From the collaborative state</p>');
    const ydoc = new Y.Doc();
    Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(source));
    ydoc.getText(INIT_MARKDOWN).insert(0, '<p>Stale Markdown copy</p>');
    const editor = makeEditor({ ydoc });
    const { done } = load(editor, ydoc);
    await vi.advanceTimersByTimeAsync(2000);
    expect(editor.getText()).toBe('From the collaborative state');
    expect(ydoc.getText(INIT_MARKDOWN).toString()).toBe('<p>Stale Markdown copy</p>');
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('writes nothing into an empty document', async () => {
    vi.useFakeTimers();
    const ydoc = new Y.Doc();
    const editor = makeEditor({ ydoc });
    const before = Y.encodeStateVector(ydoc);
    const updates: Uint8Array[] = [];
    ydoc.on('update', (u: Uint8Array) => updates.push(u));
    const { done, suppress } = load(editor, ydoc);
    await vi.advanceTimersByTimeAsync(2000);
    expect(done).toHaveBeenCalledTimes(1);
    expect(suppress).not.toHaveBeenCalled();
    expect(updates).toEqual([]);
    expect(Y.encodeStateVector(ydoc)).toEqual(before);
  });

  it('retries every 100 ms while the editor is not ready, at most 15 attempts, then leaves the state untouched', async () => {
    vi.useFakeTimers();
    const ydoc = new Y.Doc();
    ydoc.getText(INIT_MARKDOWN).insert(0, '<p>x</p>');
    const editor = makeEditor({ ydoc });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const attempts = vi.fn((_id: string, on: boolean) => {
      if (on) throw new Error('store not ready');
    });
    startInitialLoad({ editor, ydoc, documentId: 'doc_abc', setDirtySuppressed: attempts, setProgrammatic: () => {}, nextFrame: (fn) => fn() });
    await vi.advanceTimersByTimeAsync(50 + 100 * 20);
    expect(attempts).toHaveBeenCalledTimes(15);
    expect(ydoc.getXmlFragment('content').length).toBe(0);
    expect(error).toHaveBeenCalledWith('❌ [STEP 4] Attempt 15 failed:', expect.any(Error));
    expect(ydoc.getText(INIT_MARKDOWN).toString()).toBe('<p>x</p>');
    error.mockRestore();
  });
});

describe('heading ids', () => {
  it.each([
    [['Intro', 'Intro'], ['intro', 'intro-2']],
    [['!!!'], ['heading']],
    [['Hello,  World -- again'], ['hello-world-again']],
    [['a', 'a', 'a-2'], ['a', 'a-2', 'a-2-2']],
    [['x'.repeat(100)], ['x'.repeat(80)]],
  ])('%j → %j', (texts, ids) => {
    expect(assignHeadingIds(texts)).toEqual(ids);
  });

  it('are kept on the headings of a live editor after every change', () => {
    const editor = makeEditor();
    editor.commands.setContent(`<h1>Intro</h1><h2>Intro</h2><h3>?!</h3><h2>${'word '.repeat(20)}</h2>`);
    const ids = (editor.getJSON() as JSONContent).content!.filter((n) => n.type === 'heading').map((n) => n.attrs!.id);
    expect(ids).toEqual(['intro', 'intro-2', 'heading', slugifyHeading('word '.repeat(20))]);
    expect((ids[3] as string).length).toBe(80);
    expect(editor.getHTML()).toContain('<h1 id="intro">');
  });
});

describe('read-only rules', () => {
  it.each([
    [{ isAnonymousGuest: true, shareMode: 'edit' as const, role: 'owner' as const }, READ_ONLY_MESSAGES.guest],
    [{ isAnonymousGuest: true, shareMode: 'view' as const, role: 'viewer' as const }, READ_ONLY_MESSAGES.guest],
    [{ shareMode: 'comment' as const, role: 'viewer' as const }, READ_ONLY_MESSAGES.shareView],
    [{ shareMode: 'view' as const }, READ_ONLY_MESSAGES.shareView],
    [{ role: 'viewer' as const }, READ_ONLY_MESSAGES.viewer],
    [{ role: 'commenter' as const }, READ_ONLY_MESSAGES.commenter],
    [{ roleUnknown: true }, READ_ONLY_MESSAGES.roleUnknown],
    [{ shareMode: 'view' as const, roleUnknown: true }, READ_ONLY_MESSAGES.shareView],
    [{ role: 'admin' as const }, null],
    [{}, null],
  ])('%j → %s', (inputs, message) => {
    expect(readOnlyMessage(inputs)).toBe(message);
  });
});

describe('remote carets', () => {
  it.each([
    ['Ada Lovelace', 'AL'],
    ['grace brewster murray hopper', 'GH'],
    ['linus', 'LI'],
    ['  ', '?'],
    ['', '?'],
  ])('%j has initials %s', (name, initials) => {
    expect(caretInitials(name)).toBe(initials);
  });

  it('names and colours the local user', () => {
    expect(caretName({ fullName: 'Ada L', username: 'ada' })).toBe('Ada L');
    expect(caretName({ email: 'grace@example.com' })).toBe('grace');
    expect(caretName(null)).toBe('Anonymous');
    // h = h*31 + unit over "a" is 97 → index 1.
    expect(caretColor({ id: 'a' })).toBe(CARET_COLORS[1]);
    for (const id of ['x', 'user-42', 'anonymous']) expect(caretColor({ id })).toMatch(/^#[0-9a-f]{6}$/);
  });

  it('draws the avatar with initials, tooltip and colour, refusing colours that are not 6-digit hex', () => {
    const caret = renderCaret({ name: 'Ada Lovelace', color: '#ef4444' });
    const avatar = caret.querySelector('.collaboration-cursor__avatar') as HTMLElement;
    expect(caret.className).toBe('collaboration-carets__caret');
    expect(avatar.textContent).toBe('AL');
    expect(avatar.title).toBe('Ada Lovelace');
    expect(avatar.getAttribute('data-tooltip')).toBe('Ada Lovelace');
    expect(renderCaret({ name: 'x', color: 'red;background:url(x)' }).querySelector('span')!.style.backgroundColor).toBe('rgb(59, 130, 246)');
  });
});

describe('carets on a live connection', () => {
  it('an editor outliving its closed connection is destroyed without touching the gone awareness', () => {
    const ydoc = new Y.Doc();
    const awareness = new Awareness(ydoc);
    let closed = false;
    const provider = {
      get awareness() {
        return closed ? null : awareness;
      },
    };
    const editor = createDocumentEditor({ ydoc, element: document.createElement('div'), editable: true, provider });
    expect(awareness.getLocalState()).toMatchObject({ user: { name: 'Anonymous' } });
    closed = true;
    expect(() => editor.destroy()).not.toThrow();
  });
});

describe('image assets', () => {
  it('keys by FNV-1a and length in base 36', () => {
    // FNV-1a of "" is the offset basis.
    expect(assetKey('')).toBe(`${(2166136261).toString(36)}-0`);
    expect(assetKey('a')).toBe(`${(0xe40c292c).toString(36)}-1`);
  });

  it('stores the same image once and resolves references', () => {
    const ydoc = new Y.Doc();
    const uri = 'data:image/png;base64,iVBORw0KGgo=';
    const a = storeImageAsset(ydoc, uri);
    const b = storeImageAsset(ydoc, uri);
    expect(a).toBe(b);
    expect(a.startsWith(ASSET_SCHEME)).toBe(true);
    expect(ydoc.getMap('assets').size).toBe(1);
    const html = storeAssetsInHtml(ydoc, `<p><img src="${uri}"><img src="${uri}"></p>`);
    expect(html).not.toContain('data:image');
    expect(ydoc.getMap('assets').size).toBe(1);
    expect(resolveAssetsInHtml(ydoc, html)).toContain(uri);
    expect(resolveAssetsInHtml(ydoc, '<img src="kavrinel://img/zz-1">')).toBe('<img src="kavrinel://img/zz-1">');
    expect(() => storeImageAsset(ydoc, 'https://x/y.png')).toThrow('storeImageAsset expects a data:image/* URI');
  });
});

describe('safe targets', () => {
  it.each([
    ['https://example.com', true],
    ['http://example.com/a?b', true],
    ['mailto:a@b.c', true],
    ['#intro', true],
    ['javascript:alert(1)', false],
    [' JaVaScRiPt:alert(1)', false],
    ['java\tscript:alert(1)', false],
    ['data:text/html,<script>', false],
    ['file:///etc/passwd', false],
    ['app://localhost/x', false],
    ['vbscript:x', false],
  ])('%s → %s', (url, ok) => {
    expect(isSafeLinkUrl(url)).toBe(ok);
  });

  it('the editor drops links with unsafe targets', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p><a href="javascript:alert(1)">bad</a> <a href="https://ok.example">good</a></p>');
    const html = editor.getHTML();
    expect(html).not.toContain('javascript:');
    expect(html).toContain('href="https://ok.example"');
    expect(html).toContain('rel="noopener noreferrer nofollow"');
  });
});

describe('diagram helpers', () => {
  it('cleans prose before the diagram and front-matter keys after it', () => {
    expect(cleanDiagramCode('Some prose\nflowchart TD\n  A-->B\ntitle: x\n\n')).toBe('flowchart TD\n  A-->B');
    expect(cleanDiagramCode('graph LR\nA-->B')).toBe('graph LR\nA-->B');
  });
  it.each([
    [780, -700, '200px'],
    [780, 1000, '1200px'],
    [400, 100.4, '500px'],
  ])('resize from %d by %d gives %s', (start, dx, width) => {
    expect(clampDiagramWidth(start, dx)).toBe(width);
  });
});

describe('schema', () => {
  it('orders marks link, textStyle, bold, italic, strike, code, underline, highlight, subscript, superscript, comment', () => {
    const editor = makeEditor();
    const marks = Object.keys(editor.schema.marks);
    expect(marks).toEqual(['link', 'textStyle', 'bold', 'italic', 'strike', 'code', 'underline', 'highlight', 'subscript', 'superscript', 'comment']);
  });

  it('is read-only when not editable', () => {
    const editor = makeEditor({ editable: false });
    expect(editor.isEditable).toBe(false);
  });

  it('inserts a 20×20 table', () => {
    const editor = makeEditor();
    expect(editor.commands.insertTable({ rows: 20, cols: 20, withHeaderRow: true })).toBe(true);
    const table = (editor.getJSON() as JSONContent).content!.find((n) => n.type === 'table')!;
    const rows = table.content ?? [];
    expect(rows.length).toBe(20);
    expect(rows.every((row) => (row.content ?? []).length === 20)).toBe(true);
  });
});
