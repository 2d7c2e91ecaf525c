// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { createDocumentEditor } from './createEditor';
import { LARGE_DOCUMENT_BLOCKS, LARGE_DOCUMENT_CLASS } from './largeDocument';

const editors: Editor[] = [];
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

function makeEditor(): Editor {
  const editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
  editors.push(editor);
  return editor;
}

const paragraphs = (n: number) => Array.from({ length: n }, (_, i) => `<p>paragraph ${i}</p>`).join('');

describe('large documents', () => {
  it('mark the editor once the document reaches the block count, and unmark it when it shrinks below', () => {
    const editor = makeEditor();
    editor.commands.setContent(paragraphs(LARGE_DOCUMENT_BLOCKS - 1));
    expect(editor.view.dom.classList.contains(LARGE_DOCUMENT_CLASS)).toBe(false);
    expect(editor.view.dom.classList.contains('quorvel-editor')).toBe(true);

    editor.commands.setContent(paragraphs(LARGE_DOCUMENT_BLOCKS));
    expect(editor.view.dom.classList.contains(LARGE_DOCUMENT_CLASS)).toBe(true);
    // The editor's own classes stay.
    expect(editor.view.dom.classList.contains('quorvel-editor')).toBe(true);
    expect(editor.view.dom.classList.contains('prose')).toBe(true);

    // Typing keeps it; deleting a block brings the document below the threshold.
    editor.commands.insertContentAt(1, 'more ');
    expect(editor.view.dom.classList.contains(LARGE_DOCUMENT_CLASS)).toBe(true);
    const first = editor.state.doc.firstChild!;
    editor.view.dispatch(editor.state.tr.delete(0, first.nodeSize));
    expect(editor.state.doc.childCount).toBe(LARGE_DOCUMENT_BLOCKS - 1);
    expect(editor.view.dom.classList.contains(LARGE_DOCUMENT_CLASS)).toBe(false);
  });

  it('count top-level blocks, not nested ones', () => {
    const editor = makeEditor();
    const items = Array.from({ length: LARGE_DOCUMENT_BLOCKS }, (_, i) => `<li><p>item ${i}</p></li>`).join('');
    editor.commands.setContent(`<ul>${items}</ul>`);
    expect(editor.view.dom.classList.contains(LARGE_DOCUMENT_CLASS)).toBe(false);
  });
});
