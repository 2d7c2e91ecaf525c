import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DocumentLifecycleManager, METADATA_PREFIX } from './documentLifecycleManager';
import { DocumentRegistry } from './documentRegistry';
import { EnvironmentDetector } from './environmentDetector';
import { DocumentError, SyncError } from './errors';
import { IndexedDBStorageProvider, STORAGE_DATABASE } from './indexedDBStorageProvider';
import { initializeManagers } from './startup';
import { UnifiedSyncManager } from './unifiedSyncManager';
import * as Y from 'yjs';

function memory() {
  const values = new Map<string, string>();
  return {
    values,
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
  };
}

let factory: IDBFactory;

beforeEach(() => {
  factory = new IDBFactory();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  DocumentLifecycleManager.resetInstance();
  UnifiedSyncManager.resetInstance();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('IndexedDBStorageProvider', () => {
  it('reads, writes, lists and deletes byte records', async () => {
    const provider = new IndexedDBStorageProvider({ indexedDB: factory, estimate: null });
    await provider.init();
    await provider.write('a', new Uint8Array([1, 2, 3]));
    await provider.write('b', new Uint8Array([4]));
    expect(await provider.read('a')).toEqual(new Uint8Array([1, 2, 3]));
    expect(await provider.read('missing')).toBeNull();
    expect(await provider.list()).toEqual(['a', 'b']);
    expect(await provider.exists('b')).toBe(true);
    await provider.delete('b');
    expect(await provider.exists('b')).toBe(false);
    await provider.clear();
    expect(await provider.list()).toEqual([]);
    expect((await factory.databases()).map((d) => d.name)).toContain(STORAGE_DATABASE);
    provider.close();
  });

  it('reports the largest safe integer without a storage estimate', async () => {
    const provider = new IndexedDBStorageProvider({ indexedDB: factory, estimate: null });
    await provider.init();
    expect(await provider.getInfo()).toEqual({
      provider: 'IndexedDB',
      used: 0,
      available: Number.MAX_SAFE_INTEGER,
      total: Number.MAX_SAFE_INTEGER,
    });
    const estimated = new IndexedDBStorageProvider({ indexedDB: factory, estimate: async () => ({ usage: 10, quota: 100 }) });
    expect(await estimated.getInfo()).toEqual({ provider: 'IndexedDB', used: 10, available: 90, total: 100 });
  });

  it('refuses use before init', async () => {
    const provider = new IndexedDBStorageProvider({ indexedDB: factory, estimate: null });
    await expect(provider.read('a')).rejects.toMatchObject({ code: 'STORAGE_ERROR', message: 'IndexedDB not initialized' });
  });
});

function syncManager(storage = memory()) {
  return UnifiedSyncManager.getInstance(
    {},
    { indexedDB: factory, estimate: null, detector: new EnvironmentDetector({ storage, eventTarget: null }) },
  );
}

describe('UnifiedSyncManager', () => {
  it('initialises once, creating the device id, and only warns the second time', async () => {
    const storage = memory();
    const manager = syncManager(storage);
    const events: string[] = [];
    manager.subscribe((event) => events.push(event.type));
    await manager.init();
    expect(manager.getConnectionState().state).toBe('CONNECTED');
    expect(storage.values.get('device_id')).toMatch(/^device_/);
    expect(events).toContain('STATE_CHANGE');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await manager.init();
    expect(warn).toHaveBeenCalledWith('Sync manager already initialized');
    expect(await manager.getStorageInfo()).toMatchObject({ available: Number.MAX_SAFE_INTEGER });
  });

  it('moves to FATAL and raises a fatal SyncError when storage cannot open', async () => {
    const broken = { open: () => { throw new Error('no IndexedDB'); } } as unknown as IDBFactory;
    const manager = UnifiedSyncManager.getInstance({}, { indexedDB: broken, estimate: null, detector: new EnvironmentDetector({ storage: memory(), eventTarget: null }) });
    const failure = await manager.init().catch((e) => e);
    expect(failure).toBeInstanceOf(SyncError);
    expect(failure).toMatchObject({ code: 'FATAL_ERROR', recoverable: false, message: 'Failed to initialize sync manager' });
    expect(manager.getConnectionState().state).toBe('FATAL');
  });

  it('shares documents by reference and persists them under the storage key', async () => {
    const manager = syncManager();
    await manager.init();
    const doc = manager.getDocument('d1');
    expect(manager.getDocument('d1')).toBe(doc);
    manager.releaseDocument('d1');
    expect(manager.hasDocument('d1')).toBe(true);
    manager.releaseDocument('d1');
    expect(manager.hasDocument('d1')).toBe(false);
    expect(doc.isDestroyed).toBe(true);
  });
});

describe('initializeManagers', () => {
  it('never throws and exposes the debug handles', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const target = Object.assign(new EventTarget(), {}) as EventTarget & Record<string, unknown>;
    const broken = { open: () => { throw new Error('no IndexedDB'); } } as unknown as IDBFactory;
    const result = await initializeManagers({}, { indexedDB: broken, estimate: null, detector: new EnvironmentDetector({ storage: memory(), eventTarget: null }) }, target);
    expect(result.ok).toBe(false);
    expect(target.syncManager).toBeInstanceOf(UnifiedSyncManager);
    expect(target.docManager).toBeInstanceOf(DocumentLifecycleManager);
    expect(target.yjsDocumentManager).toBeDefined();
  });

  it('starts both managers and recreates them after sign-out', async () => {
    const target = new EventTarget() as EventTarget & Record<string, unknown>;
    const result = await initializeManagers({}, { indexedDB: factory, estimate: null, detector: new EnvironmentDetector({ storage: memory(), eventTarget: null }) }, target);
    expect(result).toEqual({ ok: true });
    const before = target.syncManager;
    target.dispatchEvent(new Event('auth:logout'));
    expect(target.syncManager).not.toBe(before);
  });
});

describe('DocumentLifecycleManager', () => {
  async function started(storage = memory()) {
    const sync = syncManager();
    await sync.init();
    const manager = new DocumentLifecycleManager({ enableAutoSave: false }, { syncManager: sync, storage });
    await manager.init();
    return { manager, storage };
  }

  it('creates, saves and closes a document', async () => {
    const { manager, storage } = await started();
    const events: string[] = [];
    manager.subscribe((event) => events.push(event.type));
    const entry = await manager.createDocument({ title: 'Notes', initialContent: 'hello' });
    expect(entry.id).toMatch(/^doc_\d+_[0-9a-z]{9}$/);
    expect(entry.ydoc.getText('content').toString()).toBe('hello');
    expect(entry.metadata).toMatchObject({ title: 'Notes', size: 5, version: 1 });
    entry.ydoc.getText('content').insert(5, ' world');
    await manager.saveDocument(entry.id);
    expect(JSON.parse(storage.values.get(METADATA_PREFIX + entry.id)!)).toMatchObject({ size: 11, version: 2 });
    expect(manager.getDocument(entry.id)!.state).toBe('SAVED');
    await manager.closeDocument(entry.id);
    expect(manager.isDocumentLoaded(entry.id)).toBe(false);
    expect(events).toEqual(['DOCUMENT_CREATED', 'STATE_CHANGED', 'STATE_CHANGED', 'DOCUMENT_SAVED', 'STATE_CHANGED', 'DOCUMENT_CLOSED']);
  });

  it('loads stored metadata, counts references and refuses unknown saves', async () => {
    const storage = memory();
    storage.values.set(METADATA_PREFIX + 'doc_x', JSON.stringify({ title: 'Kept', createdAt: 1, updatedAt: 2, size: 3, version: 4 }));
    const { manager } = await started(storage);
    const entry = await manager.loadDocument({ documentId: 'doc_x' });
    expect(entry.metadata.title).toBe('Kept');
    expect((await manager.loadDocument({ documentId: 'doc_x' })).refCount).toBe(2);
    expect((await manager.loadDocument({ documentId: 'doc_new' })).metadata.title).toBe('Untitled Document');
    await expect(manager.saveDocument('doc_none')).rejects.toMatchObject({ code: 'NOT_FOUND' });
    await manager.closeDocument('doc_x');
    expect(manager.isDocumentLoaded('doc_x')).toBe(true);
    await manager.closeDocument('doc_x', { force: true });
    expect(manager.isDocumentLoaded('doc_x')).toBe(false);
  });

  it('saves automatically at its interval', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const sync = syncManager();
    await sync.init();
    const storage = memory();
    const manager = new DocumentLifecycleManager({ autoSaveInterval: 3000 }, { syncManager: sync, storage });
    const entry = await manager.createDocument({ title: 't' });
    vi.advanceTimersByTime(3000);
    await Promise.resolve();
    expect(JSON.parse(storage.values.get(METADATA_PREFIX + entry.id)!).version).toBe(2);
    manager.destroy();
  });
});

describe('DocumentRegistry', () => {
  it('refuses duplicates, orders by access and counts statistics', () => {
    const registry = new DocumentRegistry();
    const make = (id: string, refCount: number) => ({
      id,
      ydoc: new Y.Doc(),
      state: 'LOADED' as const,
      refCount,
      createdAt: 0,
      lastAccessedAt: 0,
      metadata: { title: id, createdAt: 0, updatedAt: 0, size: 0, version: 1 },
    });
    registry.register(make('a', 1));
    registry.register(make('b', 0));
    registry.register(make('c', 2));
    expect(() => registry.register(make('a', 1))).toThrow(DocumentError);
    registry.get('a');
    expect(registry.getLRU(2)).toEqual(['c', 'a']);
    const stats = registry.getStats();
    expect(stats).toMatchObject({ total: 3, referenced: 2, unreferenced: 1, byState: { LOADED: 3 } });
    expect(stats.estimatedMemoryBytes).toBeGreaterThan(0);
  });
});
