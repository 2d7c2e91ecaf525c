import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPO_ROOT, startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, createDocument, editableEditor, launchProfile, openWorkspace, waitForStored } from './editor-pages';

const ARTIFACTS = path.join(REPO_ROOT, '.artifacts');

// A user writes a document with rich blocks through the editor's insert toolbar
// and its dialogs, reloads the page, and finds every block again, drawn.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-editor-profile-'));
});
afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

const editor = (page: Page) => page.locator('.ProseMirror');
const toolbarButton = (page: Page, name: string) => page.getByRole('toolbar', { name: 'Insert blocks' }).getByRole('button', { name, exact: true });

/** Puts the cursor at the end of the document, where the next block goes. */
async function cursorToEnd(page: Page) {
  await editor(page).focus();
  await page.keyboard.press('Control+End');
}

/** Every block the document should hold, each drawn by its view. */
async function expectBlocksDrawn(page: Page) {
  await editor(page).getByText('Quarterly review notes').waitFor({ timeout: LONG });
  await editor(page).locator('[data-type="mermaid"] svg').first().waitFor({ timeout: LONG });
  await editor(page).locator('[data-type="block-math"] .katex').first().waitFor({ timeout: LONG });
  await editor(page).locator('[data-type="chart-block"] svg').first().waitFor({ timeout: LONG });
  await editor(page).locator('.tableWrapper table th', { hasText: 'Owner' }).waitFor({ timeout: LONG });
  expect(await editor(page).locator('[data-type="mermaid"]').count()).toBe(1);
  expect(await editor(page).locator('[data-type="block-math"]').getAttribute('data-latex')).toBe('a^2 + b^2 = c^2');
  expect(await editor(page).locator('[data-type="block-math"] .katex-mathml annotation').textContent()).toBe('a^2 + b^2 = c^2');
  expect(await editor(page).locator('[data-type="chart-block"]').count()).toBe(1);
  expect(await editor(page).locator('.tableWrapper table tr').count()).toBe(3);
  expect(await editor(page).locator('.tableWrapper table td').count()).toBe(6);
  // The diagram's labels are drawn text, not code.
  expect(await editor(page).locator('[data-type="mermaid"] svg').textContent()).toContain('Start');
}

describe('rich blocks through the insert toolbar', () => {
  it('inserts text, a diagram, a formula, a chart and a table; a reload finds them all drawn', async () => {
    context = await launchProfile(profileDir);
    let { page, errors } = await openWorkspace(context, served.url);
    const documentId = await createDocument(page, 'Rich blocks');

    await editableEditor(page).click();
    await page.keyboard.type('Quarterly review notes');
    await page.keyboard.press('Enter');

    // Diagram: the dialog opens on its first template and inserts it.
    await toolbarButton(page, 'Insert diagram').click();
    const diagramDialog = page.getByRole('dialog', { name: 'Insert Diagram' });
    await diagramDialog.locator('svg').first().waitFor({ timeout: LONG });
    await diagramDialog.getByRole('button', { name: 'Insert Diagram', exact: true }).click();
    await diagramDialog.waitFor({ state: 'detached', timeout: LONG });
    await editor(page).locator('[data-type="mermaid"] svg').first().waitFor({ timeout: LONG });

    // Formula.
    await cursorToEnd(page);
    await toolbarButton(page, 'Insert formula').click();
    const formulaDialog = page.getByRole('dialog', { name: 'Insert Formula' });
    await formulaDialog.getByLabel('LaTeX').fill('a^2 + b^2 = c^2');
    await formulaDialog.getByRole('button', { name: 'Insert Formula' }).click();
    await formulaDialog.waitFor({ state: 'detached', timeout: LONG });
    await editor(page).locator('[data-type="block-math"] .katex').first().waitFor({ timeout: LONG });

    // Chart.
    await cursorToEnd(page);
    await toolbarButton(page, 'Insert chart').click();
    await editor(page).locator('[data-type="chart-block"] svg').first().waitFor({ timeout: LONG });

    // Table: 3 x 3 with a header row; the cursor starts in the first header cell.
    await cursorToEnd(page);
    await toolbarButton(page, 'Insert table').click();
    const tableDialog = page.getByRole('dialog', { name: 'Insert Table' });
    await tableDialog.getByRole('button', { name: 'Insert Table' }).click();
    await tableDialog.waitFor({ state: 'detached', timeout: LONG });
    await editor(page).locator('.tableWrapper table th').first().waitFor({ timeout: LONG });
    await page.keyboard.type('Owner');

    await expectBlocksDrawn(page);
    await waitForStored(page, documentId);
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: path.join(ARTIFACTS, 'editor-rich-blocks.png'), fullPage: true });

    // A reload of the same page, then a fresh run of the same profile.
    await page.reload();
    await expectBlocksDrawn(page);
    await context.close();
    expect(errors).toEqual([]);

    context = await launchProfile(profileDir);
    ({ page, errors } = await openWorkspace(context, served.url));
    await page.goto(new URL(`/workspace/doc/${encodeURIComponent(documentId)}/edit`, served.url).toString());
    await expectBlocksDrawn(page);
    expect(errors).toEqual([]);
  });
});
