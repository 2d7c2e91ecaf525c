import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { ORIGIN_INITIAL_HYDRATION, ORIGIN_PROVIDER, ORIGIN_REMOTE_PULL, ORIGIN_REST_FALLBACK } from './origins';
import { readStoredUpdates } from './persistence';
import {
  CLEANUP_INTERVAL_MS,
  DIRTY_DEBOUNCE_MS,
  SHARED_STATE_KEY,
  SHARED_DOCUMENT_KEY,
  UNUSED_ENTRY_TTL_MS,
  YjsDocumentManager,
  type LiveConnection,
} from './yjsDocumentManager';
import { bytesToBase64 } from './base64';
import { workspaceService } from '../workspace-service';

// IndexedDB (fake-indexeddb) schedules its work with setImmediate: leave that real.
const FAKE_TIMERS: Parameters<typeof vi.useFakeTimers>[0] = {
  toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'],
};

let counter = 0;
const freshId = () => `00000000-0000-4000-8000-${String(Date.now() % 1e6).padStart(6, '0')}${String(counter++).padStart(6, '0')}`;

class MemorySession {
  private values = new Map<string, string>();
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}

let manager: YjsDocumentManager;
let markDirty: ReturnType<typeof vi.fn<(id: string) => unknown>>;
let session: MemorySession;
let events: EventTarget;

beforeEach(() => {
  markDirty = vi.fn<(id: string) => unknown>();
  session = new MemorySession();
  events = new EventTarget();
  manager = new YjsDocumentManager({ markDirty, sessionStorage: session, eventTarget: events, startCleanupTimer: false });
});

afterEach(() => {
  manager.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function type(doc: Y.Doc, text: string): void {
  const ytext = doc.getXmlFragment('content');
  if (ytext.length === 0) ytext.insert(0, [new Y.XmlElement('paragraph')]);
  const paragraph = ytext.get(0) as Y.XmlElement;
  if (paragraph.length === 0) paragraph.insert(0, [new Y.XmlText('')]);
  const run = paragraph.get(0) as Y.XmlText;
  run.insert(run.length, text);
}

describe('YjsDocumentManager reference counting', () => {
  it('counts users and warns on a double release without going below zero', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const id = freshId();
    manager.getDocument(id);
    expect(manager.getRefCount(id)).toBe(1);
    manager.releaseDocument(id);
    manager.releaseDocument(id);
    expect(manager.getRefCount(id)).toBe(0);
    expect(warn).toHaveBeenCalledWith('⚠️ RefCount already 0 for', id);
    expect(manager.getActiveDocuments()).toContain(id);
  });

  it('shares one document between users and warns about unknown ids', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const id = freshId();
    const a = manager.getDocument(id);
    const b = manager.getDocument(id);
    expect(b).toBe(a);
    expect(manager.getRefCount(id)).toBe(2);
    manager.releaseDocument('nobody');
    expect(warn).toHaveBeenCalled();
    expect(manager.getRefCount('nobody')).toBe(0);
  });
});

describe('YjsDocumentManager dirty marking', () => {
  it('marks dirty once, 800 ms after the last keystroke', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const id = freshId();
    const { ydoc } = manager.getDocument(id);
    for (let i = 0; i < 5; i++) {
      type(ydoc, 'x');
      vi.advanceTimersByTime(300);
    }
    expect(markDirty).not.toHaveBeenCalled();
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS - 300 - 1);
    await Promise.resolve();
    expect(markDirty).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    await vi.waitFor(() => expect(markDirty).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(markDirty).toHaveBeenCalledWith(id);
    vi.advanceTimersByTime(5000);
    await Promise.resolve();
    expect(markDirty).toHaveBeenCalledTimes(1);
  });

  it('does not mark loads made with suppression on', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const id = freshId();
    const { ydoc } = manager.getDocument(id);
    manager.setDirtySuppressed(id, true);
    type(ydoc, 'loaded programmatically');
    manager.setDirtySuppressed(id, false);
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS * 3);
    await Promise.resolve();
    expect(markDirty).not.toHaveBeenCalled();
  });

  it.each([ORIGIN_INITIAL_HYDRATION, ORIGIN_REMOTE_PULL, ORIGIN_PROVIDER, ORIGIN_REST_FALLBACK])(
    'does not mark changes with origin %s',
    async (origin) => {
      vi.useFakeTimers(FAKE_TIMERS);
      const id = freshId();
      const { ydoc } = manager.getDocument(id);
      ydoc.transact(() => ydoc.getText('_init_markdown').insert(0, '<p>x</p>'), origin);
      vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS * 2);
      await Promise.resolve();
      expect(markDirty).not.toHaveBeenCalled();
    },
  );

  it('does not mark merges of the live connection', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const connection: LiveConnection = { destroy: vi.fn() };
    manager.configure({ openConnection: () => connection });
    const id = freshId();
    const { ydoc, websocketProvider } = manager.getDocument(id, { enableWebSocket: true, isAuthenticated: true });
    expect(websocketProvider).toBe(connection);
    ydoc.transact(() => type(ydoc, 'remote'), connection);
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS * 2);
    await Promise.resolve();
    expect(markDirty).not.toHaveBeenCalled();
    manager.disconnectWebSocket(id);
    expect(connection.destroy).toHaveBeenCalled();
    expect(manager.getDocumentInstance(id)?.websocketProvider).toBeNull();
  });

  it('a timer of a destroyed document does not mark its next incarnation', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const id = freshId();
    type(manager.getDocument(id).ydoc, 'a');
    manager.destroyDocument(id);
    manager.getDocument(id);
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS * 2);
    await Promise.resolve();
    expect(markDirty).not.toHaveBeenCalled();
  });

  it('marks through the workspace service by default', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const marked = vi.spyOn(workspaceService, 'markDirty').mockResolvedValue(undefined);
    const plain = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });
    try {
      const id = freshId();
      type(plain.getDocument(id).ydoc, 'a');
      vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
      await vi.waitFor(() => expect(marked).toHaveBeenCalledWith(id), { timeout: 10_000 });
    } finally {
      plain.dispose();
    }
  });

  it('logs a failing dirty marking as a warning', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    markDirty.mockRejectedValue(new Error('record store down'));
    const id = freshId();
    type(manager.getDocument(id).ydoc, 'a');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    await vi.waitFor(() => expect(warn).toHaveBeenCalled(), { timeout: 10_000 });
  });
});

describe('YjsDocumentManager cleanup', () => {
  it('removes an unused document within a minute after 5 minutes and keeps its database', async () => {
    const id = freshId();
    const entry = manager.getDocument(id);
    await entry.indexeddbProvider.whenSynced;
    type(entry.ydoc, 'kept on disk');
    await entry.indexeddbProvider.whenPersisted();

    vi.useFakeTimers(FAKE_TIMERS);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    manager.startCleanupTimer();
    manager.releaseDocument(id);
    vi.advanceTimersByTime(UNUSED_ENTRY_TTL_MS);
    expect(manager.getActiveDocuments()).toContain(id);
    vi.advanceTimersByTime(CLEANUP_INTERVAL_MS);
    expect(manager.getActiveDocuments()).not.toContain(id);
    vi.useRealTimers();

    expect((await readStoredUpdates('kavrinel-' + id)).length).toBeGreaterThan(0);
    // The default two-second bound is a guess about the machine; this test is about what is on disk.
    const again = await manager.ensureLoadedFromStorage(id, 60_000);
    expect(again.ydoc.getXmlFragment('content').toString()).toBe('<paragraph>kept on disk</paragraph>');
  });

  it('keeps a document that still has a user', () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const id = freshId();
    manager.getDocument(id);
    manager.startCleanupTimer();
    vi.advanceTimersByTime(UNUSED_ENTRY_TTL_MS + 2 * CLEANUP_INTERVAL_MS);
    expect(manager.getActiveDocuments()).toContain(id);
  });
});

describe('YjsDocumentManager operations', () => {
  it('pre-hydrates only the visit\'s document from the share page state, once', () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const source = new Y.Doc();
    source.getText('_init_markdown').insert(0, 'shared');
    session.setItem(SHARED_STATE_KEY, bytesToBase64(Y.encodeStateAsUpdate(source)));
    const shared = freshId();
    session.setItem(SHARED_DOCUMENT_KEY, shared);
    // Another document opened first keeps its own content and leaves the state in place.
    const other = freshId();
    expect(manager.getDocument(other).ydoc.getText('_init_markdown').toString()).toBe('');
    expect(session.getItem(SHARED_STATE_KEY)).not.toBeNull();
    expect(manager.getDocument(shared).ydoc.getText('_init_markdown').toString()).toBe('shared');
    expect(session.getItem(SHARED_STATE_KEY)).toBeNull();
  });

  it('ignores an undecodable shared state', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    session.setItem(SHARED_STATE_KEY, '%%% not base64 %%%');
    const id = freshId();
    session.setItem(SHARED_DOCUMENT_KEY, id);
    expect(manager.getDocument(id).ydoc.getText('_init_markdown').toString()).toBe('');
    expect(console.error).toHaveBeenCalled();
  });

  it('reports empty content, snapshots and debug listings', () => {
    const id = freshId();
    expect(manager.isContentEmpty(id)).toBe(true);
    expect(manager.getYjsBinarySnapshot(id)).toBeNull();
    const { ydoc } = manager.getDocument(id);
    type(ydoc, 'hi');
    expect(manager.isContentEmpty(id)).toBe(false);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, manager.getYjsBinarySnapshot(id)!);
    expect(copy.getXmlFragment('content').toString()).toBe('<paragraph>hi</paragraph>');
    expect(manager.debugListDocuments()).toEqual([{ id, refCount: 1, lastAccessed: expect.any(Date) }]);
  });

  it('clears a document storage by deleting its database', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const id = freshId();
    const entry = manager.getDocument(id);
    await entry.indexeddbProvider.whenSynced;
    type(entry.ydoc, 'gone');
    await entry.indexeddbProvider.whenPersisted();
    await manager.clearDocumentStorage(id);
    expect(manager.getDocumentInstance(id)).toBeNull();
    const names = (await indexedDB.databases()).map((db) => db.name);
    expect(names).not.toContain('kavrinel-' + id);
  });

  it('deletes cloud-only caches on sign-out and keeps other databases', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const cloud = freshId();
    const local = freshId();
    for (const id of [cloud, local]) {
      const entry = manager.getDocument(id);
      await entry.indexeddbProvider.whenSynced;
      type(entry.ydoc, id);
      await entry.indexeddbProvider.whenPersisted();
    }
    manager.markAsCloudOnly(cloud);
    await manager.handleLogout();
    expect(manager.getActiveDocuments()).toEqual([]);
    const names = (await indexedDB.databases()).map((db) => db.name);
    expect(names).not.toContain('kavrinel-' + cloud);
    expect(names).toContain('kavrinel-' + local);
    expect(manager.isCloudOnly(cloud)).toBe(false);
  });

  it('closes the local store of a document whose creation failed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const opened: IDBDatabase[] = [];
    const closed = new Set<IDBDatabase>();
    const watching = {
      open(name: string) {
        const request = indexedDB.open(name);
        request.addEventListener('success', () => {
          const db = request.result;
          opened.push(db);
          const close = db.close.bind(db);
          db.close = () => {
            closed.add(db);
            close();
          };
        });
        return request;
      },
      deleteDatabase: (name: string) => indexedDB.deleteDatabase(name),
    } as unknown as IDBFactory;
    const failing = new YjsDocumentManager({
      sessionStorage: null,
      eventTarget: null,
      startCleanupTimer: false,
      indexedDB: watching,
      createSnapshotScheduler: () => {
        throw new Error('scheduler broke');
      },
    });
    expect(() => failing.getDocument(freshId(), { isAuthenticated: true })).toThrow('scheduler broke');
    await vi.waitFor(() => expect(opened).toHaveLength(1), { timeout: 10_000 });
    await vi.waitFor(() => expect(closed.has(opened[0])).toBe(true), { timeout: 10_000 });
    failing.dispose();
  });

  it('raises a creation failure with the cause', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = new YjsDocumentManager({
      sessionStorage: null,
      eventTarget: null,
      startCleanupTimer: false,
      createSnapshotScheduler: () => {
        throw new Error('scheduler broke');
      },
    });
    expect(() => failing.getDocument(freshId(), { isAuthenticated: true })).toThrow(
      'Failed to create Yjs document: scheduler broke',
    );
    failing.dispose();
  });

  it('destroying drops the entry even when a part fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const scheduler = { destroy: vi.fn(() => { throw new Error('boom'); }) };
    manager.configure({ createSnapshotScheduler: () => scheduler });
    const id = freshId();
    manager.getDocument(id, { isAuthenticated: true });
    const { ydoc } = manager.getDocumentInstance(id)!;
    manager.destroyDocument(id);
    expect(manager.getDocumentInstance(id)).toBeNull();
    expect(ydoc.isDestroyed).toBe(true);
    const again = manager.getDocument(id, { isAuthenticated: true });
    expect(again.ydoc).not.toBe(ydoc);
  });
});
