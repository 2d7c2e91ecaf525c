// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createRef, type RefObject } from 'react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { SourceFindBar, scrollTopForMatch } from './SourceFindBar';

afterEach(cleanup);

function setup(text: string, options: { readOnly?: boolean; selection?: [number, number] } = {}) {
  const textarea = document.createElement('textarea');
  textarea.value = text;
  document.body.append(textarea);
  if (options.selection) textarea.setSelectionRange(...options.selection);
  const ref = createRef<HTMLTextAreaElement>() as RefObject<HTMLTextAreaElement> & { current: HTMLTextAreaElement };
  ref.current = textarea;
  const onReplace = vi.fn((next: string) => {
    textarea.value = next;
  });
  const onClose = vi.fn();
  render(<SourceFindBar textarea={ref} readOnly={options.readOnly ?? false} onReplace={onReplace} onClose={onClose} />);
  const find = screen.getByLabelText('Find...') as HTMLInputElement;
  const selected = () => textarea.value.slice(textarea.selectionStart, textarea.selectionEnd);
  return { textarea, onReplace, onClose, find, selected, count: () => screen.getByRole('search').querySelector('.find-bar-count')!.textContent };
}

describe('source find bar', () => {
  it('finds case-insensitively, selects the current hit and wraps with Enter and Shift+Enter', () => {
    const { textarea, find, count, selected } = setup('Alpha beta ALPHA gamma alpha');
    fireEvent.change(find, { target: { value: 'alpha' } });
    expect(count()).toBe('1 / 3');
    expect([textarea.selectionStart, textarea.selectionEnd]).toEqual([0, 5]);
    fireEvent.keyDown(find, { key: 'Enter' });
    expect(count()).toBe('2 / 3');
    expect(selected()).toBe('ALPHA');
    fireEvent.keyDown(find, { key: 'Enter' });
    fireEvent.keyDown(find, { key: 'Enter' });
    expect(count()).toBe('1 / 3');
    fireEvent.keyDown(find, { key: 'Enter', shiftKey: true });
    expect(count()).toBe('3 / 3');
    expect(textarea.selectionStart).toBe(23);
  });

  it('switches case sensitivity and says "No results"', () => {
    const { find, count } = setup('Alpha beta ALPHA');
    fireEvent.change(find, { target: { value: 'alpha' } });
    fireEvent.click(screen.getByRole('button', { name: 'Case sensitive' }));
    expect(count()).toBe('No results');
    fireEvent.change(find, { target: { value: 'ALPHA' } });
    expect(count()).toBe('1 / 1');
  });

  it('takes a short selection as the term, not a long one', () => {
    expect(setup('one two three', { selection: [4, 7] }).find.value).toBe('two');
    cleanup();
    const long = 'x'.repeat(150);
    expect(setup(long, { selection: [0, 120] }).find.value).toBe('');
  });

  it('replaces the current hit, then all hits, through the source', () => {
    const { find, onReplace, count, textarea } = setup('cat dog cat bird cat');
    fireEvent.change(find, { target: { value: 'cat' } });
    fireEvent.keyDown(find, { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Toggle Replace' }));
    fireEvent.change(screen.getByLabelText('Replace...'), { target: { value: 'owl' } });
    fireEvent.click(screen.getByRole('button', { name: 'Replace' }));
    expect(onReplace).toHaveBeenLastCalledWith('cat dog owl bird cat', { from: 8, to: 11 });
    expect(count()).toBe('2 / 2');
    fireEvent.click(screen.getByRole('button', { name: 'Replace All' }));
    expect(textarea.value).toBe('owl dog owl bird owl');
    expect(count()).toBe('No results');
  });

  it('replaces nothing in a read-only source and closes with Escape', () => {
    const { find, onReplace, onClose } = setup('cat', { readOnly: true });
    fireEvent.change(find, { target: { value: 'cat' } });
    fireEvent.click(screen.getByRole('button', { name: 'Toggle Replace' }));
    expect((screen.getByRole('button', { name: 'Replace All' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Replace All' }));
    expect(onReplace).not.toHaveBeenCalled();
    fireEvent.keyDown(find, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    // 10 lines of 20 px in a 100 px view scrolled to 0: line 2 is in view, line 8 is not.
    [2, 0, null],
    [8, 0, 160 - 100 / 3],
    // Within 20 px of the top edge: brought a third down.
    [5, 95, 100 - 100 / 3],
    [0, 50, 0],
  ])('a hit on line %i with scrollTop %i scrolls to %s', (line, scrollTop, expected) => {
    const text = Array.from({ length: 10 }, (_, i) => `line ${i}`).join('\n');
    const from = text.indexOf(`line ${line}`);
    const top = scrollTopForMatch(text, { from, to: from + 4 }, scrollTop, 200, 100);
    if (expected === null) expect(top).toBeNull();
    else expect(top).toBeCloseTo(expected);
  });
});
