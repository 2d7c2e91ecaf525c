import { describe, expect, it, vi } from 'vitest';
import { HANDOFF_KEY, SESSION_BACKUP_KEY, SESSION_KEY, StudioSessionStore, type MindmapHandoff, type StudioSessionFields } from './StudioSessionStore';

class MemoryStorage implements Storage {
  items = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(i: number) {
    return [...this.items.keys()][i] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new DOMException('full', 'QuotaExceededError');
    this.items.set(key, value);
  }
}

const quiet = { log: vi.fn(), error: vi.fn() };

function setup(start = 1_000_000) {
  const storage = new MemoryStorage();
  let now = start;
  const store = new StudioSessionStore({ storage: () => storage, now: () => now, random: () => 0.5, log: quiet });
  return { storage, store, advance: (ms: number) => (now += ms) };
}

const handoff = (doc: string): MindmapHandoff => ({
  nodes: [{ id: 'node_1', text: 'A', level: 1, lineNumber: 1, type: 'heading' }],
  connections: [],
  metadata: { sourceType: 'heading', generatedAt: '', nodeCount: 1, generationType: 'mindmap', sourceDocument: doc, originalContent: '# A' },
});

const fields = (documentId: string): StudioSessionFields => ({
  documentTitle: 'T',
  documentContent: '# A',
  diagramCode: 'flowchart TD\n  A --> B',
  diagramFormat: 'flowchart',
  cursorPosition: 0,
  cursorLine: 1,
  returnUrl: '/workspace',
  generationMode: 'document',
  documentId,
});

describe('hand-off', () => {
  it('is given only to its own document', () => {
    const { store } = setup();
    expect(store.setMindmapData(handoff('doc_a'))).toBe(true);
    expect(store.getMindmapData('doc_b')).toBeNull();
    expect(store.getMindmapData('')).toBeNull();
    expect(store.getMindmapData('doc_a')?.metadata.originalContent).toBe('# A');
    store.clearMindmapData();
    expect(store.getMindmapData('doc_a')).toBeNull();
  });

  it('survives a refused write in memory and says so', () => {
    const { store, storage } = setup();
    storage.failWrites = true;
    expect(store.setMindmapData(handoff('doc_a'))).toBe(false);
    expect(storage.items.has(HANDOFF_KEY)).toBe(false);
    expect(store.getMindmapData('doc_a')?.nodes).toHaveLength(1);
  });

  it.each(['not json', '{"nodes": 1}', '{"nodes": [], "connections": [], "metadata": {"sourceDocument": 5}}'])('unreadable record %j counts as none', (raw) => {
    const { store, storage } = setup();
    storage.items.set(HANDOFF_KEY, raw);
    expect(store.getMindmapData()).toBeNull();
  });
});

describe('studio session', () => {
  it('writes a backup and an es- id', () => {
    const { store, storage } = setup();
    const { sessionId, stored } = store.createSession(fields('doc_a'));
    expect(stored).toBe(true);
    expect(sessionId).toMatch(/^es-1000000-[0-9a-z]{9}$/);
    expect(storage.items.has(SESSION_BACKUP_KEY)).toBe(true);
    expect(store.getSession('doc_a')?.sessionId).toBe(sessionId);
    expect(store.getSession('doc_b')).toBeNull();
  });

  it.each([
    [23 * 3_600_000, true],
    [25 * 3_600_000, false],
  ])('a session %d ms old is kept: %s', (age, kept) => {
    const { store, storage, advance } = setup();
    store.createSession(fields(''));
    advance(age);
    store.cleanupOldSessions();
    expect(storage.items.has(SESSION_KEY)).toBe(kept);
    expect(storage.items.has(SESSION_BACKUP_KEY)).toBe(kept);
    expect(store.getSession('') !== null).toBe(kept);
  });

  it('an old session written before documents were recorded belongs to no document', () => {
    const { store, storage } = setup();
    const { documentId: _drop, ...legacy } = fields('');
    storage.items.set(SESSION_KEY, JSON.stringify({ ...legacy, sessionId: 'es-1', timestamp: 1_000_000 }));
    expect(store.getSession('doc_a')).toBeNull();
    expect(store.getSession('')?.sessionId).toBe('es-1');
  });
});
