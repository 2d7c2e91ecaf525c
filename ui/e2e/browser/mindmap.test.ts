import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, importMarkdown, launchProfile, openWorkspace, editableEditor } from './editor-pages';

// A document becomes a mind map and back: the headings view draws it (hostile
// headings stay text), the studio generates it, keeps a dragged position and a
// renamed node across a reload, lays it out, exports it, and "Back" renames the
// heading in place with its body intact. Nothing is requested outside the origin.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-mindmap-profile-'));
});
afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

// Escaped in the Markdown, so the editor holds the tag as heading text.
const HOSTILE = '<img src=x onerror="window.__marker()">';
const HOSTILE_MARKDOWN = '\\<img src=x onerror="window.\\_\\_marker()"\\>';
const DOC = ['# Plan', '', 'Intro paragraph.', '', '## Setup', '', 'Install it with care.', '', `## ${HOSTILE_MARKDOWN}`, '', 'Hostile body.', '', '## Usage', '', 'Use it daily.', ''].join('\n');

const nodeByLabel = (page: Page, label: string) => page.locator('.react-flow__node').filter({ has: page.locator('.mm-node-label', { hasText: label }) });
const transformOf = (page: Page, label: string) => nodeByLabel(page, label).evaluate((el) => (el as HTMLElement).style.transform);

describe('mind maps in Chromium', () => {
  it('headings view, studio generation, edits kept across reloads, layouts, export and Back', async () => {
    context = await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    const origin = new URL(served.url).origin;
    const outside: string[] = [];
    page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(origin) && !url.startsWith('data:') && !url.startsWith('blob:')) outside.push(url);
    });
    await page.exposeFunction('__marker', () => errors.push('marker called'));

    const documentId = await importMarkdown(page, 'plan.md', DOC);

    // Headings view.
    await page.getByRole('group', { name: 'View' }).getByRole('button', { name: 'Mind map', exact: true }).click();
    const map = page.getByTestId('headings-mindmap');
    await expect.poll(() => map.textContent(), { timeout: LONG }).toContain('Usage');
    expect(await map.textContent()).toContain(HOSTILE);
    expect(await map.locator('img').count()).toBe(0);
    await page.getByRole('button', { name: 'Back to Editor' }).click();
    await editableEditor(page).waitFor({ timeout: LONG });

    // Generate the studio map from the document.
    await page.getByRole('button', { name: 'Diagrams & Mindmaps' }).click();
    await page.getByRole('tab', { name: 'Open Studio' }).click();
    await page.getByRole('button', { name: 'Generate in Studio' }).click();
    await page.getByTestId('mindmap-studio').waitFor({ timeout: LONG });
    await nodeByLabel(page, 'Usage').waitFor({ timeout: LONG });
    expect(await page.locator('.react-flow__node').count()).toBe(4);
    expect(await page.locator('.react-flow__edge').count()).toBe(3);
    // Drawn as text (with the Markdown's escapes, as the heading line reads).
    expect(await nodeByLabel(page, 'onerror').count()).toBe(1);
    expect(await page.locator('.react-flow img').count()).toBe(0);

    // Rename a node and drag another.
    await nodeByLabel(page, 'Setup').locator('.mm-node-label').dblclick();
    const field = page.getByLabel('Node label');
    await field.fill('Installation');
    await field.press('Enter');
    await nodeByLabel(page, 'Installation').waitFor({ timeout: LONG });
    const usage = nodeByLabel(page, 'Usage');
    const box = await usage.boundingBox();
    if (!box) throw new Error('node not drawn');
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 + 80, { steps: 8 });
    await page.mouse.up();
    const dragged = await transformOf(page, 'Usage');
    // Past the document save's quiet time, then a reload.
    await page.waitForTimeout(3500);
    await page.reload();
    await nodeByLabel(page, 'Installation').waitFor({ timeout: LONG });
    expect(await transformOf(page, 'Usage')).toBe(dragged);

    // Each layout moves the nodes and keeps them all.
    for (const mode of ['radial', 'force', 'tree']) {
      const before = await transformOf(page, 'Usage');
      await page.getByLabel('Layout', { exact: true }).selectOption(mode);
      await expect.poll(() => transformOf(page, 'Usage'), { timeout: LONG }).not.toBe(before);
      expect(await page.locator('.react-flow__node').count()).toBe(4);
    }

    // Export as Markdown.
    await page.getByText('File', { exact: true }).click();
    await page.getByRole('menuitem', { name: 'Export' }).click();
    const downloadEvent = page.waitForEvent('download', { timeout: LONG });
    await page.getByRole('button', { name: 'Markdown', exact: true }).click();
    const download = await downloadEvent;
    const saved = await download.path();
    const exported = readFileSync(saved, 'utf8');
    expect(download.suggestedFilename()).toMatch(/\.md$/);
    expect(exported).toContain('- Installation');

    // Back: the heading is renamed in place, its body and the rest intact.
    await page.getByRole('dialog').press('Escape');
    await page.getByRole('button', { name: 'Back', exact: true }).click();
    await page.waitForURL((url) => url.pathname === `/workspace/doc/${encodeURIComponent(documentId)}/edit` || url.pathname === `/workspace/doc/${documentId}/edit`, { timeout: LONG });
    const editor = editableEditor(page);
    await expect.poll(() => editor.innerText(), { timeout: LONG }).toContain('Installation');
    const text = await editor.innerText();
    expect(text).not.toContain('Setup');
    expect(text.indexOf('Installation')).toBeLessThan(text.indexOf('Install it with care.'));
    expect(text.indexOf('Install it with care.')).toBeLessThan(text.indexOf('Usage'));
    expect(text).toContain('Intro paragraph.');
    expect(text).toContain('Hostile body.');

    expect(outside).toEqual([]);
    expect(errors.filter((e) => e.includes('marker'))).toEqual([]);
  });
});
