import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../support/browser';
import { REPO_ROOT, startServedInterface, type ServedInterface } from '../support/serve';

const ARTIFACTS = path.join(REPO_ROOT, '.artifacts');

// A user organises a library in the sidebar: folders, documents, renaming, moving by
// drag and drop and by menu, starring, filters, search and deletion; after a reload
// of the same browser profile everything is where it was left.

let served: ServedInterface;
let profileDir: string;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-organise-profile-'));
});
afterAll(async () => {
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

function launch(): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profileDir, { executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS, viewport: { width: 1400, height: 900 } });
}

async function open(context: BrowserContext, errors: string[]): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(new URL('/workspace', served.url).toString());
  await sidebar(page).getByRole('button', { name: 'New document' }).waitFor({ timeout: 60000 });
  return page;
}

const sidebar = (page: Page) => page.locator('.sb-root');
const folderRow = (page: Page, name: string) => page.locator('.sb-folder-row', { has: page.locator('.sb-name', { hasText: new RegExp(`^${name}$`) }) });
const docRow = (page: Page, title: string) => page.locator('.sb-doc-row', { has: page.locator('.sb-name', { hasText: new RegExp(`^${title.replace(/[()]/g, '\\$&')}$`) }) });
const shownTitles = (page: Page) => page.locator('.sb-scroll .sb-doc-row .sb-name').allTextContents();

async function newFolder(page: Page, name: string, parent?: string) {
  if (parent) {
    await folderRow(page, parent).getByRole('button', { name: `Folder actions for ${parent}` }).click();
    await page.getByRole('menuitem', { name: 'New subfolder' }).click();
  } else {
    await sidebar(page).getByRole('button', { name: 'New folder' }).click();
  }
  await page.getByRole('dialog').getByLabel('Folder name').fill(name);
  await page.getByRole('dialog').getByRole('button', { name: 'Create', exact: true }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

async function newDocument(page: Page, title: string): Promise<string> {
  const before = page.url();
  await sidebar(page).getByRole('button', { name: 'New document' }).click();
  const dialog = page.getByRole('dialog', { name: 'New Document' });
  await dialog.getByLabel('Document name (optional)').fill(title);
  await dialog.getByRole('button', { name: 'Create Document', exact: true }).click();
  await page.waitForURL((url) => url.toString() !== before && /\/workspace\/doc\/[^/]+\/edit$/.test(url.pathname));
  return decodeURIComponent(new URL(page.url()).pathname.split('/')[3]);
}

async function documentMenu(page: Page, title: string, item: string) {
  await docRow(page, title).getByRole('button', { name: `More actions for ${title}` }).click();
  await page.getByRole('menuitem', { name: item, exact: true }).click();
}

async function expand(page: Page, folder: string) {
  const toggle = folderRow(page, folder).locator('.sb-row-main');
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
}

describe('organising the library in the sidebar', () => {
  it('creates, renames, moves, stars, filters, searches and deletes; a reload finds it all as it was', async () => {
    const errors: string[] = [];
    let context = await launch();
    let page = await open(context, errors);

    // Folders: a blank name is refused with the dialog's message.
    await sidebar(page).getByRole('button', { name: 'New folder' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Create', exact: true }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('Folder name is required');
    await page.keyboard.press('Escape');
    await newFolder(page, 'Projects');
    await newFolder(page, 'Archive', 'Projects');
    await expand(page, 'Projects');
    await folderRow(page, 'Archive').waitFor();

    // Documents, with a unique title for the second "Plan".
    await newDocument(page, 'Plan');
    await newDocument(page, 'Notes');
    await newDocument(page, 'Plan');
    await newDocument(page, 'Scratch');
    await docRow(page, 'Plan (2)').waitFor();
    expect(await page.locator('.tb-tab .tb-title').allTextContents()).toEqual(['Plan', 'Notes', 'Plan (2)', 'Scratch']);

    // Rename; the tab follows the title.
    await documentMenu(page, 'Notes', 'Rename');
    await page.getByRole('dialog').getByLabel('Title').fill('Meeting notes');
    await page.getByRole('dialog').getByRole('button', { name: 'Rename', exact: true }).click();
    await docRow(page, 'Meeting notes').waitFor();
    await expect.poll(() => page.locator('.tb-tab .tb-title').allTextContents()).toEqual(['Plan', 'Meeting notes', 'Plan (2)', 'Scratch']);

    // Move by drag and drop into "Projects", and by "Move to folder" into "Archive".
    await docRow(page, 'Meeting notes').locator('.sb-row-main').dragTo(folderRow(page, 'Projects'));
    await expect.poll(() => folderRow(page, 'Projects').locator('.sb-count').textContent()).toBe('1');
    await documentMenu(page, 'Plan (2)', 'Move to folder');
    await page.getByRole('menuitem', { name: 'Archive' }).click();
    await expand(page, 'Archive');
    await expect.poll(() => folderRow(page, 'Archive').locator('.sb-count').textContent()).toBe('1');

    // Star, then the filters and the search.
    await sidebar(page).getByRole('button', { name: 'Star Plan', exact: true }).click();
    await sidebar(page).getByRole('button', { name: 'Starred' }).click();
    await expect.poll(() => shownTitles(page)).toEqual(['Plan']);
    await sidebar(page).getByRole('button', { name: 'All', exact: true }).click();
    await sidebar(page).getByLabel('Search documents').fill('meeting');
    await expect.poll(() => shownTitles(page)).toEqual(['Meeting notes']);
    await sidebar(page).getByLabel('Search documents').fill('');

    // Delete one document with its confirmation.
    await documentMenu(page, 'Scratch', 'Delete');
    const confirm = page.getByRole('alertdialog');
    expect(await confirm.getByRole('heading').textContent()).toBe('Delete Document?');
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await docRow(page, 'Scratch').waitFor({ state: 'detached' });
    await page.waitForURL(/\/workspace$/);

    // Delete "Archive" with what it holds: the text announces it, the subtree goes.
    await folderRow(page, 'Archive').getByRole('button', { name: 'Folder actions for Archive' }).click();
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    expect(await page.getByRole('alertdialog').locator('.sb-confirm-text').textContent()).toBe(
      'Delete "Archive"?\n\n📄 1 document will be deleted.\n\n⚠️ This action cannot be undone!',
    );
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await folderRow(page, 'Archive').waitFor({ state: 'detached' });
    await expect.poll(() => page.locator('.tb-tab .tb-title').allTextContents()).toEqual(['Plan', 'Meeting notes']);

    // The "Projects" confirmation counts every level.
    await folderRow(page, 'Projects').getByRole('button', { name: 'Folder actions for Projects' }).click();
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    expect(await page.getByRole('alertdialog').locator('.sb-confirm-text').textContent()).toBe(
      'Delete "Projects"?\n\n📄 1 document will be deleted.\n\n⚠️ This action cannot be undone!',
    );
    await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();

    await context.close();

    // A new run of the same profile.
    context = await launch();
    page = await open(context, errors);
    await folderRow(page, 'Projects').waitFor();
    expect(await page.locator('.sb-folder-row .sb-name').allTextContents()).toEqual(['Getting Started', 'Projects']);
    await expand(page, 'Projects');
    await docRow(page, 'Meeting notes').waitFor();
    expect(await page.locator('.sb-root-drop .sb-doc-row .sb-name').allTextContents()).toEqual(['Plan']);
    expect(await sidebar(page).getByRole('button', { name: 'Unstar Plan' }).count()).toBe(1);
    expect(await page.locator('.tb-tab .tb-title').allTextContents()).toEqual(['Plan', 'Meeting notes']);
    await sidebar(page).getByRole('button', { name: 'Starred' }).click();
    await expect.poll(() => shownTitles(page)).toEqual(['Plan']);
    await sidebar(page).getByRole('button', { name: 'All', exact: true }).click();
    await docRow(page, 'Meeting notes').hover();
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: path.join(ARTIFACTS, 'sidebar-organised.png') });
    await folderRow(page, 'Projects').getByRole('button', { name: 'Folder actions for Projects' }).click();
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    await page.screenshot({ path: path.join(ARTIFACTS, 'sidebar-delete-folder.png') });
    await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
    await context.close();

    expect(errors).toEqual([]);
  });
});
