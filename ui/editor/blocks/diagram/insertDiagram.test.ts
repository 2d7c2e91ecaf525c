// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import * as Y from 'yjs';
import { createDocumentEditor } from '../../core/createEditor';
import { setDiagramEngineLoader } from './renderer';
import { createTestEngine } from './testEngine';
import { DEFAULT_INSERTED_DIAGRAM, INSERT_DELAY_MS, insertDiagram } from './insertDiagram';

let editor: Editor;

function make(html: string, editable = true): Editor {
  setDiagramEngineLoader(async () => createTestEngine().engine);
  editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.body.appendChild(document.createElement('div')), editable });
  editor.commands.setContent(html, { emitUpdate: false });
  return editor;
}

const blocks = () => ((editor.getJSON() as JSONContent).content ?? []).map((n) => (n.type === 'mermaid' ? `mermaid:${n.attrs!.code}:${n.attrs!.scale}:${n.attrs!.width}` : `${n.type}:${(n.content ?? []).map((c) => c.text).join('')}`));

afterEach(() => {
  editor?.destroy();
  setDiagramEngineLoader(null);
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('insertDiagram', () => {
  it('moves the cursor to the end of the selection and 100 ms later inserts paragraph, diagram, paragraph', async () => {
    vi.useFakeTimers();
    make('<p>Hello world</p><p>Tail</p>');
    editor.commands.setTextSelection({ from: 2, to: 6 });
    insertDiagram(editor, 'graph LR\n  A --> B');
    expect(editor.state.selection.empty).toBe(true);
    expect(editor.state.selection.from).toBe(6);
    await vi.advanceTimersByTimeAsync(INSERT_DELAY_MS - 1);
    expect(blocks()).toEqual(['paragraph:Hello world', 'paragraph:Tail']);
    await vi.advanceTimersByTimeAsync(1);
    expect(blocks()).toEqual(['paragraph:Hello', 'paragraph:', 'mermaid:graph LR\n  A --> B:1:780px', 'paragraph:', 'paragraph: world', 'paragraph:Tail']);
  });

  it('uses the default decision flowchart without code', async () => {
    vi.useFakeTimers();
    make('<p>x</p>');
    editor.commands.setTextSelection(2);
    insertDiagram(editor);
    await vi.advanceTimersByTimeAsync(INSERT_DELAY_MS);
    expect(DEFAULT_INSERTED_DIAGRAM).toBe('flowchart TD\n  A[Start] --> B{Decision}\n  B -->|Yes| C[End]\n  B -->|No| A');
    expect(blocks()).toContain(`mermaid:${DEFAULT_INSERTED_DIAGRAM}:1:780px`);
  });

  it('does nothing in a read-only editor', async () => {
    vi.useFakeTimers();
    make('<p>x</p>', false);
    insertDiagram(editor, 'graph LR');
    await vi.advanceTimersByTimeAsync(INSERT_DELAY_MS);
    expect(blocks()).toEqual(['paragraph:x']);
  });
});
