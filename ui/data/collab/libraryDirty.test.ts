import 'fake-indexeddb/auto';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { db } from '../database';
import { nowIso, type DocumentRecord } from '../records';
import * as Y from 'yjs';
import { DIRTY_DEBOUNCE_MS, YjsDocumentManager } from './yjsDocumentManager';

// The store and the real library together: a local edit reaches the record.
const uuid = '5d7c1e2a-9b3f-4c61-8a2e-1f0b9c8d7e6a';
const manager = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });

afterEach(() => {
  vi.useRealTimers();
});

afterAll(async () => {
  manager.dispose();
  await db.documents.delete('doc_' + uuid);
});

function record(): DocumentRecord {
  return {
    id: 'doc_' + uuid,
    workspaceId: 'ws_test',
    folderId: null,
    title: 'Edited',
    type: 'markdown',
    content: '',
    starred: false,
    tags: [],
    createdAt: nowIso(),
    updatedAt: nowIso(),
    syncMode: 'cloud',
    syncStatus: 'synced',
    version: 1,
    cloudId: uuid,
  };
}

describe('dirty marking into the library', () => {
  it('sets hasUnpushedChanges on the record once typing stops', async () => {
    await db.documents.put(record());
    // Only the debounce runs on a fake clock: IndexedDB (fake-indexeddb) schedules
    // with setImmediate, which stays real, so a slow machine cannot fire the
    // debounce before the first read.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { ydoc } = manager.getDocument(uuid);
    const paragraph = new Y.XmlElement('paragraph');
    ydoc.getXmlFragment('content').insert(0, [paragraph]);
    paragraph.insert(0, [new Y.XmlText('typed')]);
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS - 1);
    expect((await db.documents.get('doc_' + uuid))?.hasUnpushedChanges).toBeFalsy();
    vi.advanceTimersByTime(1);
    await expect.poll(async () => (await db.documents.get('doc_' + uuid))?.hasUnpushedChanges, { timeout: 10_000 }).toBe(true);
  });
});
