// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import SlideEditorPage from './SlideEditorPage';
import PresenterPage from './PresenterPage';
import { DeckDocumentsContext } from './useDeck';
import type { DeckDocuments } from '../store/deckStore';
import type { DocumentRecord } from '../../data/records';
import type { Slide } from '../model/types';

let where = '';
function Probe() {
  where = useLocation().pathname;
  return null;
}

const slide = (n: number, over: Partial<Slide> = {}): Slide => ({ id: `s${n}`, order: n - 1, layout: 'content', content: { title: `Slide ${n}` }, speakerNotes: `Notes ${n}`, ...over });
const deck = (slides: Slide[], extra: Record<string, unknown> = {}) => ({ id: 'pres-1-abcdefghi', title: 'Deck', slides, metadata: { createdFrom: 'editor', generatedBy: 'ai', createdAt: 'x', updatedAt: 'x' }, ...extra });

function memoryDocuments(records: DocumentRecord[]): DeckDocuments & { records: Map<string, DocumentRecord> } {
  const map = new Map(records.map((r) => [r.id, r]));
  return {
    records: map,
    getDocument: async (id) => map.get(id),
    updateDocument: async (id, changes) => {
      const old = map.get(id);
      if (old) map.set(id, { ...old, ...changes });
    },
  };
}

function presentationDoc(id: string, content: unknown): DocumentRecord {
  return { id, workspaceId: 'ws_1', folderId: null, title: 'Deck', type: 'presentation', content: JSON.stringify(content), starred: false, tags: [], createdAt: '', updatedAt: '', syncMode: 'local-only', syncStatus: 'local', version: 1 } as DocumentRecord;
}

function renderAt(path: string, documents: DeckDocuments | null = null) {
  return render(
    <DeckDocumentsContext.Provider value={documents}>
      <MemoryRouter initialEntries={[path]}>
        <Probe />
        <Routes>
          <Route path="/workspace" element={<p>workspace home</p>} />
          <Route path="/workspace/doc/:id/slides" element={<SlideEditorPage />} />
          <Route path="/workspace/doc/:id/present" element={<PresenterPage />} />
          <Route path="/presentation/:presentationId/edit" element={<SlideEditorPage />} />
          <Route path="/presentation/:presentationId/present" element={<PresenterPage />} />
        </Routes>
      </MemoryRouter>
    </DeckDocumentsContext.Provider>,
  );
}

const sidebarLabels = () => Array.from(document.querySelectorAll('.deck-slide-label')).map((e) => e.textContent);
const stored = (id = 'p1') => JSON.parse(localStorage.getItem(`presentation-${id}`) ?? 'null');

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('slide editor', () => {
  it('adds, duplicates and deletes slides, refuses to delete the last, and stores every edit', async () => {
    localStorage.setItem('presentation-p1', JSON.stringify(deck([slide(1)])));
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    await waitFor(() => expect(document.title).toBe('Deck - Presentation Editor'));
    fireEvent.click(screen.getByRole('button', { name: 'Delete slide' }));
    expect(screen.getByRole('status').textContent).toContain('Cannot delete the last slide');

    fireEvent.click(screen.getByRole('button', { name: '+ Add slide' }));
    expect(sidebarLabels()).toEqual(['Slide 1', 'New Slide']);
    fireEvent.change(screen.getByLabelText('Title'), { target: { value: 'Edited' } });
    fireEvent.click(screen.getByRole('button', { name: 'Duplicate slide' }));
    expect(sidebarLabels()).toEqual(['Slide 1', 'Edited', 'Edited']);
    fireEvent.click(screen.getByRole('button', { name: 'Delete slide' }));
    expect(sidebarLabels()).toEqual(['Slide 1', 'Edited']);
    await waitFor(() => expect(stored().slides.map((s: Slide) => [s.order, s.content.title])).toEqual([[0, 'Slide 1'], [1, 'Edited']]));
  });

  it('layouts, blocks and speaker notes', async () => {
    localStorage.setItem('presentation-p1', JSON.stringify(deck([slide(1, { speakerNotes: undefined })])));
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    fireEvent.change(screen.getByLabelText('Add block'), { target: { value: 'stats' } });
    expect(screen.getByTestId('slide').getAttribute('data-layout')).toBe('stats');
    expect(screen.getByText('Metric 1')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Layout'), { target: { value: 'image-left' } });
    expect(screen.getByTestId('slide').getAttribute('data-layout')).toBe('image-left');
    fireEvent.click(screen.getByRole('button', { name: 'Speaker Notes' }));
    expect(screen.getByText(/No speaker notes for this slide/)).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Notes'), { target: { value: 'Say hello' } });
    await waitFor(() => expect(stored().slides[0]).toMatchObject({ layout: 'image-left', speakerNotes: 'Say hello' }));
  });

  it('a picture suggestion becomes the slide image, drawn locally', async () => {
    localStorage.setItem('presentation-p1', JSON.stringify(deck([slide(1, { content: { title: 'Ocean research budget' } })])));
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    fireEvent.click(screen.getByRole('button', { name: 'Images' }));
    const choices = screen.getByRole('region', { name: 'Image suggestions' }).querySelectorAll('button');
    expect(choices).toHaveLength(12);
    fireEvent.click(choices[2]);
    await waitFor(() => expect(stored().slides[0].content.image.url).toMatch(/^data:image\/svg\+xml/));
  });

  it('a document-backed deck writes its edits into the document, and reopening shows them', async () => {
    const documents = memoryDocuments([presentationDoc('doc_p', { title: 'Untitled', slides: [{ layout: 'title', content: { title: 'Untitled', subtitle: '' }, order: 0 }] })]);
    renderAt('/workspace/doc/doc_p/slides', documents);
    await screen.findByRole('navigation', { name: 'Slides' });
    fireEvent.click(screen.getByRole('button', { name: '+ Add slide' }));
    await waitFor(() => expect(JSON.parse(documents.records.get('doc_p')!.content).slides).toHaveLength(2));
    expect(localStorage.length).toBe(0);
    cleanup();
    renderAt('/workspace/doc/doc_p/slides', documents);
    await screen.findByRole('navigation', { name: 'Slides' });
    expect(sidebarLabels()).toEqual(['Untitled', 'New Slide']);
  });

  it('Present flushes and opens the presenter of the same deck; Back goes to the source document', async () => {
    localStorage.setItem('presentation-p1', JSON.stringify(deck([slide(1)], { metadata: { sourceDocumentId: 'doc_src', createdAt: '', updatedAt: '' } })));
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    fireEvent.click(screen.getByRole('button', { name: '▶ Present' }));
    await waitFor(() => expect(where).toBe('/presentation/p1/present'));
    cleanup();
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    fireEvent.click(screen.getByRole('button', { name: '← Back' }));
    await waitFor(() => expect(where).toBe('/workspace/doc/doc_src/edit'));
  });

  it('a full local storage is said so', async () => {
    localStorage.setItem('presentation-p1', JSON.stringify(deck([slide(1)])));
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      fireEvent.click(screen.getByRole('button', { name: 'Save' }));
      await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Could not save the presentation: storage is full'));
    } finally {
      setItem.mockRestore();
    }
  });
});

describe('hostile stored decks', () => {
  it('stay inert: no script, no javascript: picture, no url() in any style', async () => {
    const hostile = {
      title: '<img src=x onerror=window.__pwned=1>',
      theme: { name: 'X', colors: { primary: 'red;background:url(https://evil.example/p)', background: 'url(https://evil.example/b)' }, fonts: { heading: "x'); background: url(https://evil.example/f" } },
      slides: [
        {
          layout: 'content',
          content: { title: '<script>window.__pwned=1</script>', body: '<script>window.__pwned=1</script>\n\n<img src=x onerror="window.__pwned=1">\n\n[x](javascript:window.__pwned=1)\n\n![leak](https://evil.example/leak.png)', image: { url: 'javascript:window.__pwned=1', alt: 'x' } },
          background: { type: 'gradient', value: 'url(https://evil.example/s)' },
          speakerNotes: '<b onmouseover=alert(1)>n</b>',
        },
        ...Array.from({ length: 9_999 }, (_, i) => ({ layout: 'content', content: { title: `S${i}` } })),
      ],
    };
    const text = JSON.stringify(hostile).replace('{"title":', '{"__proto__":{"polluted":true},"title":');
    expect(text).toContain('"__proto__":{"polluted":true}');
    localStorage.setItem('presentation-p1', text);
    renderAt('/presentation/p1/edit');
    await screen.findByRole('navigation', { name: 'Slides' });
    expect(document.querySelectorAll('.deck-slide-entry')).toHaveLength(200);
    const stage = document.querySelector('.deck-editor')!;
    expect(stage.querySelectorAll('script')).toHaveLength(0);
    expect(Array.from(stage.querySelectorAll('*')).filter((el) => Array.from(el.attributes).some((a) => a.name.startsWith('on')))).toHaveLength(0);
    // Pictures: inline data or this page's own address; never a script address or another host.
    expect(Array.from(stage.querySelectorAll('img')).filter((img) => /^(javascript:|[a-z][a-z0-9+.-]*:\/\/|\/\/)/i.test(img.getAttribute('src') ?? '') && !/^data:image\//.test(img.getAttribute('src') ?? ''))).toHaveLength(0);
    expect(Array.from(stage.querySelectorAll('a')).some((a) => a.getAttribute('href') === 'https://evil.example/leak.png')).toBe(true);
    expect(Array.from(stage.querySelectorAll('a')).some((a) => (a.getAttribute('href') ?? '').toLowerCase().startsWith('javascript:'))).toBe(false);
    expect(Array.from(stage.querySelectorAll('[style]')).some((el) => /url\(/i.test(el.getAttribute('style') ?? ''))).toBe(false);
    expect(screen.getAllByText('<script>window.__pwned=1</script>').length).toBeGreaterThan(0);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});

describe('presenter', () => {
  const five = () => deck([1, 2, 3, 4, 5].map((n) => slide(n, n === 3 ? { speakerNotes: undefined } : {})));
  const counter = () => screen.getByTestId('presenter-counter').textContent;
  const press = (key: string, target: Window | Element = window) => act(() => void fireEvent.keyDown(target, { key }));

  it('keys move through the slides and stop at the ends; Escape returns to the same editor', async () => {
    localStorage.setItem('presentation-p1', JSON.stringify(five()));
    renderAt('/presentation/p1/present');
    await screen.findByTestId('presenter');
    expect(counter()).toBe('1 / 5');
    expect(screen.getByTestId('presenter-notes').textContent).toBe('Notes 1');
    press('ArrowRight');
    expect(counter()).toBe('2 / 5');
    press(' ');
    expect(counter()).toBe('3 / 5');
    expect(screen.getByTestId('presenter-notes').textContent).toBe('No notes for this slide.');
    press('ArrowLeft');
    expect(counter()).toBe('2 / 5');
    press('End');
    press('ArrowRight');
    expect(counter()).toBe('5 / 5');
    press('Home');
    press('ArrowLeft');
    expect(counter()).toBe('1 / 5');
    press('Escape');
    await waitFor(() => expect(where).toBe('/presentation/p1/edit'));
  });

  it('Escape on a document deck returns to its slides route; keys typed in a field are ignored', async () => {
    const documents = memoryDocuments([presentationDoc('doc_p', five())]);
    renderAt('/workspace/doc/doc_p/present', documents);
    await screen.findByTestId('presenter');
    const field = document.createElement('input');
    document.body.append(field);
    press('ArrowRight', field);
    expect(counter()).toBe('1 / 5');
    field.remove();
    press('Escape');
    await waitFor(() => expect(where).toBe('/workspace/doc/doc_p/slides'));
  });

  it('the timer counts from a monotonic start and the shortcut hint leaves after 4 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'performance', 'Date'] });
    localStorage.setItem('presentation-p1', JSON.stringify(five()));
    renderAt('/presentation/p1/present');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(50);
    });
    await vi.waitFor(() => expect(screen.getByTestId('presenter')).toBeTruthy());
    expect(screen.getByRole('note').textContent).toContain('⌨️ Keyboard Shortcuts:');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(4_100);
    });
    expect(screen.queryByRole('note')).toBeNull();
    expect(screen.getByTestId('presenter-time').textContent).toBe('00:04');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3_600_000);
    });
    expect(screen.getByTestId('presenter-time').textContent).toBe('01:00:04');
  });

  it('an unknown deck goes back to /workspace', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderAt('/presentation/nope/present');
    await waitFor(() => expect(where).toBe('/workspace'));
    expect(errors).toHaveBeenCalledWith('❌ Presentation not found:', 'nope');
    errors.mockRestore();
  });
});
