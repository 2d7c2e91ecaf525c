// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HeadingsMindmapView } from './HeadingsMindmapView';
import type { OutlineRenderer } from './renderer';

afterEach(cleanup);

function fakeRenderer() {
  const drawn: string[] = [];
  const destroy = vi.fn();
  const renderer: OutlineRenderer = {
    transform: (outline) => ({ content: outline, children: [] }) as never,
    draw: async (svg, root) => {
      drawn.push((root as { content: string }).content);
      svg.setAttribute('data-drawn', String(drawn.length));
      return { destroy };
    },
  };
  return { renderer, drawn, destroy };
}

describe('HeadingsMindmapView', () => {
  it('draws the outline, reads the headings again on Refresh, and goes back', async () => {
    const { renderer, drawn } = fakeRenderer();
    let headings = [{ level: 1, text: 'One' }];
    const onBack = vi.fn();
    render(<HeadingsMindmapView title="Doc" readHeadings={() => headings} onBack={onBack} loadRenderer={async () => renderer} />);
    expect(screen.getByText('Auto-generated from headings')).toBeTruthy();
    await waitFor(() => expect(drawn).toEqual(['# Doc\n# One']));
    headings = [{ level: 1, text: 'One' }, { level: 2, text: 'Two' }];
    fireEvent.click(screen.getByTitle('Refresh mind map'));
    await waitFor(() => expect(drawn.at(-1)).toBe('# Doc\n# One\n## Two'));
    fireEvent.click(screen.getByText('Back to Editor'));
    expect(onBack).toHaveBeenCalledOnce();
  });

  it('shows the loading text until the renderer arrives', async () => {
    const { renderer } = fakeRenderer();
    let resolve: (r: OutlineRenderer) => void = () => undefined;
    const pending = new Promise<OutlineRenderer>((r) => (resolve = r));
    render(<HeadingsMindmapView readHeadings={() => []} onBack={() => undefined} loadRenderer={() => pending} />);
    expect(screen.getByText('Loading mind map...')).toBeTruthy();
    await act(async () => resolve(renderer));
    await waitFor(() => expect(screen.queryByText('Loading mind map...')).toBeNull());
  });

  it('logs a renderer failure and leaves the area empty', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(<HeadingsMindmapView readHeadings={() => []} onBack={() => undefined} loadRenderer={async () => Promise.reject(new Error('no renderer'))} />);
    await waitFor(() => expect(warn).toHaveBeenCalledWith('Markmap preview unavailable:', expect.any(Error)));
    expect(screen.queryByText('Loading mind map...')).toBeNull();
    expect(screen.getByTestId('headings-mindmap').childNodes.length).toBe(0);
    warn.mockRestore();
  });

  it('drops the drawing when it goes away', async () => {
    const { renderer, destroy } = fakeRenderer();
    const view = render(<HeadingsMindmapView readHeadings={() => []} onBack={() => undefined} loadRenderer={async () => renderer} />);
    await waitFor(() => expect(screen.getByTestId('headings-mindmap').getAttribute('data-drawn')).toBe('1'));
    view.unmount();
    expect(destroy).toHaveBeenCalled();
  });
});
