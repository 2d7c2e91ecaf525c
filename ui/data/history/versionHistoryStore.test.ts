import 'fake-indexeddb/auto';
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { YjsDocumentManager } from '../collab/yjsDocumentManager';
import { VERSION_LIST_PREFIX, VersionHistoryStore, countWords, sha256Hex } from './versionHistoryStore';

class MemoryStorage {
  values = new Map<string, string>();
  failWith: Error | null = null;
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWith) throw this.failWith;
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}

async function storedDatabases(): Promise<string[]> {
  return (await indexedDB.databases()).map((info) => info.name ?? '').sort();
}

let storage: MemoryStorage;
let manager: YjsDocumentManager;
let store: VersionHistoryStore;

beforeEach(() => {
  storage = new MemoryStorage();
  manager = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  store = new VersionHistoryStore({ storage, manager });
});

afterEach(() => {
  manager.dispose();
  vi.restoreAllMocks();
});

describe('VersionHistoryStore', () => {
  it('hashes UTF-8 text with SHA-256 as lower-case hex', async () => {
    for (const text of ['', 'hello', 'Grüße ✓ 日本']) {
      expect(await sha256Hex(text)).toBe(createHash('sha256').update(text, 'utf8').digest('hex'));
    }
  });

  it.each([
    ['', 0],
    ['   ', 0],
    ['one', 1],
    ['  two   words\n', 2],
    ['tab\tand\nnew line', 4],
  ])('counts words of %j as %i', (text, words) => {
    expect(countWords(text)).toBe(words);
  });

  it('gives two versions created at the same time their own numbers and documents', async () => {
    const [first, second] = await Promise.all([
      store.createVersion('doc_c', 'first file'),
      store.createVersion('doc_c', 'second file'),
    ]);
    expect([first, second]).toEqual([2, 3]);
    expect(store.getVersions('doc_c').versions.map((v) => v.yjsDocId)).toEqual(['doc_c-v2', 'doc_c-v3']);
    expect(manager.getDocumentInstance('doc_c-v2')!.ydoc.getText('_init_markdown').toString()).toBe('first file');
    expect(manager.getDocumentInstance('doc_c-v3')!.ydoc.getText('_init_markdown').toString()).toBe('second file');
  });

  it('makes the first version number 2 in the document "<id>-v2"', async () => {
    const number = await store.createVersion('doc_a', '# Imported\n\ntext');
    expect(number).toBe(2);
    const list = store.getVersions('doc_a');
    expect(list.currentVersion).toBe(2);
    expect(list.versions).toEqual([
      expect.objectContaining({ versionNumber: 2, yjsDocId: 'doc_a-v2', comment: 'Imported from file', wordCount: 3 }),
    ]);
    expect(manager.getDocumentInstance('doc_a-v2')!.ydoc.getText('_init_markdown').toString()).toBe('# Imported\n\ntext');
    expect(manager.getRefCount('doc_a-v2')).toBe(0);
  });

  it('importing the same file twice leaves one version', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const content = 'same file';
    // The import flow: compare first, create only when the text differs.
    for (let i = 0; i < 2; i++) {
      if (!(await store.contentMatchesCurrentVersion('doc_b', content))) await store.createVersion('doc_b', content);
    }
    expect(store.getVersions('doc_b').versions).toHaveLength(1);
    expect(log).toHaveBeenCalledWith('✅ Content matches current version (2)');
    expect(await store.contentMatchesCurrentVersion('doc_b', 'other file')).toBe(false);
  });

  it('treats a list stored as invalid JSON as empty and replaces it at the next save', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    storage.values.set(VERSION_LIST_PREFIX + 'doc_c', '{not json');
    expect(store.getVersions('doc_c')).toEqual({ documentId: 'doc_c', currentVersion: 1, versions: [] });
    expect(await store.createVersion('doc_c', 'fresh')).toBe(2);
    expect(JSON.parse(storage.values.get(VERSION_LIST_PREFIX + 'doc_c')!).versions).toHaveLength(1);
  });

  it('initialises tracking with version 1 pointing at the document itself', async () => {
    await store.createVersion('doc_d', 'old');
    await store.initializeVersionTracking('doc_d', 'base text');
    const list = store.getVersions('doc_d');
    expect(list.currentVersion).toBe(1);
    expect(list.versions).toEqual([
      expect.objectContaining({ versionNumber: 1, yjsDocId: 'doc_d', comment: 'Initial import', wordCount: 2 }),
    ]);
    expect(await store.contentMatchesCurrentVersion('doc_d', 'base text')).toBe(true);
  });

  it('reports a full quota and returns null from createVersion', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    storage.failWith = Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    expect(await store.createVersion('doc_e', 'text')).toBeNull();
    expect(error).toHaveBeenCalledWith('❌ localStorage quota exceeded - cannot save version history');
    expect(error).toHaveBeenCalledWith('❌ Failed to save version metadata, but Yjs doc was created');
    expect(manager.getDocumentInstance('doc_e-v2')!.ydoc.getText('_init_markdown').toString()).toBe('text');
  });

  it('logs other save failures differently', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    storage.failWith = new Error('disk on fire');
    expect(store.saveVersions({ documentId: 'x', currentVersion: 1, versions: [] })).toBe(false);
    expect(error.mock.calls[0][0]).toBe('❌ Failed to save version history:');
  });

  it('keeps a version whose document is closed (sign-out) right after it was written', async () => {
    expect(await store.createVersion('doc_g', 'text of the import')).toBe(2);
    manager.destroyAll();
    const reader = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });
    try {
      const entry = await reader.ensureLoadedFromStorage('doc_g-v2');
      expect(entry.ydoc.getText('_init_markdown').toString()).toBe('text of the import');
    } finally {
      reader.dispose();
    }
  });

  it('deletes the versions of one document, listed or left unlisted by a failed save, and nothing else', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await store.createVersion('doc_del', 'first text');
    await store.createVersion('doc_del', 'second text');
    storage.failWith = new Error('disk on fire');
    expect(await store.createVersion('doc_del', 'unlisted text')).toBeNull();
    expect(error).toHaveBeenCalledWith('❌ Failed to save version metadata, but Yjs doc was created');
    storage.failWith = null;
    await store.createVersion('doc_kept', 'other document');
    // Names that look alike but belong to no version of this document.
    for (const id of ['doc_del', 'doc_del-v2-draft', 'doc_del-vx']) {
      manager.getDocument(id).ydoc.getText('t').insert(0, id);
      manager.releaseDocument(id);
    }
    for (const id of manager.getActiveDocuments()) await manager.getDocumentInstance(id)!.indexeddbProvider.whenPersisted();
    expect(await storedDatabases()).toEqual(expect.arrayContaining(['kavrinel-doc_del-v2', 'kavrinel-doc_del-v3', 'kavrinel-doc_del-v4']));

    await store.deleteVersions('doc_del');

    const left = await storedDatabases();
    expect(left.filter((name) => name.startsWith('kavrinel-doc_del-v'))).toEqual(['kavrinel-doc_del-v2-draft', 'kavrinel-doc_del-vx']);
    expect(left).toEqual(expect.arrayContaining(['kavrinel-doc_del', 'kavrinel-doc_kept-v2']));
    expect(storage.values.has(VERSION_LIST_PREFIX + 'doc_del')).toBe(false);
    expect(store.getVersions('doc_kept').versions).toHaveLength(1);
    expect(manager.getDocumentInstance('doc_del-v2')).toBeNull();
  });

  it('waits for a version still being written before deleting, so it cannot outlive the deletion', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const writing = store.createVersion('doc_race', 'written while deleting');
    const deleting = store.deleteVersions('doc_race');
    expect(await writing).toBe(2);
    await deleting;
    expect(storage.values.has(VERSION_LIST_PREFIX + 'doc_race')).toBe(false);
    expect((await storedDatabases()).filter((name) => name.startsWith('kavrinel-doc_race'))).toEqual([]);
    // Numbering starts again for a document of that id.
    expect(await store.createVersion('doc_race', 'again')).toBe(2);
  });

  it('deletes a version list that does not parse', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    storage.values.set(VERSION_LIST_PREFIX + 'doc_bad', '{not json');
    await store.deleteVersions('doc_bad');
    expect(storage.values.has(VERSION_LIST_PREFIX + 'doc_bad')).toBe(false);
  });

  it('leaves the version document empty for blank content', async () => {
    expect(await store.createVersion('doc_f', '   ')).toBe(2);
    expect(manager.getDocumentInstance('doc_f-v2')!.ydoc.getText('_init_markdown').length).toBe(0);
  });
});
