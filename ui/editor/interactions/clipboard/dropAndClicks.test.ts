// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { Slice } from '@tiptap/pm/model';
import { createDocumentEditor } from '../../core/createEditor';
import { assetsOf } from '../../core/assets';
import { SIDEBAR_DROP_DESCRIPTION, SIDEBAR_DROP_TITLE, SIDEBAR_ITEM_TYPE } from './editorInteractions';
import { UNSUPPORTED_DROP_DESCRIPTION, normalizeLinkAddress } from './pasteRules';

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
});

function makeEditor(html: string, platform = 'Linux x86_64') {
  const callbacks = { notifyError: vi.fn(), navigateToDocument: vi.fn(), openExternal: vi.fn(), platform };
  const element = document.createElement('div');
  document.body.append(element);
  const ydoc = new Y.Doc();
  const editor = createDocumentEditor({ ydoc, element, interactions: callbacks });
  made.push(editor);
  editor.commands.setContent(html);
  return { editor, ydoc, ...callbacks };
}

function drop(editor: Editor, data: { types?: string[]; files?: File[] }): boolean {
  const event = { dataTransfer: { types: data.types ?? (data.files?.length ? ['Files'] : []), files: data.files ?? [] }, preventDefault() {} } as unknown as DragEvent;
  return editor.view.someProp('handleDrop', (handle) => handle(editor.view, event, Slice.empty, false)) ?? false;
}

const png = (name: string, byte: number) => new File([new Uint8Array([137, 80, 78, 71, byte])], name, { type: 'image/png' });

describe('dropping', () => {
  it('a document from the sidebar is refused with a toast', () => {
    const { editor, notifyError } = makeEditor('<p>x</p>');
    expect(drop(editor, { types: [SIDEBAR_ITEM_TYPE] })).toBe(true);
    expect(notifyError).toHaveBeenCalledWith(SIDEBAR_DROP_TITLE, SIDEBAR_DROP_DESCRIPTION);
  });

  it('two pictures become two assets and two images', async () => {
    const { editor, ydoc } = makeEditor('<p>x</p>');
    drop(editor, { files: [png('a.png', 1), png('b.png', 2)] });
    await vi.waitFor(() => expect(assetsOf(ydoc).size).toBe(2), { timeout: 5000 });
    await vi.waitFor(() => expect(editor.getJSON().content?.filter((node) => node.type === 'image')).toHaveLength(2), { timeout: 5000 });
  });

  it.each([
    [['a.docx'], 'Unsupported file: a.docx'],
    [['a.docx', 'b.txt'], 'Unsupported files: a.docx, b.txt'],
  ])('%j inserts nothing and says %s', (names, title) => {
    const { editor, notifyError } = makeEditor('<p>x</p>');
    drop(editor, { files: names.map((name) => new File(['text'], name, { type: name.endsWith('.txt') ? 'text/plain' : 'application/octet-stream' })) });
    expect(notifyError).toHaveBeenCalledWith(title, UNSUPPORTED_DROP_DESCRIPTION);
    expect(editor.getText()).toBe('x');
  });

  it('a drop without files gets the default handling', () => {
    const { editor } = makeEditor('<p>x</p>');
    expect(drop(editor, { types: ['text/plain'] })).toBe(false);
  });
});

function click(editor: Editor, selector: string, init: MouseEventInit = {}): MouseEvent {
  const target = editor.view.dom.querySelector(selector)!;
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

describe('link clicks', () => {
  it('a plain click opens nothing and does not follow the link', () => {
    const { editor, openExternal } = makeEditor('<p><a href="https://example.com">x</a></p>');
    const event = click(editor, 'a');
    expect(openExternal).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ['Linux x86_64', { ctrlKey: true }, true],
    ['Linux x86_64', { metaKey: true }, false],
    ['MacIntel', { metaKey: true }, true],
    ['MacIntel', { ctrlKey: true }, false],
  ])('on %s, %j opens: %s', (platform, modifiers, opens) => {
    const { editor, openExternal } = makeEditor('<p><a href="https://example.com/a">x</a></p>', platform);
    click(editor, 'a', modifiers);
    expect(openExternal.mock.calls).toEqual(opens ? [['https://example.com/a']] : []);
  });

  it('a bare host opens over https', () => {
    const { editor, openExternal } = makeEditor('<p><a href="example.com/page">x</a></p>');
    click(editor, 'a', { ctrlKey: true });
    // The link mark refuses nothing here: a scheme-less address is relative and harmless.
    expect(openExternal).toHaveBeenCalledWith('https://example.com/page');
  });

  it('a link to an app document navigates inside the app', () => {
    const { editor, navigateToDocument, openExternal } = makeEditor('<p><a href="/workspace/doc/doc_42/edit">Plans</a></p>');
    click(editor, 'a');
    expect(navigateToDocument).toHaveBeenCalledWith('doc_42', 'Plans');
    expect(openExternal).not.toHaveBeenCalled();
  });

  it('a document link node navigates, "Untitled" without a title', () => {
    const { editor, navigateToDocument } = makeEditor('<p>see <span data-type="document-link" data-document-id="doc_7" data-document-title="">x</span></p>');
    let pos = -1;
    editor.state.doc.descendants((node, at) => {
      if (node.type.name === 'documentLink') pos = at;
    });
    const node = editor.state.doc.nodeAt(pos)!;
    const handled = editor.view.someProp('handleClickOn', (handle) => handle(editor.view, pos, node, pos, new MouseEvent('click'), true));
    expect(handled).toBe(true);
    expect(navigateToDocument).toHaveBeenCalledWith('doc_7', 'Untitled');
  });
});

describe('normalizeLinkAddress', () => {
  it.each([
    ['  https://a.example/x ', 'https://a.example/x'],
    ['HTTP://A.example', 'HTTP://A.example'],
    ['mailto:me@example.com', 'mailto:me@example.com'],
    ['tel:+123', 'tel:+123'],
    ['FTP:files.example', 'FTP:files.example'],
    ['/workspace', '/workspace'],
    ['#part', '#part'],
    ['example.com/path', 'https://example.com/path'],
    ['javascript:alert(1)', 'https://javascript:alert(1)'],
  ])('%j → %j', (href, expected) => {
    expect(normalizeLinkAddress(href)).toBe(expected);
  });
});
