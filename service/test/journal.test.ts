import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Rows, TableName } from '../src/storage/schema.js';
import { SqliteStorage } from '../src/storage/sqlite.js';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { connect, textOf, until } from './support/providers.js';
import { CLOSE, RawClient, SYNC_STATUS } from './support/rawClient.js';

/** SQLite whose update-log writes can be made to fail, as on a full or broken disk. */
class FailingLogStorage extends SqliteStorage {
  failing = false;

  override async insertMany<T extends TableName>(table: T, rows: Rows[T][]): Promise<void> {
    if (this.failing && table === 'update_log') throw new Error('disk I/O error');
    await super.insertMany(table, rows);
  }
}

describe('update log failures on the collaboration socket', () => {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-journal-'));
  const storage = new FailingLogStorage(join(dir, 'db.sqlite'));
  let run: Running;
  let user: TestUser;
  let wsId: string;

  beforeAll(async () => {
    run = await startService({}, { storage });
    user = await makeUser(run, 'journal@example.com');
    wsId = randomUUID();
    expect((await api(run.apiUrl, 'POST', '/api/v1/workspaces', user.idToken, { id: wsId, name: 'W', description: '' })).status).toBe(201);
  });
  afterAll(async () => {
    await run.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  async function newDocument(): Promise<string> {
    const id = randomUUID();
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, user.idToken, { id, title: 'D', content: '' })).status).toBe(201);
    return id;
  }

  it('tells every client waiting on a failed write, acknowledges none of them and applies none of their updates', async () => {
    const docs = [await newDocument(), await newDocument()];
    const clients = [new RawClient(run.wsUrl, docs[0] as string, user.idToken), new RawClient(run.wsUrl, docs[0] as string, user.idToken), new RawClient(run.wsUrl, docs[1] as string, user.idToken)];
    try {
      await Promise.all(clients.map((c) => c.ready));
      // An update written while the log works is acknowledged.
      clients[0]?.insert('kept ');
      await until(() => clients[0]?.of(SYNC_STATUS).includes('1') ?? false, 15_000, 'the first acknowledgement');

      storage.failing = true;
      clients.forEach((c, i) => c.insert(`lost${i} `));
      await until(() => clients.every((c) => c.of(CLOSE).length > 0), 15_000, 'every client to be told');
      for (const c of clients) {
        expect(c.of(CLOSE)).toEqual(['update-not-stored']);
        expect(c.of(SYNC_STATUS).filter((s) => s === '1')).toHaveLength(c === clients[0] ? 1 : 0);
      }
    } finally {
      storage.failing = false;
      clients.forEach((c) => c.close());
    }

    // The service's copy holds only what was acknowledged, and nothing refused reached the log.
    expect(await storage.find('update_log', { document_id: docs[1] as string })).toEqual([]);
    for (const [id, expected] of [[docs[0], 'kept '], [docs[1], '']] as const) {
      const reader = connect(run.wsUrl, id as string, { token: user.idToken });
      try {
        expect(await reader.outcome).toEqual({ kind: 'synced' });
        expect(textOf(reader.doc)).toBe(expected);
      } finally {
        reader.close();
      }
    }
  }, 90_000);

  it('logs a burst of one client\'s updates in the order sent, acknowledges all of them and replays them to the same text', async () => {
    const id = await newDocument();
    const writer = connect(run.wsUrl, id, { token: user.idToken });
    const reader = connect(run.wsUrl, id, { token: user.idToken });
    try {
      expect(await writer.outcome).toEqual({ kind: 'synced' });
      expect(await reader.outcome).toEqual({ kind: 'synced' });
      const text = writer.doc.getText('t');
      // Separate transactions: one update message each, all sent before the service reads any.
      for (let i = 0; i < 50; i++) text.insert(text.length, `${i},`);
      const expected = Array.from({ length: 50 }, (_, i) => `${i},`).join('');
      await until(() => textOf(reader.doc) === expected && writer.provider.unsyncedChanges === 0, 30_000, 'the burst to arrive');
      const entries = await storage.find('update_log', { document_id: id }, { orderBy: 'seq' });
      // Entries not yet folded into the stored state by a store are in the order the client made them.
      const starts = entries.map((e) => Y.parseUpdateMeta(e.update).from.get(writer.doc.clientID) ?? -1).filter((c) => c >= 0);
      expect(starts).toEqual([...starts].sort((a, b) => a - b));
      const replay = new Y.Doc();
      const row = await storage.get('documents', id);
      if (row?.yjs_state) Y.applyUpdate(replay, row.yjs_state);
      for (const e of entries) Y.applyUpdate(replay, e.update);
      expect(replay.getText('t').toString()).toBe(expected);
    } finally {
      writer.close();
      reader.close();
    }
  }, 90_000);
});
