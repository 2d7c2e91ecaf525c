// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { createDocumentEditor } from '../core/createEditor';
import { setDiagramEngineLoader } from '../blocks/diagram/renderer';
import { createTestEngine } from '../blocks/diagram/testEngine';
import { InsertToolbar } from './InsertToolbar';
import { SAMPLE_FORMULA, insertChartOfType, insertFormula, insertTableOfContents } from './insertActions';

const editors: Editor[] = [];
function makeEditor(editable = true): Editor {
  const editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div'), editable });
  editor.commands.setContent('<p>Before</p>');
  editors.push(editor);
  return editor;
}
afterEach(() => {
  setDiagramEngineLoader(null);
  cleanup();
  while (editors.length) editors.pop()!.destroy();
});

const blocks = (editor: Editor): JSONContent[] => editor.getJSON().content ?? [];
const ofType = (editor: Editor, type: string) => blocks(editor).filter((node) => node.type === type);

describe('insert toolbar', () => {
  it('names every insert action it offers', () => {
    render(<InsertToolbar editor={makeEditor()} editable />);
    const names = screen.getAllByRole('button').map((b) => b.getAttribute('aria-label'));
    expect(names).toEqual(['Insert diagram', 'Insert formula', 'Insert table', 'Insert chart', 'Insert table of contents']);
    expect(screen.getByRole('toolbar', { name: 'Insert blocks' })).toBeTruthy();
  });

  it('inserts a bar chart and a table of contents at the selection', () => {
    const editor = makeEditor();
    render(<InsertToolbar editor={editor} editable />);
    fireEvent.click(screen.getByRole('button', { name: 'Insert chart' }));
    fireEvent.click(screen.getByRole('button', { name: 'Insert table of contents' }));
    const [chart] = ofType(editor, 'chartBlock');
    expect(JSON.parse(chart.attrs!.config as string)).toMatchObject({ chartType: 'bar', title: 'Chart Title' });
    expect(ofType(editor, 'toc')).toHaveLength(1);
    expect(editor.getText()).toContain('Before');
  });

  it('asks for a formula starting from the sample and inserts what the user typed as display math', async () => {
    const editor = makeEditor();
    render(<InsertToolbar editor={editor} editable />);
    fireEvent.click(screen.getByRole('button', { name: 'Insert formula' }));
    const field = (await screen.findByLabelText('LaTeX')) as HTMLTextAreaElement;
    expect(field.value).toBe(SAMPLE_FORMULA);
    fireEvent.change(field, { target: { value: '   ' } });
    expect((screen.getByRole('button', { name: 'Insert Formula' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: 'a^2 + b^2 = c^2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Insert Formula' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(ofType(editor, 'blockMath').map((n) => n.attrs!.latex)).toEqual(['a^2 + b^2 = c^2']);
  });

  it('inserts the diagram chosen in the diagram dialog, between two paragraphs', async () => {
    // The real renderer needs a layout engine jsdom lacks; its stand-in never finishes a preview.
    const test = createTestEngine();
    setDiagramEngineLoader(async () => test.engine);
    const editor = makeEditor();
    render(<InsertToolbar editor={editor} editable />);
    fireEvent.click(screen.getByRole('button', { name: 'Insert diagram' }));
    const dialog = await screen.findByRole('dialog', { name: 'Insert Diagram' });
    const code = (dialog.querySelector('textarea') as HTMLTextAreaElement).value;
    expect(code).toMatch(/^flowchart TD/);
    fireEvent.click(screen.getByRole('button', { name: 'Insert Diagram' }));
    await waitFor(() => expect(ofType(editor, 'mermaid')).toHaveLength(1));
    expect(ofType(editor, 'mermaid')[0].attrs!.code).toBe(code.trim());
    const types = blocks(editor).map((n) => n.type);
    const at = types.indexOf('mermaid');
    expect([types[at - 1], types[at + 1]]).toEqual(['paragraph', 'paragraph']);
  });

  it('opens the table dialog and inserts the chosen table', async () => {
    const editor = makeEditor();
    render(<InsertToolbar editor={editor} editable />);
    fireEvent.click(screen.getByRole('button', { name: 'Insert table' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Insert Table' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const [table] = ofType(editor, 'table');
    expect(table.content).toHaveLength(3);
    expect(table.content![0].content!.map((cell) => cell.type)).toEqual(['tableHeader', 'tableHeader', 'tableHeader']);
  });

  it('cancelling the formula dialog inserts nothing', async () => {
    const editor = makeEditor();
    render(<InsertToolbar editor={editor} editable />);
    const before = JSON.stringify(editor.getJSON());
    fireEvent.click(screen.getByRole('button', { name: 'Insert formula' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(JSON.stringify(editor.getJSON())).toBe(before);
  });

  it('is hidden while the editor is read-only', () => {
    const { container } = render(<InsertToolbar editor={makeEditor(false)} editable={false} />);
    expect(container.childElementCount).toBe(0);
    expect(screen.queryByRole('toolbar')).toBeNull();
  });
});

describe('insert actions', () => {
  const actions: [string, (editor: Editor) => boolean][] = [
    ['formula', (editor) => insertFormula(editor, 'x')],
    ['chart', (editor) => insertChartOfType(editor, 'pie')],
    ['table of contents', (editor) => insertTableOfContents(editor)],
  ];

  it.each(actions)('%s: does nothing on a read-only editor', (_name, act) => {
    const editor = makeEditor(false);
    const before = JSON.stringify(editor.getJSON());
    expect(act(editor)).toBe(false);
    expect(JSON.stringify(editor.getJSON())).toBe(before);
  });

  it.each(actions)('%s: does nothing once the editor is destroyed', (_name, act) => {
    const editor = makeEditor();
    editor.destroy();
    expect(act(editor)).toBe(false);
  });

  it('a blank formula inserts nothing; a chart keeps the asked type', () => {
    const editor = makeEditor();
    expect(insertFormula(editor, ' \n ')).toBe(false);
    expect(ofType(editor, 'blockMath')).toHaveLength(0);
    expect(insertChartOfType(editor, 'radar')).toBe(true);
    expect(JSON.parse(ofType(editor, 'chartBlock')[0].attrs!.config as string).chartType).toBe('radar');
  });
});

describe('inserting blocks one after the other', () => {
  it('keeps every block and leaves the cursor in a paragraph after the last one', () => {
    const editor = makeEditor();
    editor.commands.setTextSelection(7);
    expect(insertChartOfType(editor)).toBe(true);
    expect(insertTableOfContents(editor)).toBe(true);
    expect(insertFormula(editor, 'e^{i\\pi} = -1')).toBe(true);
    expect(blocks(editor).map((n) => n.type)).toEqual(['paragraph', 'chartBlock', 'toc', 'blockMath', 'paragraph']);
    expect(editor.state.selection.$from.parent.type.name).toBe('paragraph');
    editor.commands.insertContent('after');
    expect(blocks(editor).at(-1)).toMatchObject({ type: 'paragraph', content: [{ text: 'after' }] });
  });

  it('inserted at the very end of the document, a block still gets a paragraph after it', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-toc=""></div>');
    editor.commands.setNodeSelection(0);
    expect(insertChartOfType(editor, 'line')).toBe(true);
    const types = blocks(editor).map((n) => n.type);
    expect(types.at(-1)).toBe('paragraph');
    expect(types).toContain('chartBlock');
    expect(editor.state.selection.$from.parent.type.name).toBe('paragraph');
  });
});
