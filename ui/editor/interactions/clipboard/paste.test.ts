// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { Slice } from '@tiptap/pm/model';
import { createDocumentEditor } from '../../core/createEditor';
import { assetsOf, storeImageAsset } from '../../core/assets';
import { IMAGE_TOO_LARGE_TITLE } from './editorInteractions';
import { MAX_IMAGE_BYTES } from './pasteRules';
import { afterEach } from 'vitest';

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// jsdom measures no text; scrolling the selection into view after a paste asks for it.
const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects ??= noRects;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
  delete (window as unknown as Record<string, unknown>).__pasted;
});

function makeEditor(html = '<p></p>', ydoc = new Y.Doc()) {
  const notifyError = vi.fn();
  const element = document.createElement('div');
  document.body.append(element);
  const editor = createDocumentEditor({ ydoc, element, interactions: { notifyError } });
  made.push(editor);
  editor.commands.setContent(html);
  editor.commands.focus('end');
  return { editor, ydoc, notifyError };
}

interface FakeClipboard {
  html?: string;
  text?: string;
  files?: File[];
}

function clipboardEvent({ html = '', text = '', files = [] }: FakeClipboard): ClipboardEvent {
  const items = files.map((file) => ({ kind: 'file', type: file.type, getAsFile: () => file }));
  const clipboardData = { getData: (type: string) => (type === 'text/html' ? html : type === 'text/plain' ? text : ''), items, files, types: [html && 'text/html', text && 'text/plain'].filter(Boolean) };
  return { clipboardData, preventDefault() {}, type: 'paste' } as unknown as ClipboardEvent;
}

function paste(editor: Editor, clip: FakeClipboard): void {
  const event = clipboardEvent(clip);
  if (clip.html) editor.view.pasteHTML(clip.html, event);
  else if (clip.text !== undefined) editor.view.pasteText(clip.text, event);
  else editor.view.someProp('handlePaste', (handle) => handle(editor.view, event, Slice.empty));
}

function pictureFile(name = 'a.png', bytes?: number): File {
  if (bytes) return { name, type: 'image/png', size: bytes } as File;
  const binary = atob(PIXEL.split(',')[1]);
  return new File([Uint8Array.from(binary, (ch) => ch.charCodeAt(0))], name, { type: 'image/png' });
}

const types = (editor: Editor) => (editor.getJSON().content ?? []).map((node) => node.type);
const find = (editor: Editor, type: string): JSONContent | undefined => {
  let found: JSONContent | undefined;
  const walk = (node: JSONContent) => {
    if (!found && node.type === type) found = node;
    node.content?.forEach(walk);
  };
  walk(editor.getJSON());
  return found;
};
const waitFor = (check: () => boolean) => vi.waitFor(() => expect(check()).toBe(true), { timeout: 5000 });

describe('pasting pictures', () => {
  it('an image alone is stored as an asset and inserted', async () => {
    const { editor, ydoc } = makeEditor();
    paste(editor, { files: [pictureFile()] });
    await waitFor(() => !!find(editor, 'image'));
    expect(find(editor, 'image')?.attrs?.src).toMatch(/^kavrinel:\/\/img\//);
    expect([...assetsOf(ydoc).values()]).toEqual([PIXEL]);
  });

  it('an image with spreadsheet cells pastes the cells', async () => {
    const { editor } = makeEditor();
    paste(editor, { files: [pictureFile()], html: '<table><tr><td>1</td><td>2</td></tr></table>', text: '1\t2' });
    expect(find(editor, 'table')).toBeDefined();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(find(editor, 'image')).toBeUndefined();
  });

  it('an image over 10 MB is refused with a toast', () => {
    const { editor, notifyError } = makeEditor();
    paste(editor, { files: [pictureFile('big.png', MAX_IMAGE_BYTES + 1)] });
    expect(notifyError).toHaveBeenCalledWith(IMAGE_TOO_LARGE_TITLE, expect.any(String));
    expect(find(editor, 'image')).toBeUndefined();
  });

  it('inline pictures in pasted HTML become assets', () => {
    const { editor, ydoc } = makeEditor();
    paste(editor, { html: `<p>x</p><img src="${PIXEL}">` });
    expect(find(editor, 'image')?.attrs?.src).toMatch(/^kavrinel:\/\/img\//);
    expect(assetsOf(ydoc).size).toBe(1);
  });
});

describe('pasting video addresses', () => {
  it.each([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['http://youtube.com/watch?v=dQw4w9WgXcQ&t=42', 'dQw4w9WgXcQ'],
    ['https://youtu.be/a_b-c1234_Z', 'a_b-c1234_Z'],
    ['https://youtu.be/dQw4w9WgXcQ?si=abc-1', 'dQw4w9WgXcQ'],
  ])('%s becomes a video', (text, id) => {
    const { editor } = makeEditor();
    paste(editor, { text });
    expect(find(editor, 'youtube')?.attrs?.videoId).toBe(id);
  });

  it.each([
    'https://www.youtube.com/watch?v=short',
    'https://www.youtube.com/watch?v=dQw4w9WgXcQQ',
    'https://notyoutube.com/watch?v=dQw4w9WgXcQ',
    'https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ',
    'https://www.youtube.com/embed/dQw4w9WgXcQ',
    'see https://youtu.be/dQw4w9WgXcQ',
  ])('%s stays text', (text) => {
    const { editor } = makeEditor();
    paste(editor, { text });
    expect(find(editor, 'youtube')).toBeUndefined();
    expect(editor.getText()).toContain(text);
  });
});

describe('pasting HTML', () => {
  it('an own copy of part of a paragraph joins the paragraph', () => {
    const { editor } = makeEditor('<p>hello <strong>world</strong></p>');
    const slice = editor.state.doc.slice(3, 12);
    const { dom } = editor.view.serializeForClipboard(slice);
    editor.commands.setContent('<p>ab</p>');
    editor.commands.setTextSelection(2);
    paste(editor, { html: dom.innerHTML, text: 'llo world' });
    expect(editor.getJSON().content, JSON.stringify(editor.getJSON())).toHaveLength(1);
    expect(editor.getText()).toBe('allo worldb');
  });

  it('a forged own copy is sanitised', async () => {
    const { editor } = makeEditor();
    const forged = '<p data-pm-slice="0 0 []">x<img src="nowhere.png" onerror="window.__pasted = 1"><a href="javascript:window.__pasted=2">y</a></p><script>window.__pasted = 3</script>';
    paste(editor, { html: forged });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect((window as unknown as Record<string, unknown>).__pasted).toBeUndefined();
    expect(editor.getHTML()).not.toMatch(/onerror|javascript:|script/);
    expect(editor.getText()).toContain('x');
  });

  it('foreign styles, classes, ids and data attributes are dropped', () => {
    const { editor } = makeEditor();
    paste(editor, { html: '<p id="p1" class="big"><span style="color: red; font-family: Comic Sans MS">red</span></p><ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>t</p></li></ul>' });
    const json = JSON.stringify(editor.getJSON());
    expect(json).not.toContain('textStyle');
    expect(json).not.toContain('taskList');
    expect(json).toContain('bulletList');
    expect(editor.getText()).toContain('red');
  });

  it('a comment mark of a thread this document lacks is dropped; a known one stays', () => {
    const ydoc = new Y.Doc();
    ydoc.getMap('comments').set('comment-known', { id: 'comment-known' });
    const { editor } = makeEditor('<p></p>', ydoc);
    paste(editor, { html: '<p data-pm-slice="1 1 []"><span data-comment-id="comment-known">a</span> <span data-comment-id="comment-stranger">b</span></p>' });
    const ids = (editor.getJSON().content?.[0]?.content ?? []).flatMap((piece: JSONContent) => (piece.marks ?? []).filter((mark) => mark.type === 'comment').map((mark) => mark.attrs?.commentId));
    expect(ids).toEqual(['comment-known']);
  });
});

describe('pasting text', () => {
  it.each([
    ['1. first\n2. second', 'orderedList'],
    ['- one\n- two', 'bulletList'],
    ['# Title\n\ntext', 'heading'],
    ['> quoted', 'blockquote'],
    ['```js\nlet a = 1;\n```', 'codeBlock'],
    ['| a | b |\n|---|---|\n| 1 | 2 |', 'table'],
  ])('%j pastes as %s', (text, type) => {
    const { editor } = makeEditor();
    paste(editor, { text });
    expect(find(editor, type)).toBeDefined();
  });

  it('strong emphasis in a sentence pastes bold', () => {
    const { editor } = makeEditor();
    paste(editor, { text: 'a **x** b' });
    const bold = ((editor.getJSON().content?.[0]?.content ?? []) as JSONContent[]).find((piece: JSONContent) => piece.marks?.some((mark) => mark.type === 'bold'));
    expect(bold?.text).toBe('x');
  });

  it('a plain sentence pastes as text', () => {
    const { editor } = makeEditor('<p>Say</p>');
    paste(editor, { text: ': a plain sentence, 3 items.' });
    expect(types(editor)[0]).toBe('paragraph');
    expect(editor.getText()).toBe('Say: a plain sentence, 3 items.');
  });

  it('Markdown with raw HTML is sanitised', () => {
    const { editor } = makeEditor();
    paste(editor, { text: '# Hi\n\n<img src=x onerror="window.__pasted=1">' });
    expect(editor.getHTML()).not.toContain('onerror');
  });

  it('inside a code block text pastes verbatim', () => {
    const { editor } = makeEditor('<pre><code>x</code></pre>');
    editor.commands.setTextSelection(2);
    const text = '# comment\n__init__ **y**';
    // The browser offers both forms; in code the plain text is the one pasted.
    editor.view.pasteText(text, clipboardEvent({ text, html: '<h1>comment</h1>' }));
    expect(types(editor)[0]).toBe('codeBlock');
    expect(editor.state.doc.firstChild?.textContent).toBe('x# comment\n__init__ **y**');
  });

  it('a read-only editor takes nothing', () => {
    const { editor } = makeEditor('<p>fixed</p>');
    editor.setEditable(false);
    // Through the DOM, as a real Ctrl+V arrives.
    const event = new Event('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'clipboardData', { value: clipboardEvent({ text: '# more' }).clipboardData });
    editor.view.dom.dispatchEvent(event);
    expect(editor.getText()).toBe('fixed');
  });
});

describe('copying', () => {
  it('a copy carries the stored picture, never a malformed stored value', () => {
    const ydoc = new Y.Doc();
    const good = storeImageAsset(ydoc, PIXEL);
    const evil = storeImageAsset(ydoc, 'data:image/png;base64,AAAA" onerror="x');
    const { editor } = makeEditor(`<img src="${good}"><img src="${evil}">`, ydoc);
    const { dom } = editor.view.serializeForClipboard(editor.state.doc.slice(0, editor.state.doc.content.size));
    const sources = [...dom.querySelectorAll('img')].map((img) => img.getAttribute('src'));
    expect(sources).toEqual([PIXEL, evil]);
  });
});
