// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { StateStorage } from 'zustand/middleware';
import { createAccountSource } from '../../cloud/session-store';
import { createDocumentEditor } from '../../editor/core/createEditor';
import { startInitialLoad } from '../../editor/core/initialLoad';
import { binaryToBase64 } from '../../markdown/base64';
import { editorJsonToMarkdown } from '../../markdown/editorJsonToMarkdown';
import { ContentAutoSave, type IdleScheduler } from '../collab/contentAutoSave';
import { YjsHydration } from '../collab/hydration';
import { ORIGIN_INITIAL_HYDRATION, ORIGIN_PROVIDER, ORIGIN_REMOTE_PULL } from '../collab/origins';
import { YjsDocumentManager } from '../collab/yjsDocumentManager';
import { UnifiedDatabase } from '../database';
import { extractUuid } from '../ids';
import { createStorageAccess } from '../storage';
import { SyncProvider } from '../sync-context';
import { createTabStore } from '../tabs/tabStore';
import { MemoryStorage } from '../testing/memory-storage';
import { WorkspaceDataProvider } from '../workspace-context';
import { WorkspaceService, type WorkspaceApi } from '../workspace-service';
import { DocumentDataProvider, useDocumentData, type DocumentDataValue } from './DocumentDataProvider';
import type { CollabAccess, DocumentEnvironment } from './environment';

// The library, the collaborative store and a real editor together: what the user
// types reaches the record's Markdown once per pause, and nothing else does.

const offline: WorkspaceApi = {
  get: () => Promise.reject(new Error('offline')),
  post: () => Promise.reject(new Error('offline')),
  patch: () => Promise.reject(new Error('offline')),
  delete: () => Promise.reject(new Error('offline')),
};

/** Idle callbacks that run only when the test says the page is idle. */
class ManualIdle implements IdleScheduler {
  private readonly queue = new Map<number, () => void>();
  private next = 1;
  requested = 0;
  request(run: () => void): number {
    this.requested++;
    this.queue.set(this.next, run);
    return this.next++;
  }
  cancel(handle: unknown): void {
    this.queue.delete(handle as number);
  }
  get waiting(): number {
    return this.queue.size;
  }
  runAll(): void {
    const runs = [...this.queue.values()];
    this.queue.clear();
    for (const run of runs) run();
  }
}

const STORED = [
  '# Minutes',
  '',
  'Attendees: **Ana**, [Ben](https://example.com/ben).',
  '',
  '- budget',
  '- hiring',
  '',
  '| Item | Owner |',
  '| --- | --- |',
  '| Roof | Ana |',
  '',
  '$$',
  'x^2',
  '$$',
  '',
  '```mermaid',
  'graph TD',
  '  A --> B',
  '```',
  '',
].join('\n');

let db: UnifiedDatabase;
let service: WorkspaceService;
let manager: YjsDocumentManager;
let idle: ManualIdle;
let data: DocumentDataValue;
let editor: Editor | undefined;

beforeEach(async () => {
  for (const level of ['log', 'warn'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  const events = new EventTarget();
  service = new WorkspaceService({ db, api: offline, account: createAccountSource(createStorageAccess(() => new MemoryStorage())), events, online: true });
  await service.init();
  manager = new YjsDocumentManager({
    markDirty: (id) => service.markDirty(id),
    indexedDB: new IDBFactory(),
    sessionStorage: null,
    eventTarget: null,
    startCleanupTimer: false,
  });
  idle = new ManualIdle();
  const hydration = new YjsHydration({ manager });
  const collab: CollabAccess = {
    hydrate: (id, markdown, state, signedIn) => hydration.hydrateDocument(id, markdown, state, signedIn),
    markAsCloudOnly: (id) => manager.markAsCloudOnly(extractUuid(id)),
    clearStorage: (id) => manager.clearDocumentStorage(extractUuid(id)),
    loadStoredState: async () => null,
    currentState: (id) => {
      const bytes = manager.getYjsBinarySnapshot(extractUuid(id));
      return bytes ? binaryToBase64(bytes) : null;
    },
    watchLocalEdits: (sink) => {
      const autoSave = new ContentAutoSave(manager, sink, idle);
      return () => autoSave.dispose();
    },
  };
  const map = new Map<string, string>();
  const storage: StateStorage = { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
  const environment: Partial<DocumentEnvironment> = { service, api: offline, collab, tabs: createTabStore(() => storage), events, isGlobalSyncOnline: () => true };
  function Probe() {
    data = useDocumentData();
    return null;
  }
  render(
    <SyncProvider service={service} isAuthenticated={false} events={events} hooks={{ runBatchSync: null }}>
      <WorkspaceDataProvider service={service} storage={createStorageAccess(() => new MemoryStorage())} events={events}>
        <DocumentDataProvider environment={environment}>
          <Probe />
        </DocumentDataProvider>
      </WorkspaceDataProvider>
    </SyncProvider>,
  );
  await waitFor(() => expect(data.localLoaded && data.cloudFetched).toBe(true));
});

afterEach(() => {
  editor?.destroy();
  editor = undefined;
  cleanup();
  manager.dispose();
  db.close();
  vi.restoreAllMocks();
});

/** Opens the document the way the editor page does: through the library, then the editor's first load. */
async function openInEditor(id: string): Promise<{ ydoc: Y.Doc; editor: Editor }> {
  await act(() => data.getDocument(id));
  const entry = manager.getDocument(extractUuid(id));
  await entry.indexeddbProvider.whenSynced;
  editor = createDocumentEditor({ ydoc: entry.ydoc, element: document.createElement('div'), editable: true });
  const opened = editor;
  startInitialLoad({ editor: opened, ydoc: entry.ydoc, documentId: id, setDirtySuppressed: (bare, on) => manager.setDirtySuppressed(bare, on), setProgrammatic: () => {} });
  await waitFor(() => expect(entry.ydoc.getXmlFragment('content').length).toBeGreaterThan(0));
  return { ydoc: entry.ydoc, editor: opened };
}

function typeAtEnd(target: Editor, text: string): void {
  for (const key of text) {
    const end = target.state.doc.content.size - 1;
    target.commands.insertContentAt(end, key);
  }
}

/** Content saves of the record (dirty marks and other writes are not counted). */
function contentSaves(spy: { mock: { calls: unknown[][] } }): unknown[] {
  return spy.mock.calls.filter(([, changes]) => !!changes && typeof changes === 'object' && 'content' in changes).map(([, changes]) => (changes as { content: unknown }).content);
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the record follows the editor', () => {
  it('saves the Markdown once per pause, after a keystroke cancelled the earlier one; loads, pulls and merges never save', async () => {
    const doc = await act(() => data.createDocument('markdown', 'Minutes', STORED));
    const save = vi.spyOn(service, 'updateDocument');
    const { ydoc, editor: opened } = await openInEditor(doc.id);

    // Opening (hydration, then the editor taking the hand-over) is not an edit.
    await pause(1200);
    expect(idle.requested).toBe(0);

    typeAtEnd(opened, 'Decided');
    await waitFor(() => expect(idle.waiting).toBe(1), { timeout: 5000 });
    typeAtEnd(opened, ' today');
    expect(idle.waiting).toBe(0);
    await waitFor(() => expect(idle.waiting).toBe(1), { timeout: 5000 });
    expect(contentSaves(save)).toEqual([]);
    act(() => idle.runAll());

    const expected = editorJsonToMarkdown(opened.getJSON() as never);
    expect(expected).toContain('Decided today');
    await waitFor(async () => expect((await db.documents.get(doc.id))?.content).toBe(expected));
    expect(contentSaves(save)).toEqual([expected]);
    const record = await db.documents.get(doc.id);
    expect(record?.yjsStateB64?.length).toBeGreaterThan(100);
    expect(record?.hasUnpushedChanges).toBe(true);
    expect(data.documents.find((d) => d.id === doc.id)?.content).toBe(expected);

    // Someone else's changes arrive; none of them is this user's edit.
    for (const origin of [ORIGIN_REMOTE_PULL, ORIGIN_PROVIDER, ORIGIN_INITIAL_HYDRATION]) {
      const other = new Y.Doc();
      Y.applyUpdate(other, Y.encodeStateAsUpdate(ydoc));
      const paragraph = new Y.XmlElement('paragraph');
      paragraph.insert(0, [new Y.XmlText(`from ${origin}`)]);
      other.getXmlFragment('content').push([paragraph]);
      Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(ydoc)), origin);
    }
    expect(opened.getText()).toContain('from remote-pull');
    await pause(1200);
    expect(idle.requested).toBe(2);
    expect(contentSaves(save)).toEqual([expected]);
  });
});
