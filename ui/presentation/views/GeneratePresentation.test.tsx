// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { fakeAiService, type FakeAiRequest } from '../../ai/testing/fakeAi';
import { PresentationGenerationFlow, TOO_MANY_CALLS, type GenerationLibrary } from './GeneratePresentation';
import type { CanvasNode } from '../../mindmap/model/types';

let where = '';
function Probe() {
  where = useLocation().pathname;
  return null;
}

const MAP = {
  title: 'Launch',
  nodes: [
    { id: 'r', type: 'mindNode', position: { x: 0, y: 0 }, data: { label: 'Launch' } },
    { id: 'a', type: 'mindNode', position: { x: 0, y: 0 }, data: { label: 'Risks' } },
  ] as CanvasNode[],
  edges: [{ id: 'e', source: 'r', target: 'a' }],
};

function answer(req: FakeAiRequest): string {
  if (req.prompt.startsWith('You are a presentation expert.')) return JSON.stringify({ suggestedSlides: [{ type: 'title' }, { type: 'bullets', title: 'Risks' }, { type: 'section', title: 'End' }] });
  if (req.prompt.startsWith('Create 3-5 bullet points')) return '{"bullets": ["One", "Two", "Three"]}';
  return 'Notes.';
}

function library(workspace: boolean) {
  const created: Array<Parameters<GenerationLibrary['createDocument']>[0]> = [];
  const lib: GenerationLibrary = {
    getCurrentWorkspace: async () => (workspace ? ({ id: 'ws_1' } as never) : null),
    createDocument: async (input) => {
      created.push(input);
      return { id: 'doc_new' } as never;
    },
  };
  return { lib, created };
}

function renderFlow(lib: GenerationLibrary, documentId: string | undefined, ai = fakeAiService(answer)) {
  const onClose = vi.fn();
  render(
    <MemoryRouter initialEntries={['/studio']}>
      <Probe />
      <PresentationGenerationFlow map={MAP} documentId={documentId} onClose={onClose} ai={ai.service} library={lib} />
    </MemoryRouter>,
  );
  return { onClose, ai };
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe('generating from the studio', () => {
  it('the dialog estimates calls and refuses more than 20', () => {
    renderFlow(library(true).lib, 'doc_map');
    expect(screen.getByText('Estimated: 13 API calls (65% of limit)')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Number of Slides'), { target: { value: '10' } });
    expect(screen.getByText('Estimated: 21 API calls (105% of limit)')).toBeTruthy();
    expect(screen.getByText(TOO_MANY_CALLS)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    expect(screen.getByRole('dialog', { name: 'Generate Presentation' })).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Generate speaker notes'));
    expect(screen.getByText('Estimated: 11 API calls (55% of limit)')).toBeTruthy();
    expect(screen.queryByText(TOO_MANY_CALLS)).toBeNull();
    expect(screen.queryByText('AI Image')).toBeNull();
    expect(screen.getAllByRole('button', { pressed: false }).length + screen.getAllByRole('button', { pressed: true }).length).toBe(9);
  });

  it('on a document route, saves a presentation document "<map> - Presentation" and opens its slides', async () => {
    localStorage.setItem('presentation-session', 'x');
    localStorage.setItem('editor-pres-session-1', 'x');
    localStorage.setItem('keep-me', 'x');
    const { lib, created } = library(true);
    renderFlow(lib, 'doc_map');
    fireEvent.change(screen.getByLabelText('Number of Slides'), { target: { value: '3' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    expect(await screen.findByText('Generating Your Presentation')).toBeTruthy();
    await waitFor(() => expect(created).toHaveLength(1));
    expect(created[0]).toMatchObject({ workspaceId: 'ws_1', title: 'Launch - Presentation', type: 'presentation' });
    const deck = JSON.parse(created[0].content!);
    expect(deck.slides.map((s: { layout: string }) => s.layout)).toEqual(['title', 'bullets', 'section']);
    expect(deck.metadata).toMatchObject({ themeId: 'vanilla', sourceDocumentId: 'doc_map', createdFrom: 'both' });
    expect(localStorage.getItem('presentation-session')).toBeNull();
    expect(localStorage.getItem('editor-pres-session-1')).toBeNull();
    expect(localStorage.getItem('keep-me')).toBe('x');
    await waitFor(() => expect(where).toBe('/workspace/doc/doc_new/slides'), { timeout: 5000 });
  });

  it('with no current workspace the deck is kept stand-alone instead of in a workspace nobody lists', async () => {
    const { lib, created } = library(false);
    renderFlow(lib, 'doc_map');
    fireEvent.change(screen.getByLabelText('Number of Slides'), { target: { value: '3' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    await waitFor(() => expect(where).toMatch(/^\/presentation\/pres-\d+-[0-9a-z]{9}\/edit$/), { timeout: 5000 });
    expect(created).toHaveLength(0);
    const id = where.split('/')[2];
    expect(JSON.parse(localStorage.getItem(`presentation-${id}`)!).slides).toHaveLength(3);
  });

  it('a truncated structure answer shows the failure and stores nothing', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { lib, created } = library(true);
    renderFlow(lib, 'doc_map', fakeAiService(() => '{"suggestedSlides": [{"type": "tit'));
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    expect((await screen.findByRole('alert')).textContent).toMatch(/^Generation failed: /);
    expect(created).toHaveLength(0);
    expect(errors.mock.calls[0][0]).toBe('❌ Failed to generate presentation:');
    errors.mockRestore();
  });

  it('Cancel aborts the request in flight', async () => {
    let aborted = false;
    const ai = fakeAiService((_req, signal) => new Promise((_r, reject) => signal?.addEventListener('abort', () => {
      aborted = true;
      reject(new DOMException('stop', 'AbortError'));
    })));
    const { lib, created } = library(true);
    const { onClose } = renderFlow(lib, 'doc_map', ai);
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(aborted).toBe(true));
    expect(onClose).toHaveBeenCalled();
    expect(created).toHaveLength(0);
  });
});
