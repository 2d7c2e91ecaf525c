// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Editor, JSONContent } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { InsertTableDialog } from './InsertTableDialog';

const makeEditor = setupTestEditors();
afterEach(() => {
  cleanup();
});

function tableShape(editor: Editor): { rows: number; cols: number[]; header: boolean } | null {
  const table = (editor.getJSON() as JSONContent).content!.find((n) => n.type === 'table');
  if (!table) return null;
  const rows = table.content ?? [];
  return { rows: rows.length, cols: rows.map((r) => (r.content ?? []).length), header: (rows[0]?.content ?? []).every((c) => c.type === 'tableHeader') };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const previewText = () => document.querySelector('.insert-table-preview-text')!.textContent;

describe('"Insert Table" dialog', () => {
  it('shows its texts and defaults: 3 × 3 with a header row, the 3×3 preset ticked', () => {
    render(<InsertTableDialog open onOpenChange={() => {}} editor={makeEditor()} />);
    expect(screen.getByText('Choose the dimensions for your table')).toBeTruthy();
    expect(screen.getByText('Quick Presets')).toBeTruthy();
    expect(field('Rows').value).toBe('3');
    expect(field('Columns').value).toBe('3');
    expect((screen.getByLabelText('Include header row') as HTMLInputElement).checked).toBe(true);
    expect(previewText()).toBe('3 rows × 3 columns (first row = header)');
    const pressed = screen.getAllByRole('button', { pressed: true });
    expect(pressed.map((b) => b.textContent)).toEqual(['✓ 3×3']);
    expect(document.querySelectorAll('.insert-table-preview-cell').length).toBe(9);
    expect(document.querySelectorAll('.insert-table-preview-cell.is-header').length).toBe(3);
  });

  it('limits typed sizes: 25 rows give 20, unreadable columns give 1, and the preview follows', () => {
    render(<InsertTableDialog open onOpenChange={() => {}} editor={makeEditor()} />);
    fireEvent.change(field('Rows'), { target: { value: '25' } });
    fireEvent.change(field('Columns'), { target: { value: '' } });
    expect(previewText()).toBe('20 rows × 1 column (first row = header)');
    fireEvent.blur(field('Rows'));
    expect(field('Rows').value).toBe('20');
    fireEvent.click(screen.getByLabelText('Include header row'));
    expect(previewText()).toBe('20 rows × 1 column');
    expect(document.querySelectorAll('.insert-table-preview-cell.is-header').length).toBe(0);
    expect(screen.queryAllByRole('button', { pressed: true })).toEqual([]);
  });

  it('picks a preset and ticks it', () => {
    render(<InsertTableDialog open onOpenChange={() => {}} editor={makeEditor()} />);
    fireEvent.click(screen.getByRole('button', { name: '3×5' }));
    expect(field('Rows').value).toBe('3');
    expect(field('Columns').value).toBe('5');
    expect(screen.getAllByRole('button', { pressed: true }).map((b) => b.textContent)).toEqual(['✓ 3×5']);
  });

  it('inserts a 20 × 20 table at the selection, closes, and opens again at 3, 3, header on', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>Before</p>');
    const onOpenChange = vi.fn();
    const { rerender } = render(<InsertTableDialog open onOpenChange={onOpenChange} editor={editor} />);
    fireEvent.change(field('Rows'), { target: { value: '20' } });
    fireEvent.change(field('Columns'), { target: { value: '20' } });
    fireEvent.click(screen.getByLabelText('Include header row'));
    fireEvent.click(screen.getByRole('button', { name: 'Insert Table' }));
    expect(tableShape(editor)).toEqual({ rows: 20, cols: Array(20).fill(20), header: false });
    expect(onOpenChange).toHaveBeenCalledWith(false);
    rerender(<InsertTableDialog open={false} onOpenChange={onOpenChange} editor={editor} />);
    rerender(<InsertTableDialog open onOpenChange={onOpenChange} editor={editor} />);
    expect(field('Rows').value).toBe('3');
    expect(field('Columns').value).toBe('3');
    expect((screen.getByLabelText('Include header row') as HTMLInputElement).checked).toBe(true);
  });

  it('keeps its values on Cancel and inserts nothing', () => {
    const editor = makeEditor();
    const onOpenChange = vi.fn();
    render(<InsertTableDialog open onOpenChange={onOpenChange} editor={editor} />);
    fireEvent.change(field('Rows'), { target: { value: '5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(tableShape(editor)).toBeNull();
    expect(field('Rows').value).toBe('5');
  });

  it('does nothing in a read-only editor', () => {
    const editor = makeEditor({ editable: false });
    render(<InsertTableDialog open onOpenChange={() => {}} editor={editor} />);
    const insert = screen.getByRole('button', { name: 'Insert Table' }) as HTMLButtonElement;
    expect(insert.disabled).toBe(true);
    fireEvent.submit(insert.closest('form')!);
    expect(tableShape(editor)).toBeNull();
  });
});
