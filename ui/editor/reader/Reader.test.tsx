// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { Reader } from './Reader';
import { NO_SPEECH } from './speech';
import { READER_SETTINGS_KEY } from './settings';

const words = (n: number) => Array.from({ length: n }, (_, i) => `word${i}`).join(' ');

function open(markdown: string, extra: Partial<Parameters<typeof Reader>[0]> = {}) {
  const onClose = vi.fn();
  render(<Reader documentId="doc_1" title="Guide" html={markdownToHtml(markdown)} text={markdown} onClose={onClose} {...extra} />);
  return { onClose, dialog: screen.getByRole('dialog', { name: 'Reader: Guide' }) };
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('reader', () => {
  it('shows the title, time, words, outline and badge, and keeps the page still', () => {
    const { dialog } = open(`# One\n\n${words(100)}\n\n## Two\n\ntext`);
    expect(within(dialog).getByText('Guide')).toBeTruthy();
    expect(within(dialog).getByText('< 1 min · 105 words')).toBeTruthy();
    expect(within(dialog).getByRole('tab', { name: 'Read' }).getAttribute('aria-selected')).toBe('true');
    const outline = within(dialog).getByRole('navigation', { name: 'Outline' });
    expect(within(outline).getAllByRole('button').map((b) => [b.textContent, b.style.paddingLeft])).toEqual([
      ['One', '8px'],
      ['Two', '20px'],
    ]);
    // The estimate counts the plain text (the source, markers included); the spans are the shown words.
    expect(dialog.querySelectorAll('.reader-content span.rw')).toHaveLength(103);
    expect(within(dialog).getByLabelText('Reading progress').textContent).toMatch(/0s.*105 \/ 105 words.*100%/);
    expect(document.body.style.overflow).toBe('hidden');
    cleanup();
    expect(document.body.style.overflow).toBe('');
  });

  it('says "No headings" without headings and uses "Untitled" without a title', () => {
    render(<Reader html="<p>plain</p>" text="plain" onClose={() => {}} />);
    expect(screen.getByRole('dialog', { name: 'Reader: Untitled' })).toBeTruthy();
    expect(screen.getByText('No headings')).toBeTruthy();
  });

  it('runs nothing from a hostile document', () => {
    const pwned = vi.fn();
    vi.stubGlobal('__pwned', pwned);
    const { dialog } = open('<img src=x onerror="window.__pwned()">\n\n<p onmouseover="window.__pwned()">hover</p>\n\n<script>window.__pwned()</script>');
    fireEvent.mouseOver(within(dialog).getByText('hover'));
    expect(dialog.querySelector('.reader-content')!.innerHTML).not.toMatch(/onerror|onmouseover|<script/);
    expect(pwned).not.toHaveBeenCalled();
  });

  it('opens the settings with S, closes them with Escape, then closes the reader', () => {
    const { onClose, dialog } = open('Some text');
    fireEvent.keyDown(window, { key: 's' });
    const panel = within(dialog).getByRole('dialog', { name: 'Reader Settings' });
    for (const section of ['Typography', 'Color Theme', 'Reading Focus', 'Bionic Reading', 'Focus Mode', 'Speed Reading', 'Text-to-Speech', 'Reading Ruler']) {
      expect(within(panel).getByRole('region', { name: section })).toBeTruthy();
    }
    expect(within(panel).getByText('Keeps the reading position vertically centered')).toBeTruthy();
    expect(within(panel).getByRole('option', { name: 'System Default' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(within(dialog).queryByRole('dialog', { name: 'Reader Settings' })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stores changed settings and applies them to the column', () => {
    const { dialog } = open('Some reading text');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Settings (S)' }));
    fireEvent.change(within(dialog).getByLabelText('Font Size'), { target: { value: '24' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Sepia' }));
    fireEvent.click(within(within(dialog).getByRole('region', { name: 'Bionic Reading' })).getByRole('switch'));
    const stored = JSON.parse(localStorage.getItem(READER_SETTINGS_KEY)!);
    expect(stored.state.settings).toMatchObject({ fontSize: 24, colorTheme: 'sepia', bionicEnabled: true });
    expect(dialog.classList.contains('reader-theme-sepia')).toBe(true);
    const column = dialog.querySelector<HTMLElement>('.reader-content')!;
    expect(column.style.getPropertyValue('--reader-font-size')).toBe('24px');
    expect(column.querySelector('strong.bionic-fix')?.textContent).toBe('So');
  });

  it('paces words in Auto mode and resets with R', () => {
    vi.useFakeTimers();
    try {
      const { dialog } = open('one two three four');
      fireEvent.click(within(dialog).getByRole('tab', { name: 'Auto' }));
      const column = dialog.querySelector('.reader-content')!;
      expect(column.classList.contains('reader-karaoke')).toBe(true);
      expect(within(dialog).getByText('200 WPM')).toBeTruthy();
      fireEvent.keyDown(window, { key: ' ' });
      expect(column.querySelector('.rw-active')?.textContent).toBe('one');
      act(() => void vi.advanceTimersByTime(300));
      expect(column.querySelector('.rw-active')?.textContent).toBe('two');
      expect(Array.from(column.querySelectorAll('.rw-past')).map((e) => e.textContent)).toEqual(['one']);
      fireEvent.keyDown(window, { key: '+' });
      expect(within(dialog).getByText('225 WPM')).toBeTruthy();
      fireEvent.keyDown(window, { key: 'r' });
      expect(column.querySelector('.rw-active, .rw-past')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('says so in Voice mode when there is no speech synthesis', () => {
    vi.stubGlobal('speechSynthesis', undefined);
    const { dialog } = open('Read me');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Voice' }));
    expect(within(dialog).getByText(NO_SPEECH)).toBeTruthy();
    expect((within(dialog).getByRole('button', { name: 'Play/Pause (Space)' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('reads segment after segment aloud and marks the one being read', () => {
    const spoken: { text: string; rate: number; onend?: () => void }[] = [];
    class Utterance {
      rate = 1;
      pitch = 1;
      voice: unknown = null;
      onend?: () => void;
      onerror?: () => void;
      constructor(public text: string) {}
    }
    const synth = { speak: (u: Utterance) => spoken.push(u), cancel: vi.fn(), pause: vi.fn(), resume: vi.fn(), getVoices: () => [], addEventListener() {}, removeEventListener() {} };
    vi.stubGlobal('speechSynthesis', synth);
    vi.stubGlobal('SpeechSynthesisUtterance', Utterance);
    const { dialog } = open('# Title\n\nFirst paragraph.\n\n- item');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Voice' }));
    fireEvent.keyDown(window, { key: ' ' });
    expect(spoken.map((u) => u.text)).toEqual(['Title']);
    expect(dialog.querySelector('.tts-active')?.textContent).toBe('Title');
    act(() => spoken[0].onend?.());
    expect(spoken.map((u) => u.text)).toEqual(['Title', 'First paragraph.']);
    expect(dialog.querySelector('.tts-active')?.tagName).toBe('P');
    fireEvent.keyDown(window, { key: 'ArrowUp' });
    expect(spoken.at(-1)).toMatchObject({ text: 'First paragraph.', rate: 1.25 });
    fireEvent.keyDown(window, { key: 'r' });
    expect(dialog.querySelector('.tts-active')).toBeNull();
  });

  it('looks a double-clicked word up and shows the answer as text', async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify([{ word: 'serene', phonetic: '/s/', meanings: [{ partOfSpeech: 'adjective', definitions: [{ definition: '<b>Calm</b>', example: 'a serene lake' }] }] }]), { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const lookup = { enabled: true, host: 'http://127.0.0.1:1' };
    const { dialog } = open('A serene lake', { lookup });
    const word = within(dialog).getByText('serene');
    fireEvent.doubleClick(word, { clientX: 50, clientY: 60 });
    const card = within(dialog).getByRole('dialog', { name: 'Definition of serene' });
    await waitFor(() => expect(within(card).getByText('<b>Calm</b>')).toBeTruthy());
    expect(card.querySelector('b')).toBeNull();
    expect(card.textContent).toContain('“a serene lake”');
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:1/api/v2/entries/en/serene', expect.anything());
    fireEvent.mouseDown(document.body);
    expect(within(dialog).queryByRole('dialog', { name: 'Definition of serene' })).toBeNull();
  });
});
