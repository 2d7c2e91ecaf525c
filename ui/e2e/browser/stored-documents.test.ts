import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPO_ROOT, startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, editableEditor, launchProfile, openWorkspace } from './editor-pages';

const ARTIFACTS = path.join(REPO_ROOT, '.artifacts');

// The library's records and the editor agree: a record that holds only Markdown
// (as a migration, a pulled listing or another writer leaves it) opens with its
// text however it is reached.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-stored-profile-'));
});
afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

const STORED_ID = 'doc_7c1d2e3f-4a5b-4c6d-8e7f-90a1b2c3d4e5';
const STORED_TITLE = 'Stored field notes';
const STORED_MARKDOWN = [
  '# Harbour survey',
  '',
  'Readings taken at low tide.',
  '',
  '| Buoy | Depth |',
  '| --- | --- |',
  '| North | 12 |',
  '| South | 9 |',
  '',
  '$$',
  'E = mc^2',
  '$$',
  '',
  '```mermaid',
  'graph TD',
  '  Dock --> Channel',
  '```',
  '',
].join('\n');

/** Writes a document record straight into the library's database, as a writer other than the editor would. */
async function writeRecord(page: Page, record: Record<string, unknown>): Promise<void> {
  await page.evaluate(
    (value) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open('Kavrinel');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const idb = open.result;
          const settings = idb.transaction('settings', 'readonly').objectStore('settings').get('lastWorkspaceId');
          settings.onsuccess = () => {
            const workspaceId = (settings.result as { value?: string } | undefined)?.value;
            if (!workspaceId) {
              idb.close();
              reject(new Error('no current workspace'));
              return;
            }
            const tx = idb.transaction('documents', 'readwrite');
            tx.objectStore('documents').put({ ...value, workspaceId });
            tx.oncomplete = () => {
              idb.close();
              resolve();
            };
            tx.onerror = () => reject(tx.error);
          };
        };
      }),
    record,
  );
}

const editor = (page: Page) => page.locator('.ProseMirror');
const sidebarDoc = (page: Page, title: string) => page.locator('.sb-root .sb-doc-row', { has: page.locator('.sb-name', { hasText: title }) });

/** The stored document's blocks, each drawn once. */
async function expectStoredDocumentDrawn(page: Page) {
  await editor(page).locator('h1', { hasText: 'Harbour survey' }).waitFor({ timeout: LONG });
  await editor(page).locator('.tableWrapper table td', { hasText: 'North' }).waitFor({ timeout: LONG });
  await editor(page).locator('[data-type="block-math"] .katex').first().waitFor({ timeout: LONG });
  await editor(page).locator('[data-type="mermaid"] svg').first().waitFor({ timeout: LONG });
  expect(await editor(page).locator('[data-type="block-math"] .katex-mathml annotation').textContent()).toBe('E = mc^2');
  expect(await editor(page).locator('[data-type="mermaid"] svg').textContent()).toContain('Channel');
  const counts = await editor(page).evaluate((root) => ({
    headings: root.querySelectorAll('h1').length,
    tables: root.querySelectorAll('table').length,
    rows: root.querySelectorAll('table tr').length,
    formulas: root.querySelectorAll('[data-type="block-math"]').length,
    diagrams: root.querySelectorAll('[data-type="mermaid"]').length,
    readings: (root.textContent ?? '').split('Readings taken at low tide.').length - 1,
  }));
  expect(counts).toEqual({ headings: 1, tables: 1, rows: 3, formulas: 1, diagrams: 1, readings: 1 });
  // The hand-over was taken: nothing is left to be loaded a second time.
  const handOver = await page.evaluate((bare) => {
    const manager = (window as unknown as { yjsDocumentManager?: { getDocumentInstance(id: string): { ydoc: { getText(name: string): { length: number } } } | null } }).yjsDocumentManager;
    return manager?.getDocumentInstance(bare)?.ydoc.getText('_init_markdown').length ?? -1;
  }, STORED_ID.replace(/^doc_/, ''));
  expect(handOver).toBe(0);
}

async function goHome(page: Page) {
  await page.locator('.ws-nav').getByRole('link', { name: 'Home' }).click();
  await page.waitForURL((url) => url.pathname === '/workspace', { timeout: LONG });
}

describe('documents stored as Markdown only', () => {
  it('open with their blocks drawn from the sidebar, a restored tab, the address and a reload, never twice', async () => {
    context = await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    try {
      const now = new Date().toISOString();
      await writeRecord(page, {
        id: STORED_ID,
        folderId: null,
        title: STORED_TITLE,
        type: 'markdown',
        content: STORED_MARKDOWN,
        starred: false,
        tags: [],
        createdAt: now,
        updatedAt: now,
        syncMode: 'local-only',
        syncStatus: 'local',
        version: 1,
      });
      await page.reload();

      // From the sidebar.
      await sidebarDoc(page, STORED_TITLE).locator('.sb-name').click({ timeout: LONG });
      await page.waitForURL((url) => url.pathname === `/workspace/doc/${STORED_ID}/edit`, { timeout: LONG });
      await expectStoredDocumentDrawn(page);

      // Again from the sidebar, after leaving it.
      await goHome(page);
      await sidebarDoc(page, STORED_TITLE).locator('.sb-name').click();
      await expectStoredDocumentDrawn(page);

      // By its address, in a fresh page load.
      await page.goto(new URL(`/workspace/doc/${STORED_ID}/edit`, served.url).toString());
      await expectStoredDocumentDrawn(page);

      // A reload on the editor route.
      await page.reload();
      await expectStoredDocumentDrawn(page);

      // The tab restored at start.
      await page.goto(new URL('/workspace', served.url).toString());
      await page.locator(`.tb-tab[data-tab-document="${STORED_ID}"]`).click({ timeout: LONG });
      await page.waitForURL((url) => url.pathname === `/workspace/doc/${STORED_ID}/edit`, { timeout: LONG });
      await expectStoredDocumentDrawn(page);

      expect(errors).toEqual([]);
    } catch (error) {
      mkdirSync(ARTIFACTS, { recursive: true });
      await page.screenshot({ path: path.join(ARTIFACTS, 'stored-documents-open.png') }).catch(() => {});
      throw error;
    }
  });

  // Continues with the document the first test stored and opened.
  it('keep what the user typed: after the pause and a reload, search finds the new word and the home card shows it', async () => {
    context ??= await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    // A word no document, title or fixture holds.
    const word = `quillwort${Date.now().toString(36)}`;
    try {
      await page.goto(new URL(`/workspace/doc/${STORED_ID}/edit`, served.url).toString());
      await expectStoredDocumentDrawn(page);
      await editableEditor(page).locator('p', { hasText: 'Readings taken at low tide.' }).click();
      await page.keyboard.press('End');
      await page.keyboard.type(` Sighted ${word} near the dock.`);
      // The dirty mark falls 800 ms after the last keystroke; the Markdown is saved in the idle time after it.
      await expect
        .poll(
          () =>
            page.evaluate(
              (id) =>
                new Promise<string>((resolve, reject) => {
                  const open = indexedDB.open('Kavrinel');
                  open.onerror = () => reject(open.error);
                  open.onsuccess = () => {
                    const idb = open.result;
                    const request = idb.transaction('documents', 'readonly').objectStore('documents').get(id);
                    request.onsuccess = () => {
                      idb.close();
                      const record = request.result as { content?: string; hasUnpushedChanges?: boolean; yjsStateB64?: string } | undefined;
                      resolve(record?.hasUnpushedChanges && record.yjsStateB64 ? (record.content ?? '') : '');
                    };
                  };
                }),
              STORED_ID,
            ),
          { timeout: LONG },
        )
        .toContain(`Sighted ${word} near the dock.`);

      await page.reload();
      await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: LONG });
      await page.locator('.sb-root').getByLabel('Search documents').fill(word);
      await sidebarDoc(page, STORED_TITLE).waitFor({ timeout: LONG });
      expect(await page.locator('.sb-root .sb-doc-row').count()).toBe(1);

      await page.goto(new URL('/workspace', served.url).toString());
      const card = page.locator('.doc-card', { has: page.locator('.doc-title', { hasText: STORED_TITLE }) });
      await card.locator('.doc-excerpt', { hasText: word }).waitFor({ timeout: LONG });

      // The document itself still holds each block once, with the new words.
      await card.click();
      await expectStoredDocumentDrawn(page);
      await editor(page).getByText(`Sighted ${word} near the dock.`).waitFor({ timeout: LONG });
      expect(errors).toEqual([]);
    } catch (error) {
      mkdirSync(ARTIFACTS, { recursive: true });
      await page.screenshot({ path: path.join(ARTIFACTS, 'stored-documents-typed.png') }).catch(() => {});
      throw error;
    }
  });
});
