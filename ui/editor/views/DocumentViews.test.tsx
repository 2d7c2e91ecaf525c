// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useRef } from 'react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../testing/editorFixture';
import { DocumentViews } from './DocumentViews';
import { VIEW_MODES_KEY } from './viewModes';

const makeEditor = setupTestEditors();

function Page({ editor, documentId, readingWidth }: { editor: Editor; documentId: string; readingWidth?: string }) {
  const programmatic = useRef(false);
  return (
    <DocumentViews
      documentId={documentId}
      editor={editor}
      element={editor.options.element as HTMLElement}
      programmatic={programmatic}
      editable
      title="Notes"
      preferences={readingWidth === undefined ? undefined : { readingWidth }}
    />
  );
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('document views: find in the source and the reader', () => {
  it('finds and replaces in the Markdown source with Ctrl+F, and the change reaches the document', async () => {
    localStorage.setItem(VIEW_MODES_KEY, JSON.stringify({ doc_find: 'markdown' }));
    const editor = makeEditor();
    editor.commands.setContent('<h1>Pets</h1><p>cat and cat</p>');
    render(<Page editor={editor} documentId="doc_find" />);
    const source = screen.getByRole('textbox', { name: 'Markdown source' }) as HTMLTextAreaElement;
    expect(source.value).toContain('cat and cat');
    fireEvent.keyDown(window, { key: 'f', ctrlKey: true });
    const bar = screen.getByRole('search', { name: 'Find in Markdown source' });
    fireEvent.change(within(bar).getByLabelText('Find...'), { target: { value: 'CAT' } });
    expect(within(bar).getByText('1 / 2')).toBeTruthy();
    fireEvent.click(within(bar).getByRole('button', { name: 'Toggle Replace' }));
    fireEvent.change(within(bar).getByLabelText('Replace...'), { target: { value: 'dog' } });
    fireEvent.click(within(bar).getByRole('button', { name: 'Replace All' }));
    expect(source.value).toContain('dog and dog');
    // Leaving the source applies the pending change at once.
    fireEvent.click(screen.getByRole('button', { name: 'Visual' }));
    expect(editor.getText()).toContain('dog and dog');
    expect(screen.queryByRole('search')).toBeNull();
  });

  it('opens the reader from the view switch with what the current view shows', async () => {
    localStorage.setItem(VIEW_MODES_KEY, JSON.stringify({ doc_read: 'markdown' }));
    const editor = makeEditor();
    editor.commands.setContent('<p>From the editor</p>');
    render(<Page editor={editor} documentId="doc_read" />);
    const source = screen.getByRole('textbox', { name: 'Markdown source' }) as HTMLTextAreaElement;
    fireEvent.input(source, { target: { value: '# Typed\n\nTyped in the source just now' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Reader' }));
    });
    const reader = await screen.findByRole('dialog', { name: 'Reader: Notes' });
    expect(reader.querySelector('h1')?.textContent).toBe('Typed');
    expect(reader.querySelector('p')?.textContent).toBe('Typed in the source just now');
    // Ctrl+M belongs to the reader while it is open.
    fireEvent.keyDown(window, { key: 'm', ctrlKey: true });
    expect(document.querySelector('.doc-views')?.getAttribute('data-view')).toBe('markdown');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Reader: Notes' })).toBeNull();
    expect(editor.getText()).toContain('Typed in the source just now');
  });

  it.each([
    [undefined, '820px'],
    ['narrow', '680px'],
    ['wide', '1040px'],
    ['full', 'none'],
    ['enormous', '820px'],
  ])('sets the text column for the reading width %s to %s', (readingWidth, width) => {
    const editor = makeEditor();
    const { container } = render(<Page editor={editor} documentId="doc_width" readingWidth={readingWidth} />);
    expect(container.querySelector<HTMLElement>('.doc-views')!.style.getPropertyValue('--doc-column-width')).toBe(width);
  });
});
