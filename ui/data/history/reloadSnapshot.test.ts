import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { base64ToBytes } from '../collab/base64';
import { YjsDocumentManager } from '../collab/yjsDocumentManager';
import { RELOAD_SNAPSHOT_PREFIX, snapshotBeforeReload } from './reloadSnapshot';

const manager = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });
const uuid = '3f2504e0-4f89-41d3-9a0c-0305e82c3301';

afterEach(() => {
  manager.destroyAll();
  vi.restoreAllMocks();
});

function memory() {
  const values = new Map<string, string>();
  return { values, setItem: (k: string, v: string) => void values.set(k, v) };
}

describe('snapshotBeforeReload', () => {
  it('writes the state vector of a document in memory', () => {
    const storage = memory();
    const { ydoc } = manager.getDocument(uuid);
    ydoc.getText('content').insert(0, 'before reload');
    snapshotBeforeReload('doc_' + uuid, { reason: 'external-file-reload', filePath: '/a.md', timestamp: 42 }, manager, storage);
    const stored = JSON.parse(storage.values.get(`${RELOAD_SNAPSHOT_PREFIX}doc_${uuid}:42`)!);
    expect(stored).toMatchObject({ documentId: 'doc_' + uuid, timestamp: 42, reason: 'external-file-reload', filePath: '/a.md' });
    expect(Y.decodeStateVector(base64ToBytes(stored.vector))).toEqual(Y.decodeStateVector(Y.encodeStateVector(ydoc)));
  });

  it('writes a snapshot with a null vector for a document not in memory', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const storage = memory();
    snapshotBeforeReload('doc_closed', { reason: 'external-file-reload', filePath: '/b.md', timestamp: 7 }, manager, storage);
    expect(JSON.parse(storage.values.get(`${RELOAD_SNAPSHOT_PREFIX}doc_closed:7`)!).vector).toBeNull();
    expect(warn).toHaveBeenCalledWith('⚠️ [Snapshot] No ydoc for', 'doc_closed');
  });

  it('ignores a failed write', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const storage = {
      setItem: () => {
        throw new Error('quota');
      },
    };
    const snapshot = snapshotBeforeReload('doc_x', { reason: 'r' }, manager, storage);
    expect(snapshot?.vector).toBeNull();
    expect(warn).toHaveBeenCalledWith('⚠️ [Snapshot] Failed to persist to localStorage', expect.any(Error));
  });
});
