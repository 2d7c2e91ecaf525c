// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { setupTestEditors } from '../../testing/editorFixture';
import { countLabels, countText } from './counts';
import { COUNT_DELAY_MS, StatusCounts } from './StatusCounts';

const makeEditor = setupTestEditors();
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('word and character counts', () => {
  it.each([
    ['', 0, 0],
    ['   ', 0, 3],
    ['one', 1, 3],
    ['one two', 1 + 1, 7],
    ['  lead and trail  ', 3, 18],
    ['tabs\tand\nlines\r\nmix', 4, 19],
    ['non\u00a0breaking', 2, 12],
    ['naïve café 🙂', 3, 13],
  ])('%j → %d words, %d chars', (text, words, chars) => {
    expect(countText(text)).toEqual({ words, chars });
  });

  it('labels use digit grouping and no limit', () => {
    expect(countLabels({ words: 1234567, chars: 1 })).toEqual(['1,234,567 words', '1 chars']);
  });
});

describe('status line', () => {
  it('counts the visual text with blocks joined by a blank line, and follows edits within 300 ms', () => {
    vi.useFakeTimers();
    const editor = makeEditor();
    editor.commands.setContent('<h1>Title here</h1><p>one two</p>');
    render(<StatusCounts editor={editor} view="wysiwyg" sourceText={() => null} />);
    // "Title here" + "\n\n" + "one two"
    expect(screen.getByText('4 words')).toBeTruthy();
    expect(screen.getByText('19 chars')).toBeTruthy();
    act(() => void editor.commands.insertContentAt(editor.state.doc.content.size - 1, ' three'));
    expect(screen.getByText('4 words')).toBeTruthy();
    act(() => void vi.advanceTimersByTime(COUNT_DELAY_MS));
    expect(screen.getByText('5 words')).toBeTruthy();
    expect(screen.getByText('25 chars')).toBeTruthy();
  });

  it('in the source views counts the Markdown text, and its typing', () => {
    vi.useFakeTimers();
    const editor = makeEditor();
    editor.commands.setContent('<p>a b c d e f</p>');
    const textarea = document.createElement('textarea');
    textarea.value = '# Title';
    const { container } = render(
      <div className="doc-views">
        <StatusCounts editor={editor} view="markdown" sourceText={() => textarea.value} />
      </div>,
    );
    container.firstElementChild!.append(textarea);
    expect(screen.getByText('2 words')).toBeTruthy();
    expect(screen.getByText('7 chars')).toBeTruthy();
    textarea.value = '# Title and more';
    act(() => {
      textarea.dispatchEvent(new Event('input', { bubbles: true }));
      vi.advanceTimersByTime(COUNT_DELAY_MS);
    });
    expect(screen.getByText('4 words')).toBeTruthy();
  });
});
