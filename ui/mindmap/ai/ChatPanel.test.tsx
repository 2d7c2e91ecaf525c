// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChatPanel, type ChatPanelProps } from './ChatPanel';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function panel(over: Partial<ChatPanelProps> = {}) {
  const props: ChatPanelProps = {
    mode: 'command',
    onMode: () => undefined,
    messages: [],
    pending: false,
    canUndo: false,
    canRedo: false,
    onUndo: () => undefined,
    onRedo: () => undefined,
    onClose: () => undefined,
    onSend: vi.fn(),
    nodes: [
      { id: 'a', label: 'Say "hi" now' },
      { id: 'b', label: 'Budget' },
      { id: 'c', label: 'Say more' },
    ],
    contextLine: null,
    ...over,
  };
  return { props, view: render(<ChatPanel {...props} />) };
}

describe('chat panel', () => {
  it('types AI messages 3 characters every 20 ms, as text', () => {
    vi.useFakeTimers();
    panel({ messages: [{ key: 1, role: 'ai', content: '<b>bold</b> answer', animate: true }] });
    const message = () => document.querySelector('[data-role="ai"]')!;
    expect(message().textContent).toBe('');
    act(() => void vi.advanceTimersByTime(20));
    expect(message().textContent).toBe('<b>');
    // Each step schedules the next once drawn.
    act(() => void vi.advanceTimersByTime(20));
    act(() => void vi.advanceTimersByTime(20));
    expect(message().textContent).toBe('<b>bold</');
    for (let i = 0; i < 10; i++) act(() => void vi.advanceTimersByTime(20));
    expect(message().textContent).toBe('<b>bold</b> answer');
    expect(message().querySelector('b')).toBeNull();
  });

  it('the / picker filters by the text after the last /, moves by arrows, and sends the picked id', () => {
    const { props } = panel();
    const input = screen.getByLabelText('Chat message');
    fireEvent.change(input, { target: { value: 'Enhance /say' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Say "hi" now', 'Say more']);
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect((input as HTMLTextAreaElement).value).toBe('Enhance "Say "hi" now"');
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(props.onSend).toHaveBeenCalledWith('Enhance "Say "hi" now"', 'a');
  });

  it('Escape closes the picker; Enter then sends the text as typed', () => {
    const { props } = panel({ mode: 'brainstorm' });
    const input = screen.getByPlaceholderText('Tell me what you want to create...');
    fireEvent.change(input, { target: { value: 'Ideas for /Bud' } });
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(props.onSend).toHaveBeenCalledWith('Ideas for /Bud', undefined);
  });
});
