import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import WebSocket from 'ws';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Rows, TableName } from '../src/storage/schema.js';
import { SqliteStorage } from '../src/storage/sqlite.js';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { connect, textOf, until } from './support/providers.js';

/** SQLite whose update-log writes can be made to fail, as on a full or broken disk. */
class FailingLogStorage extends SqliteStorage {
  failing = false;

  override async insertMany<T extends TableName>(table: T, rows: Rows[T][]): Promise<void> {
    if (this.failing && table === 'update_log') throw new Error('disk I/O error');
    await super.insertMany(table, rows);
  }
}

const SYNC = 0;
const AUTH = 2;
const CLOSE = 7;
const SYNC_STATUS = 8;

/** A bare protocol client, so the test sees exactly which messages the service sends back. */
class RawClient {
  readonly doc = new Y.Doc();
  readonly received: { type: number; detail: string }[] = [];
  private readonly ws: WebSocket;
  readonly ready: Promise<void>;

  constructor(url: string, readonly name: string, token: string) {
    this.ws = new WebSocket(url);
    this.ready = new Promise((resolve, reject) => {
      this.ws.on('error', reject);
      this.ws.on('open', () => {
        this.send((e) => {
          encoding.writeVarUint(e, AUTH);
          encoding.writeVarUint(e, 0);
          encoding.writeVarString(e, token);
        });
        this.send((e) => {
          encoding.writeVarUint(e, SYNC);
          encoding.writeVarUint(e, 0);
          encoding.writeVarUint8Array(e, Y.encodeStateVector(this.doc));
        });
      });
      this.ws.on('message', (data: Buffer) => {
        const d = decoding.createDecoder(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
        decoding.readVarString(d);
        const type = decoding.readVarUint(d);
        if (type === SYNC) {
          const sub = decoding.readVarUint(d);
          const payload = decoding.readVarUint8Array(d);
          if (sub !== 0) Y.applyUpdate(this.doc, payload, 'remote');
          if (sub === 1) resolve();
          this.received.push({ type, detail: String(sub) });
        } else if (type === CLOSE) {
          this.received.push({ type, detail: decoding.readVarString(d) });
        } else if (type === SYNC_STATUS) {
          this.received.push({ type, detail: String(decoding.readVarUint(d)) });
        } else {
          this.received.push({ type, detail: '' });
        }
      });
    });
  }

  private send(write: (e: encoding.Encoder) => void): void {
    const e = encoding.createEncoder();
    encoding.writeVarString(e, this.name);
    write(e);
    this.ws.send(encoding.toUint8Array(e));
  }

  /** Sends `text` as one update message. */
  insert(text: string): void {
    let update: Uint8Array | null = null;
    this.doc.once('update', (u: Uint8Array) => (update = u));
    this.doc.getText('t').insert(0, text);
    this.send((e) => {
      encoding.writeVarUint(e, SYNC);
      encoding.writeVarUint(e, 2);
      encoding.writeVarUint8Array(e, update as unknown as Uint8Array);
    });
  }

  of(type: number): string[] {
    return this.received.filter((m) => m.type === type).map((m) => m.detail);
  }

  close(): void {
    this.ws.terminate();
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
