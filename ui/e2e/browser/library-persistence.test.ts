import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium, type BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../support/browser';
import { startServedInterface, type ServedInterface } from '../support/serve';

// The local library lives in the browser's own IndexedDB: opening the built
// interface a second time in the same browser profile must find the same workspace
// and count a second session of the same guest.

let served: ServedInterface;
let profileDir: string;

beforeAll(async () => {
  // One served interface for both runs: storage belongs to the page's origin.
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-library-profile-'));
});

afterAll(async () => {
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

interface LibrarySnapshot {
  version: number;
  workspaces: { id: string; name: string }[];
  guests: { id: string; sessionCount: number }[];
  lastWorkspaceId: unknown;
}

// Reads the library straight out of IndexedDB in the page, bypassing the app.
async function readLibrary(context: BrowserContext): Promise<{ snapshot: LibrarySnapshot; logs: string[]; errors: string[] }> {
  const page = await context.newPage();
  const logs: string[] = [];
  const errors: string[] = [];
  page.on('console', (m) => {
    logs.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(new URL('/workspace', served.url).toString());
  await page.getByText('My Workspace', { exact: false }).first().waitFor({ timeout: 60000 });
  await expect.poll(() => logs.some((l) => l.includes('✅ WorkspaceService initialized')), { timeout: 30000 }).toBe(true);
  const snapshot = await page.evaluate(
    () =>
      new Promise<LibrarySnapshot>((resolve, reject) => {
        const open = indexedDB.open('Kavrinel');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const idb = open.result;
          const tx = idb.transaction(['workspaces', 'guestUser', 'settings'], 'readonly');
          const all = <T,>(store: string) =>
            new Promise<T[]>((done) => {
              const r = tx.objectStore(store).getAll();
              r.onsuccess = () => done(r.result as T[]);
            });
          const setting = new Promise<unknown>((done) => {
            const r = tx.objectStore('settings').get('lastWorkspaceId');
            r.onsuccess = () => done((r.result as { value?: unknown } | undefined)?.value);
          });
          Promise.all([all<{ id: string; name: string }>('workspaces'), all<{ id: string; sessionCount: number }>('guestUser'), setting]).then(
            ([workspaces, guests, lastWorkspaceId]) => {
              const version = idb.version;
              idb.close();
              resolve({
                version,
                workspaces: workspaces.map((w) => ({ id: w.id, name: w.name })),
                guests: guests.map((g) => ({ id: g.id, sessionCount: g.sessionCount })),
                lastWorkspaceId,
              });
            },
            reject,
          );
        };
      }),
  );
  await page.close();
  return { snapshot, logs, errors };
}

async function launch(): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profileDir, { executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS });
}

describe('local library in Chromium', () => {
  it('keeps the workspace and counts sessions across two runs of the same profile', async () => {
    const first = await launch();
    const one = await readLibrary(first);
    await first.close(); // Chromium exits; only the profile on disk remains

    const second = await launch();
    const two = await readLibrary(second);
    await second.close();

    expect(one.snapshot.version).toBe(30);
    expect(one.snapshot.workspaces).toHaveLength(1);
    expect(one.snapshot.workspaces[0].name).toBe('My Workspace');
    expect(one.snapshot.guests).toHaveLength(1);
    expect(one.snapshot.guests[0].sessionCount).toBe(1);
    expect(one.logs.some((l) => l.startsWith('🎉 Welcome,'))).toBe(true);
    expect(one.snapshot.lastWorkspaceId).toBe(one.snapshot.workspaces[0].id);

    expect(two.snapshot.workspaces).toEqual(one.snapshot.workspaces);
    expect(two.snapshot.lastWorkspaceId).toBe(one.snapshot.workspaces[0].id);
    expect(two.snapshot.guests).toEqual([{ id: one.snapshot.guests[0].id, sessionCount: 2 }]);
    expect(two.logs.some((l) => l.startsWith('👋 Welcome back,') && l.endsWith('(Session #2)'))).toBe(true);
    expect(two.logs.some((l) => l.includes('🆕 Creating default workspace...'))).toBe(false);
    expect([...one.errors, ...two.errors]).toEqual([]);
  });
});
