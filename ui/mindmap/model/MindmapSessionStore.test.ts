import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_SESSION, MAX_DOCUMENT_SESSIONS, MINDMAP_STORAGE_KEY, createMindmapSessionStore, readStoredSessions, sessionKeyForPath } from './MindmapSessionStore';
import { mind } from './testing';

class MemoryStorage {
  items = new Map<string, string>();
  failWrites = false;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new DOMException('full', 'QuotaExceededError');
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

function setup(storage = new MemoryStorage()) {
  let now = 1;
  const onWriteFailure = vi.fn();
  const store = createMindmapSessionStore({ storage: () => storage as unknown as Storage, now: () => now++, onWriteFailure });
  return { store, storage, onWriteFailure };
}

describe('MindmapSessionStore', () => {
  it.each([
    ['/workspace/doc/doc_1/mindmap', 'doc_1'],
    ['/workspace/doc/a%20b/edit', 'a b'],
    ['/studio2', DEFAULT_SESSION],
    ['/workspace', DEFAULT_SESSION],
  ])('session key of %s', (path, key) => {
    expect(sessionKeyForPath(path)).toBe(key);
  });

  it('creates, merges and stamps entries', () => {
    const { store } = setup();
    store.getState().updateSession('doc_1', { title: 'T' });
    expect(store.getState().getSession('doc_1')).toEqual({ nodes: [], edges: [], viewport: { x: 0, y: 0, zoom: 1 }, title: 'T', lastModified: 1 });
    store.getState().updateSession('doc_1', { nodes: [mind('a', 'A')] });
    expect(store.getState().getSession('doc_1')).toMatchObject({ title: 'T', lastModified: 2 });
    expect(store.getState().getSession('toString')).toBeUndefined();
  });

  it('keeps the 20 newest document sessions and always the default one', () => {
    const { store, storage } = setup();
    store.getState().updateSession(DEFAULT_SESSION, { title: 'studio' });
    for (let i = 0; i < 25; i++) store.getState().updateSession(`doc_${i}`, {});
    const keys = Object.keys(store.getState().sessions);
    expect(keys).toHaveLength(MAX_DOCUMENT_SESSIONS + 1);
    expect(keys).toContain(DEFAULT_SESSION);
    expect(keys).not.toContain('doc_4');
    expect(keys).toContain('doc_5');
    expect(Object.keys(JSON.parse(storage.items.get(MINDMAP_STORAGE_KEY) as string).state.sessions)).toHaveLength(21);
  });

  it('keeps the stored copy when a write is refused and reports it', () => {
    const { store, storage, onWriteFailure } = setup();
    store.getState().updateSession('doc_1', { title: 'saved' });
    const before = storage.items.get(MINDMAP_STORAGE_KEY);
    storage.failWrites = true;
    store.getState().updateSession('doc_1', { title: 'lost' });
    expect(onWriteFailure).toHaveBeenCalledTimes(1);
    expect(storage.items.get(MINDMAP_STORAGE_KEY)).toBe(before);
    expect(store.getState().getSession('doc_1')?.title).toBe('lost');
  });

  it('reads stored sessions through the map reader', () => {
    const storage = new MemoryStorage();
    storage.items.set(
      MINDMAP_STORAGE_KEY,
      '{"state": {"sessions": {"__proto__": {"nodes": []}, "doc_1": {"nodes": [{"id": "a", "type": "evil", "data": {"label": "A", "color": "javascript:x"}}, {"id": "a"}], "edges": [{"source": "a", "target": "zz"}], "viewport": {"x": 1, "y": 2, "zoom": 99}, "lastModified": 5}, "bad": {"nodes": 3}}}, "version": 0}',
    );
    const { store } = setup(storage);
    const sessions = store.getState().sessions;
    expect(Object.keys(sessions)).toEqual(['doc_1']);
    expect(sessions.doc_1).toEqual({ nodes: [mind('a', 'A')], edges: [], viewport: { x: 1, y: 2, zoom: 2 }, lastModified: 5 });
    expect(({} as { nodes?: unknown }).nodes).toBeUndefined();
  });

  it('reads nothing from a stored value of the wrong shape', () => {
    expect(readStoredSessions({ sessions: [1, 2] })).toEqual({});
    expect(readStoredSessions(null)).toEqual({});
  });
});
