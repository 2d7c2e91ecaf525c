// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DocumentRecord } from '../../data/records';
import { mindmapSessionStore } from '../model/MindmapSessionStore';
import { studioSessionStore } from '../model/StudioSessionStore';
import type { LayoutEngine } from '../layout/engine';
import type { StudioDocuments } from './documentBridge';
import MindmapStudio, { DOCUMENT_SAVE_MS, SESSION_SAVE_MS } from './MindmapStudio';

beforeAll(() => {
  // The canvas measures its nodes; jsdom has no layout, so every size is zero.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

const savedMap = (label: string) => ({ nodes: [{ id: 'n1', type: 'mindNode', position: { x: 0, y: 0 }, data: { label } }], edges: [], title: `${label} map`, savedAt: '2026-01-01T00:00:00.000Z' });

function fakeDocuments(records: Record<string, Partial<DocumentRecord> | undefined>) {
  const store = new Map(Object.entries(records).map(([id, r]) => [id, r && ({ id, type: 'markdown', title: id, content: '', metadata: {}, ...r } as DocumentRecord)]));
  const documents: StudioDocuments & { updateDocument: ReturnType<typeof vi.fn>; store: typeof store } = {
    store,
    getDocument: vi.fn(async (id: string) => store.get(id)),
    updateDocument: vi.fn(async (id: string, changes: Partial<DocumentRecord>) => {
      const old = store.get(id);
      if (old) store.set(id, { ...old, ...changes });
    }),
  };
  return documents;
}

// A layout engine that puts every node in one row.
const rowEngine = async (): Promise<LayoutEngine> => ({
  layout: async (graph) => ({ ...graph, children: (graph.children ?? []).map((c, i) => ({ ...c, x: i * 200, y: 0 })) }),
  dispose: () => undefined,
});

async function settle() {
  // Loading waits on promises only: let them run without moving the clock.
  for (let i = 0; i < 5; i++) await act(async () => undefined);
}

function open(documentId: string | undefined, documents: StudioDocuments) {
  return render(
    <MemoryRouter>
      <MindmapStudio documentId={documentId} documents={documents} createEngine={rowEngine} />
    </MemoryRouter>,
  );
}

const addPill = () => {
  fireEvent.click(screen.getByText('Add'));
  fireEvent.click(screen.getByRole('menuitem', { name: 'Pill node' }));
};

beforeEach(() => {
  localStorage.clear();
  mindmapSessionStore().setState({ sessions: {} });
  studioSessionStore.clearMindmapData();
  studioSessionStore.clearSession();
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('studio saves', () => {
  it('writes the canvas session after 1 s and the document after 2 s of quiet', async () => {
    const documents = fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } } });
    open('d1', documents);
    await settle();
    expect(screen.getByText('Saved')).toBeTruthy();
    documents.updateDocument.mockClear();
    addPill();
    await act(async () => vi.advanceTimersByTime(SESSION_SAVE_MS - 1));
    expect(mindmapSessionStore().getState().getSession('d1')?.nodes.length ?? 0).not.toBe(2);
    await act(async () => vi.advanceTimersByTime(1));
    expect(mindmapSessionStore().getState().getSession('d1')?.nodes).toHaveLength(2);
    expect(documents.updateDocument).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(DOCUMENT_SAVE_MS - SESSION_SAVE_MS));
    await settle();
    expect(documents.updateDocument).toHaveBeenCalledTimes(1);
    const saved = documents.store.get('d1')?.metadata?.mindmapData as { nodes: Array<{ data: Record<string, unknown> }>; title: string };
    expect(saved.nodes.map((n) => n.data.label)).toEqual(['Saved', 'New node']);
    // Plain data only: nothing the canvas adds at run time.
    expect(JSON.parse(JSON.stringify(saved))).toEqual(saved);
  });

  it('a title change saves the document, restarting the wait', async () => {
    const documents = fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } } });
    open('d1', documents);
    await settle();
    await act(async () => vi.advanceTimersByTime(DOCUMENT_SAVE_MS));
    await settle();
    documents.updateDocument.mockClear();
    fireEvent.change(screen.getByLabelText('Title'), { target: { value: 'Renamed' } });
    await act(async () => vi.advanceTimersByTime(DOCUMENT_SAVE_MS - 500));
    fireEvent.change(screen.getByLabelText('Title'), { target: { value: 'Renamed again' } });
    await act(async () => vi.advanceTimersByTime(DOCUMENT_SAVE_MS - 1));
    await settle();
    expect(documents.updateDocument).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    await settle();
    expect(documents.updateDocument).toHaveBeenCalledTimes(1);
    expect((documents.store.get('d1')?.metadata?.mindmapData as { title: string }).title).toBe('Renamed again');
  });

  it.each([
    ['leaving the studio', (view: ReturnType<typeof open>) => view.unmount()],
    ['the page being hidden', () => window.dispatchEvent(new Event('pagehide'))],
  ])('flushes pending saves to its own document on %s', async (_name, leave) => {
    const documents = fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } }, d2: { metadata: {} } });
    const view = open('d1', documents);
    await settle();
    addPill();
    await act(async () => vi.advanceTimersByTime(100));
    documents.updateDocument.mockClear();
    await act(async () => leave(view));
    await settle();
    expect(documents.updateDocument).toHaveBeenCalledTimes(1);
    expect(documents.updateDocument.mock.calls[0][0]).toBe('d1');
    expect(mindmapSessionStore().getState().getSession('d1')?.nodes).toHaveLength(2);
    expect(documents.store.get('d2')?.metadata).toEqual({});
  });

  it('switching documents flushes the first to itself before the second loads', async () => {
    const documents = fakeDocuments({ d1: { metadata: { mindmapData: savedMap('One') } }, d2: { metadata: { mindmapData: savedMap('Two') } } });
    const view = open('d1', documents);
    await settle();
    addPill();
    documents.updateDocument.mockClear();
    view.rerender(
      <MemoryRouter>
        <MindmapStudio key="d2" documentId="d2" documents={documents} createEngine={rowEngine} />
      </MemoryRouter>,
    );
    await settle();
    expect(documents.updateDocument.mock.calls.map((c) => c[0])).toEqual(['d1']);
    expect((documents.store.get('d1')?.metadata?.mindmapData as { nodes: unknown[] }).nodes).toHaveLength(2);
    expect((documents.store.get('d2')?.metadata?.mindmapData as { nodes: unknown[] }).nodes).toHaveLength(1);
    expect(screen.getByText('Two')).toBeTruthy();
  });

  it('never re-creates a document deleted while the studio was open', async () => {
    const documents = fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } } });
    open('d1', documents);
    await settle();
    documents.store.delete('d1');
    addPill();
    await act(async () => vi.advanceTimersByTime(DOCUMENT_SAVE_MS));
    await settle();
    expect(documents.updateDocument).not.toHaveBeenCalled();
    expect(documents.store.has('d1')).toBe(false);
  });
});

describe('what the studio opens with', () => {
  const handoff = (sourceDocument: string) => ({
    nodes: [
      { id: 'node_1', text: 'From handoff', level: 1, lineNumber: 1, type: 'heading' as const },
      { id: 'node_2', text: 'Child', level: 2, lineNumber: 3, type: 'heading' as const },
    ],
    connections: [{ from: 'node_1', to: 'node_2', type: 'hierarchy' as const }],
    metadata: { sourceType: 'heading' as const, generatedAt: '', nodeCount: 2, generationType: 'mindmap', sourceDocument, originalContent: '# From handoff\n\n## Child' },
  });

  it('a hand-off for this document wins over its saved map, and is then cleared', async () => {
    studioSessionStore.setMindmapData(handoff('d1'));
    open('d1', fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } } }));
    await settle();
    expect(screen.getByText('From handoff')).toBeTruthy();
    expect(screen.queryByText('Saved')).toBeNull();
    expect(studioSessionStore.getMindmapData()).toBeNull();
  });

  it("another document's hand-off is left alone", async () => {
    studioSessionStore.setMindmapData(handoff('other'));
    open('d1', fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } } }));
    await settle();
    expect(screen.getByText('Saved')).toBeTruthy();
    expect(screen.queryByText('From handoff')).toBeNull();
    expect(studioSessionStore.getMindmapData('other')).not.toBeNull();
  });

  it('the saved map wins over the canvas session; the session shows when there is no saved map', async () => {
    const sessionNodes = [{ id: 's', type: 'mindNode' as const, position: { x: 0, y: 0 }, data: { label: 'From session' } }];
    mindmapSessionStore().getState().updateSession('d1', { nodes: sessionNodes, edges: [] });
    mindmapSessionStore().getState().updateSession('d2', { nodes: sessionNodes, edges: [] });
    const first = open('d1', fakeDocuments({ d1: { metadata: { mindmapData: savedMap('Saved') } } }));
    await settle();
    expect(screen.getByText('Saved')).toBeTruthy();
    expect(screen.queryByText('From session')).toBeNull();
    first.unmount();
    open('d2', fakeDocuments({ d2: { metadata: {} } }));
    await settle();
    expect(screen.getByText('From session')).toBeTruthy();
  });
});
