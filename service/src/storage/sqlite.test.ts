import Database from 'better-sqlite3';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { SqliteStorage } from './sqlite.js';

it('adds columns that a database made by an older version lacks', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-sqlite-'));
  const file = join(dir, 'old.sqlite');
  const old = new Database(file);
  old.exec('CREATE TABLE "users" (id TEXT PRIMARY KEY, email TEXT)');
  old.prepare('INSERT INTO users (id, email) VALUES (?, ?)').run('u1', 'old@example.com');
  old.close();

  const store = new SqliteStorage(file);
  const user = await store.get('users', 'u1');
  expect(user?.email).toBe('old@example.com');
  expect(user?.mfa_last_step).toBeNull();
  expect(await store.update('users', 'u1', { mfa_last_step: 7 })).toBe(true);
  expect((await store.get('users', 'u1'))?.mfa_last_step).toBe(7);
  await store.close();
  rmSync(dir, { recursive: true, force: true });
});
