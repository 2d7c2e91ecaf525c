// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setupTestEditors } from '../../testing/editorFixture';
import { FindReplaceBar, NO_RESULTS, searchPosition } from './FindReplaceBar';
import { searchStateOf } from './searchAndReplace';

const makeEditor = setupTestEditors();
afterEach(cleanup);

function renderBar(html: string, { showReplace = false, editable = true } = {}) {
  const editor = makeEditor({ editable });
  editor.commands.setContent(html);
  const onClose = vi.fn();
  const onToggleReplace = vi.fn();
  render(<FindReplaceBar editor={editor} showReplace={showReplace} onClose={onClose} onToggleReplace={onToggleReplace} />);
  return { editor, onClose, onToggleReplace };
}

describe('searchPosition', () => {
  it.each([
    ['', 0, 0, ''],
    ['x', 0, 0, NO_RESULTS],
    ['x', 0, 3, '1/3'],
    ['x', 2, 3, '3/3'],
  ])('%j %i of %i → %j', (term, index, total, expected) => {
    expect(searchPosition(term, index, total)).toBe(expected);
  });
});

describe('find bar', () => {
  it('typing searches, Enter and Shift+Enter move, Escape closes and clears', () => {
    const { editor, onClose } = renderBar('<p>one two one one</p>');
    const input = screen.getByPlaceholderText('Find...');
    fireEvent.change(input, { target: { value: 'one' } });
    expect(screen.getByText('1/3')).toBeTruthy();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByText('2/3')).toBeTruthy();
    fireEvent.keyDown(input, { key: 'Enter', shiftKey: true });
    fireEvent.keyDown(input, { key: 'Enter', shiftKey: true });
    expect(screen.getByText('3/3')).toBeTruthy();
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    expect(searchStateOf(editor).results).toEqual([]);
  });

  it('shows "No results" and has every button', () => {
    renderBar('<p>abc</p>', { showReplace: true });
    fireEvent.change(screen.getByPlaceholderText('Find...'), { target: { value: 'zzz' } });
    expect(screen.getByText('No results')).toBeTruthy();
    for (const label of ['Case sensitive', 'Previous (Shift+Enter)', 'Next (Enter)', 'Toggle Replace', 'Close (Esc)']) expect(screen.getByLabelText(label)).toBeTruthy();
    expect(screen.getByPlaceholderText('Replace...')).toBeTruthy();
    expect(screen.getByText('Replace')).toBeTruthy();
    expect(screen.getByText('Replace All')).toBeTruthy();
  });

  it('case switch and Replace All', () => {
    const { editor } = renderBar('<p>Cat cat</p>', { showReplace: true });
    fireEvent.change(screen.getByPlaceholderText('Find...'), { target: { value: 'cat' } });
    expect(screen.getByText('1/2')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Case sensitive'));
    expect(screen.getByText('1/1')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('Replace...'), { target: { value: 'dog' } });
    act(() => {
      fireEvent.click(screen.getByText('Replace All'));
    });
    expect(editor.getText()).toBe('Cat dog');
  });

  it('replacing is off in a read-only editor', () => {
    renderBar('<p>a a</p>', { showReplace: true, editable: false });
    fireEvent.change(screen.getByPlaceholderText('Find...'), { target: { value: 'a' } });
    expect((screen.getByText('Replace All') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByText('Replace') as HTMLButtonElement).disabled).toBe(true);
  });
});
