// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { createFlowStore } from '../model/FlowStore';
import { MemoryStorage, steppingClock } from '../testing/memoryStorage';
import { AUTO_GENERATE_KEY, EMPTY_FLOW_NAME, GENERATED_FLOW_NAME, NOTHING_TO_GENERATE, openWithMode, type OpenDeps, type OpenParams } from './openFlow';
import { CONTENT_FRAGMENT } from '../../markdown/yjs';
import { replaceFragmentWithHtml } from '../../editor/core/fragmentContent';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import type { DocumentRecord } from '../../data/records';

const NOW = 1_800_000_000_000;

function deps(over: { records?: Record<string, Partial<DocumentRecord>>; collab?: Record<string, string>; session?: MemoryStorage; workspaces?: string[] } = {}) {
  const docs = new Map<string, Y.Doc>();
  for (const [id, markdown] of Object.entries(over.collab ?? {})) {
    const ydoc = new Y.Doc();
    replaceFragmentWithHtml(ydoc.getXmlFragment(CONTENT_FRAGMENT), markdownToHtml(markdown), 'test');
    docs.set(id, ydoc);
  }
  const progress: number[] = [];
  const store = createFlowStore({ storage: () => new MemoryStorage(), clock: steppingClock(), onWriteFailure: vi.fn() });
  const d: OpenDeps = {
    store,
    session: over.session ?? new MemoryStorage(),
    bridge: {
      documents: { getDocument: async (id) => over.records?.[id] as DocumentRecord | undefined, updateDocument: async () => undefined },
      manager: {
        getDocument: (key: string) => ({ ydoc: docs.get(key.replace(/^doc_/, '')) ?? docs.get(key) ?? new Y.Doc() }) as never,
        releaseDocument: () => undefined,
        ensureLoadedFromStorage: async () => undefined,
      } as never,
    },
    workspaceExists: async (id) => (over.workspaces ?? []).includes(id),
    now: () => NOW,
    wait: async () => undefined,
    progress: (v) => progress.push(v),
    generate: { random: () => 0 },
  };
  return { d, progress, store };
}

const params = (p: Partial<OpenParams>): OpenParams => ({ mode: null, template: null, docId: null, wsId: null, workspaceId: 'ws_route', ...p });

describe('opening the studio with a mode', () => {
  it('template: a copy named after the template in the given workspace, for the document', async () => {
    const { d, progress, store } = deps({ workspaces: ['ws_other'] });
    const out = await openWithMode(params({ mode: 'template', template: 'workflow', docId: 'doc_1', wsId: 'ws_other' }), d);
    if (out.kind !== 'created') throw new Error(out.kind);
    expect(out.flow).toMatchObject({ name: '⚙️ Workflow', workspaceId: 'ws_other', documentId: 'doc_1' });
    expect(out.flow.nodes[0].id).toBe(`trigger-${NOW}-0`);
    expect(progress).toEqual([20, 70, 100]);
    expect(store.getState().activeFlowId).toBe(out.flow.id);
  });

  it.each([
    ['an unknown workspace', 'ws_gone', 'ws_route'],
    ['no workspace', null, 'ws_route'],
  ])('wsId naming %s falls back to the route workspace', async (_name, wsId, expected) => {
    const { d } = deps();
    const out = await openWithMode(params({ mode: 'template', template: 'nope', wsId }), d);
    expect(out.kind === 'created' && [out.flow.workspaceId, out.flow.name]).toEqual([expected, '💡 Brainstorming']);
  });

  it('empty: "✨ New Canvas"', async () => {
    const { d } = deps();
    const out = await openWithMode(params({ mode: 'empty', docId: 'doc_2' }), d);
    expect(out.kind === 'created' && [out.flow.name, out.flow.documentId]).toEqual([EMPTY_FLOW_NAME, 'doc_2']);
  });

  it('generate reads the collaborative text before the stale stored content', async () => {
    const { d, progress } = deps({ records: { doc_1: { id: 'doc_1', content: '# Old title', type: 'markdown' } }, collab: { doc_1: '# Current\n\nabout the REST api' } });
    const out = await openWithMode(params({ mode: 'generate', docId: 'doc_1' }), d);
    if (out.kind !== 'created') throw new Error(out.kind);
    expect(out.flow.name).toBe(GENERATED_FLOW_NAME);
    expect(out.flow.nodes.map((n) => n.data.label)).toEqual(['📄 Document', 'Current', 'about the REST api', '✅ Complete']);
    expect(progress).toEqual([30, 70, 100]);
  });

  it('generate falls back to the stored content, then to a fresh hand-over (read once)', async () => {
    const stored = deps({ records: { doc_1: { id: 'doc_1', content: '# Stored', type: 'markdown' } } });
    const a = await openWithMode(params({ mode: 'generate', docId: 'doc_1' }), stored.d);
    expect(a.kind === 'created' && a.flow.nodes[1].data.label).toBe('Stored');

    const session = new MemoryStorage();
    session.setItem(AUTO_GENERATE_KEY, JSON.stringify({ content: '# Handed', documentId: 'doc_9', timestamp: NOW - 1000 }));
    const handed = deps({ session });
    const b = await openWithMode(params({ mode: 'generate' }), handed.d);
    expect(b.kind === 'created' && [b.flow.nodes[1].data.label, b.flow.documentId]).toEqual(['Handed', 'doc_9']);
    expect(session.getItem(AUTO_GENERATE_KEY)).toBeNull();
  });

  it.each([
    ['stale', JSON.stringify({ content: '# Late', timestamp: NOW - 30_000 })],
    ['unreadable', '{not json'],
    ['absent', null],
  ])('generate with a %s hand-over and no document says there is nothing to generate from', async (_name, record) => {
    const session = new MemoryStorage();
    if (record !== null) session.setItem(AUTO_GENERATE_KEY, record);
    const { d, store } = deps({ session });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await openWithMode(params({ mode: 'generate' }), d)).toEqual({ kind: 'nothing', ...NOTHING_TO_GENERATE });
    expect(store.getState().flows.size).toBe(0);
    vi.restoreAllMocks();
  });
});
