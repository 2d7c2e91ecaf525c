import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Download, Page } from 'playwright-core';
import JSZip from 'jszip';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, createDocument, editableEditor, launchProfile, openWorkspace, waitForStored } from './editor-pages';

// Exports reach the browser's download as files a user can open elsewhere: one
// document as Markdown and as an HTML page from "Document Options", and the
// whole workspace or one folder as a ZIP archive from the sidebar's downloads panel.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-downloads-profile-'));
});
afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

async function saved(download: Download): Promise<Buffer> {
  const file = await download.path();
  if (!file) throw new Error(`download ${download.suggestedFilename()} failed: ${await download.failure()}`);
  return readFileSync(file);
}

async function exportAs(page: Page, item: RegExp): Promise<Download> {
  await page.getByRole('button', { name: 'Document Options' }).click();
  await page.getByRole('menuitem', { name: /Export As/ }).click();
  const waiting = page.waitForEvent('download', { timeout: LONG });
  await page.getByRole('menuitem', { name: item }).click();
  return waiting;
}

async function write(page: Page, documentId: string, text: string) {
  await editableEditor(page).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Enter');
  await page.keyboard.type(text);
  await waitForStored(page, documentId);
}

describe('downloads in Chromium', () => {
  it('exports a document as Markdown and HTML, and the workspace and a folder as ZIP archives', async () => {
    context = await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);

    const planId = await createDocument(page, 'Q3 plan draft');
    await write(page, planId, 'Typed just before the export');

    const markdown = await exportAs(page, /Markdown \(\.md\)/);
    expect(markdown.suggestedFilename()).toBe('Q3_plan_draft.md');
    const markdownText = (await saved(markdown)).toString('utf8');
    expect(markdownText).toContain('# Q3 plan draft');
    expect(markdownText).toContain('Typed just before the export');

    const html = await exportAs(page, /HTML \(\.html\)/);
    expect(html.suggestedFilename()).toBe('Q3_plan_draft.html');
    const page2 = await context.newPage();
    await page2.setContent((await saved(html)).toString('utf8'));
    expect(await page2.title()).toBe('Q3 plan draft');
    expect(await page2.locator('body').textContent()).toContain('Typed just before the export');
    await page2.close();

    // A folder with a document, and one more at the root.
    await page.locator('.sb-root').getByRole('button', { name: 'New folder' }).click();
    await page.getByRole('dialog').getByLabel('Folder name').fill('Projects');
    await page.getByRole('dialog').getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.locator('.sb-folder-row', { hasText: 'Projects' }).getByRole('button', { name: 'Folder actions for Projects' }).click();
    await page.getByRole('menuitem', { name: 'New document' }).click();
    const dialog = page.getByRole('dialog', { name: 'New Document in Projects' });
    await dialog.getByLabel('Document name (optional)').fill('Roadmap');
    const before = page.url();
    await dialog.getByRole('button', { name: 'Create Document' }).click();
    await page.waitForURL((url) => url.toString() !== before && /\/edit$/.test(url.pathname), { timeout: LONG });
    const roadmapId = decodeURIComponent(new URL(page.url()).pathname.split('/')[3]);
    await editableEditor(page).waitFor({ timeout: LONG });
    await write(page, roadmapId, 'Milestones of the roadmap');

    // The whole workspace: every document in its folder, read from what was typed.
    await page.locator('.sb-root').getByRole('button', { name: 'Downloads' }).click();
    const panel = page.getByRole('dialog', { name: 'Downloads' });
    expect(await panel.getByText('Soon').count()).toBe(2);
    let waiting = page.waitForEvent('download', { timeout: LONG });
    await panel.getByRole('button', { name: 'Export All' }).click();
    const all = await waiting;
    expect(all.suggestedFilename()).toMatch(/^.+_\d{8}_\d{4}\.zip$/);
    const top = all.suggestedFilename().slice(0, -'.zip'.length);
    const workspace = await JSZip.loadAsync(await saved(all));
    const names = Object.values(workspace.files)
      .filter((f) => !f.dir)
      .map((f) => f.name)
      .sort();
    expect(names).toContain(`${top}/Q3 plan draft.md`);
    expect(names).toContain(`${top}/Projects/Roadmap.md`);
    expect(await workspace.file(`${top}/Q3 plan draft.md`)!.async('string')).toContain('Typed just before the export');
    expect(await workspace.file(`${top}/Projects/Roadmap.md`)!.async('string')).toContain('Milestones of the roadmap');
    await page.getByText(/Downloaded \d+ documents from/).waitFor({ timeout: LONG });

    // One folder: only what is inside it.
    await page.locator('.sb-root').getByRole('button', { name: 'Downloads' }).click();
    await panel.getByRole('button', { name: 'Browse' }).click();
    await panel.getByRole('radio', { name: 'Projects' }).check();
    waiting = page.waitForEvent('download', { timeout: LONG });
    await panel.getByRole('button', { name: 'Select Folder' }).click();
    const folder = await waiting;
    expect(folder.suggestedFilename()).toMatch(/^Projects_\d{8}_\d{4}\.zip$/);
    const folderTop = folder.suggestedFilename().slice(0, -'.zip'.length);
    const folderZip = await JSZip.loadAsync(await saved(folder));
    expect(
      Object.values(folderZip.files)
        .filter((f) => !f.dir)
        .map((f) => f.name),
    ).toEqual([`${folderTop}/Projects/Roadmap.md`]);
    await page.getByText('Downloaded 1 document from', { exact: false }).waitFor({ timeout: LONG });
    expect(errors).toEqual([]);
  }, 600000);
});
