// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { createDocumentEditor } from '../../editor/core/createEditor';
import { setDiagramEngineLoader } from '../../editor/blocks/diagram/renderer';
import { createTestEngine } from '../../editor/blocks/diagram/testEngine';
import { INSERT_DELAY_MS } from '../../editor/blocks/diagram/insertDiagram';
import { DiagramsMindmapsDialog } from './DiagramsMindmapsDialog';
import { MindmapGeneratorDialog } from './MindmapGeneratorDialog';
import { cursorOf, diagramSourceOf } from './diagramSource';

const DOC = '<h1>Plan</h1><p>Intro</p><h2>Setup</h2><p>Body</p><h2>Usage</h2>';

const editors: Editor[] = [];
function makeEditor(html = DOC): Editor {
  const editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div'), editable: true });
  editor.commands.setContent(html);
  editors.push(editor);
  return editor;
}
afterEach(() => {
  setDiagramEngineLoader(null);
  cleanup();
  while (editors.length) editors.pop()!.destroy();
});

const mermaidBlocks = (editor: Editor): JSONContent[] => (editor.getJSON().content ?? []).filter((n) => n.type === 'mermaid');

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function inRouter(node: React.ReactNode) {
  return render(
    <MemoryRouter initialEntries={['/workspace/doc/d1/edit']}>
      <Routes>
        <Route path="*" element={<>{node}<Where /></>} />
      </Routes>
    </MemoryRouter>,
  );
}

function selectText(editor: Editor, text: string) {
  let from = -1;
  editor.state.doc.descendants((node, pos) => {
    if (from < 0 && node.isText && node.text?.includes(text)) from = pos + (node.text.indexOf(text));
  });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, from + text.length)));
}

describe('diagram source', () => {
  it('is the document without a selection, the selected Markdown with one', () => {
    const editor = makeEditor();
    expect(diagramSourceOf(editor)).toEqual({ markdown: expect.stringContaining('## Setup') });
    selectText(editor, 'Setup');
    const source = diagramSourceOf(editor);
    expect(source.selectionLength).toBe(5);
    expect(source.markdown).toContain('Setup');
  });

  it('gives the cursor as a Markdown offset and line', () => {
    const editor = makeEditor('<h1>A</h1><p>second</p>');
    selectText(editor, 'second');
    editor.commands.setTextSelection(editor.state.selection.from);
    expect(cursorOf(editor)).toEqual({ offset: '# A\n\n'.length, line: 3 });
  });
});

describe('Diagrams & Mindmaps', () => {
  it('previews each quick format and inserts the chosen one as a diagram block', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const engine = createTestEngine();
      setDiagramEngineLoader(async () => engine.engine);
      const editor = makeEditor();
      const onOpenChange = vi.fn();
      inRouter(<DiagramsMindmapsDialog open onOpenChange={onOpenChange} editor={editor} documentId="d1" />);
      expect(screen.queryByRole('tab', { name: 'AI Generate' })).toBeNull();
      const insert = screen.getByRole('button', { name: 'Insert' }) as HTMLButtonElement;
      expect(insert.disabled).toBe(true);
      const firstLines = { flowchart: 'flowchart TD', graph: 'graph TD', mindmap: 'mindmap' };
      for (const [format, first] of Object.entries(firstLines)) {
        const before = engine.pending.length;
        fireEvent.click(screen.getByRole('button', { name: format }));
        await waitFor(() => expect(engine.pending.length).toBe(before + 1));
        expect(engine.pending.at(-1)?.text.split('\n')[0]).toBe(first);
        engine.pending.at(-1)?.resolve();
      }
      await waitFor(() => expect(screen.getByTestId('mindmap-dialog-preview').querySelector('svg')).not.toBeNull());
      fireEvent.click(screen.getByRole('button', { name: 'Insert Mindmap' }));
      expect(onOpenChange).toHaveBeenCalledWith(false);
      await vi.advanceTimersByTimeAsync(INSERT_DELAY_MS + 10);
      const [block] = mermaidBlocks(editor);
      expect(block.attrs?.code).toBe('mindmap\n  root(("Plan"))\n    Setup\n    Usage');
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows a render failure in the preview', async () => {
    const engine = createTestEngine();
    setDiagramEngineLoader(async () => engine.engine);
    inRouter(<DiagramsMindmapsDialog open onOpenChange={() => undefined} editor={makeEditor()} documentId="d1" />);
    fireEvent.click(screen.getByRole('button', { name: 'graph' }));
    await waitFor(() => expect(engine.pending.length).toBeGreaterThan(0));
    engine.pending.at(-1)?.reject(new Error('Parse error on line 2'));
    expect(await screen.findByText('⚠️ Diagram Render Error')).toBeTruthy();
    expect(screen.getByText('Parse error on line 2')).toBeTruthy();
  });

  it.each([
    ['Generate in Studio', '/workspace/doc/d1/mindmap?mode=generate&type=mindmap'],
    ['Open Studio', '/workspace/doc/d1/mindmap?mode=clean'],
  ])('"%s" opens %s', async (button, path) => {
    inRouter(<DiagramsMindmapsDialog open onOpenChange={() => undefined} editor={makeEditor()} documentId="d1" />);
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Open Studio' }));
    fireEvent.click(await screen.findByRole('button', { name: button }));
    expect(screen.getByTestId('where').textContent).toBe(path);
  });

  it('needs a saved document for the studio and shows the assistant tab only when given', async () => {
    inRouter(<DiagramsMindmapsDialog open onOpenChange={() => undefined} editor={makeEditor()} aiGenerate={<p>assistant here</p>} />);
    expect(screen.getByRole('tab', { name: 'AI Generate' })).toBeTruthy();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Open Studio' }));
    expect(await screen.findByText('Document must be saved before opening in Studio')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Open Studio' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('says when the selection is the source', () => {
    const editor = makeEditor();
    selectText(editor, 'Intro');
    inRouter(<DiagramsMindmapsDialog open onOpenChange={() => undefined} editor={editor} documentId="d1" />);
    expect(screen.getByText('📝 Using selected text (5 characters)')).toBeTruthy();
  });
});

describe('Mindmap Generator', () => {
  it('leaves a studio session for its own document and opens that studio', () => {
    const createSession = vi.fn(() => ({ sessionId: 'es-1', stored: true }));
    const editor = makeEditor();
    inRouter(<MindmapGeneratorDialog open onOpenChange={() => undefined} editor={editor} documentId="d1" documentTitle="Plan doc" sessions={{ createSession }} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open in Studio' }));
    expect(createSession).toHaveBeenCalledWith(
      expect.objectContaining({
        documentId: 'd1',
        documentTitle: 'Plan doc',
        diagramFormat: 'flowchart',
        diagramCode: expect.stringMatching(/^flowchart TD\n {2}node_1\["Plan"\]/),
        returnUrl: '/workspace',
        generationMode: 'document',
      }),
    );
    expect(screen.getByTestId('where').textContent).toBe('/workspace/doc/d1/mindmap?mode=clean');
  });

  it('inserts the previewed format', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const editor = makeEditor();
      inRouter(<MindmapGeneratorDialog open onOpenChange={() => undefined} editor={editor} documentId="d1" />);
      expect(screen.queryByRole('button', { name: /AI-Powered/ })).toBeNull();
      fireEvent.click(screen.getByRole('button', { name: 'Graph' }));
      fireEvent.click(screen.getByRole('button', { name: 'Insert Graph Diagram' }));
      await vi.advanceTimersByTimeAsync(INSERT_DELAY_MS + 10);
      expect(mermaidBlocks(editor)[0]?.attrs?.code).toMatch(/^graph TD\n/);
      expect(screen.getByRole('button', { name: 'Insert Mindmap Diagram' })).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});
