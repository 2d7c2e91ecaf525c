import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPO_ROOT, startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, createDocument, editableEditor, launchProfile, openWorkspace, waitForStored } from './editor-pages';

const ARTIFACTS = path.join(REPO_ROOT, '.artifacts');

// A user writes in the visual editor, switches to the Markdown source, types and
// switches back at once; the text survives a reload. In the split view the
// divider resizes and swaps the panes, and scrolling one pane scrolls the other.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-views-profile-'));
  mkdirSync(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

const viewButton = (page: Page, name: string) => page.getByRole('group', { name: 'View' }).getByRole('button', { name, exact: true });
const source = (page: Page) => page.getByRole('textbox', { name: 'Markdown source' });

async function scrollTopOf(page: Page, selector: string): Promise<number> {
  return page.locator(selector).evaluate((el) => el.scrollTop);
}

const LONG_SOURCE = Array.from({ length: 40 }, (_, i) => `## Section ${i + 1}\n\n${`Sentence ${i + 1} of the long document keeps going for a while. `.repeat(6)}`).join('\n\n');

describe('view modes', () => {
  it('keeps source keystrokes across a quick switch and a reload; split view resizes, swaps and syncs', async () => {
    context = await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    const documentId = await createDocument(page, 'Views');

    await editableEditor(page).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Written in the visual editor');
    await viewButton(page, 'Markdown').click();
    await expect.poll(() => source(page).inputValue(), { timeout: LONG }).toContain('Written in the visual editor');
    await page.screenshot({ path: path.join(ARTIFACTS, 'views-markdown.png') });

    await source(page).focus();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\n\nTyped in the source just now');
    // Back to the visual view well within the pause after the last keystroke.
    await viewButton(page, 'Visual').click();
    await editableEditor(page).getByText('Typed in the source just now').waitFor({ timeout: LONG });
    await waitForStored(page, documentId);

    await page.reload();
    await editableEditor(page).getByText('Typed in the source just now').waitFor({ timeout: LONG });
    expect(await page.locator('.doc-views').getAttribute('data-view')).toBe('wysiwyg');

    // Split view, remembered for the document.
    await viewButton(page, 'Split').click();
    await source(page).waitFor({ timeout: LONG });
    await source(page).fill(LONG_SOURCE);
    await editableEditor(page).getByText('Section 40', { exact: true }).waitFor({ timeout: LONG });
    await waitForStored(page, documentId);
    await page.reload();
    await source(page).waitFor({ timeout: LONG });
    expect(await page.locator('.doc-views').getAttribute('data-view')).toBe('split');
    await editableEditor(page).getByText('Section 40', { exact: true }).waitFor({ timeout: LONG });
    await page.screenshot({ path: path.join(ARTIFACTS, 'views-split.png') });
    await page.getByRole('button', { name: 'Dark mode' }).click();
    await page.screenshot({ path: path.join(ARTIFACTS, 'views-split-dark.png') });
    await page.getByRole('button', { name: 'Light mode' }).click();

    // The divider: drag to 30 %, never below 20 %.
    const body = (await page.locator('.split-view').boundingBox())!;
    const divider = (await page.locator('.split-divider').boundingBox())!;
    await page.mouse.move(divider.x + divider.width / 2, divider.y + 10);
    await page.mouse.down();
    await page.mouse.move(body.x + body.width * 0.3, divider.y + 10, { steps: 5 });
    await page.mouse.up();
    const first = (await page.locator('.split-pane').first().boundingBox())!;
    expect(first.width / body.width).toBeGreaterThan(0.25);
    expect(first.width / body.width).toBeLessThan(0.35);
    await page.mouse.move(divider.x + divider.width / 2 - (divider.x - body.x - body.width * 0.3), divider.y + 10);
    await page.mouse.down();
    await page.mouse.move(body.x + 5, divider.y + 10, { steps: 5 });
    await page.mouse.up();
    const narrowest = (await page.locator('.split-pane').first().boundingBox())!;
    expect(narrowest.width / body.width).toBeGreaterThan(0.19);

    const leftPane = async () => {
      const boxes = await Promise.all(['source', 'visual'].map(async (name) => ({ name, box: (await page.locator(`.split-pane[data-pane="${name}"]`).boundingBox())! })));
      return boxes.sort((a, b) => a.box.x - b.box.x)[0].name;
    };
    expect(await leftPane()).toBe('source');
    await page.getByRole('button', { name: 'Swap sides' }).click();
    await expect.poll(leftPane).toBe('visual');
    await editableEditor(page).getByText('Section 40', { exact: true }).waitFor({ timeout: LONG });
    await page.getByRole('button', { name: 'Swap sides' }).click();
    await expect.poll(leftPane).toBe('source');

    // Scroll sync, proportional: the wheel over the visual pane moves the source.
    const visualBox = (await page.locator('.doc-visual-scroll').boundingBox())!;
    await page.mouse.move(visualBox.x + visualBox.width / 2, visualBox.y + visualBox.height / 2);
    await page.mouse.wheel(0, 1500);
    await expect.poll(() => scrollTopOf(page, '.md-source-input'), { timeout: LONG }).toBeGreaterThan(100);
    const sourceBox = (await source(page).boundingBox())!;
    await page.mouse.move(sourceBox.x + sourceBox.width / 2, sourceBox.y + sourceBox.height / 2);
    await page.mouse.wheel(0, -100000);
    await expect.poll(() => scrollTopOf(page, '.doc-visual-scroll'), { timeout: LONG }).toBe(0);

    // By headings: the source follows the visual pane to the same section.
    await page.getByRole('button', { name: 'Markdown editor settings' }).click();
    await page.getByRole('menuitemradio', { name: 'By Headings' }).click();
    await page.mouse.move(visualBox.x + visualBox.width / 2, visualBox.y + visualBox.height / 2);
    await page.mouse.wheel(0, 3000);
    await expect.poll(() => scrollTopOf(page, '.md-source-input'), { timeout: LONG }).toBeGreaterThan(100);
    await page.mouse.move(sourceBox.x + sourceBox.width / 2, sourceBox.y + sourceBox.height / 2);
    await page.mouse.wheel(0, 400);
    const visualBefore = await scrollTopOf(page, '.doc-visual-scroll');
    await page.mouse.wheel(0, 600);
    await expect.poll(() => scrollTopOf(page, '.doc-visual-scroll'), { timeout: LONG }).toBeGreaterThan(visualBefore);

    // Turning sync off leaves the other pane still.
    await page.getByRole('button', { name: 'Scroll sync on' }).click();
    await page.getByRole('button', { name: 'Scroll sync off' }).waitFor();
    const still = await scrollTopOf(page, '.md-source-input');
    await page.mouse.move(visualBox.x + visualBox.width / 2, visualBox.y + visualBox.height / 2);
    await page.mouse.wheel(0, 800);
    await page.waitForTimeout(500);
    expect(await scrollTopOf(page, '.md-source-input')).toBe(still);

    await viewButton(page, 'Visual').click();
    await page.screenshot({ path: path.join(ARTIFACTS, 'views-visual.png') });
    expect(errors).toEqual([]);
  }, 600000);

  it('lists the headings in the sidebar outline; a click puts the heading 20 px below the top', async () => {
    context ??= await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    await createDocument(page, 'Outline');
    const panel = page.getByRole('region', { name: 'Document Outline' });
    await panel.getByText('1 heading · 1 item').waitFor({ timeout: LONG });
    await viewButton(page, 'Markdown').click();
    await source(page).fill('Only a paragraph, no headings.');
    await viewButton(page, 'Visual').click();
    await panel.getByText('No Structure').waitFor({ timeout: LONG });
    await panel.getByText('Add structure to see the outline').waitFor({ timeout: LONG });
    await panel.getByRole('button', { name: '## Heading 2' }).click();
    await editableEditor(page).locator('h2', { hasText: 'Heading 2' }).waitFor({ timeout: LONG });
    await panel.getByText('1 heading · 1 item').waitFor({ timeout: LONG });

    await viewButton(page, 'Markdown').click();
    await source(page).fill(LONG_SOURCE);
    await viewButton(page, 'Visual').click();
    await editableEditor(page).getByText('Section 40', { exact: true }).waitFor({ timeout: LONG });
    await panel.getByText('40 headings · 40 items').waitFor({ timeout: LONG });

    await panel.getByRole('button', { name: 'Section 30', exact: true }).click();
    const offset = () =>
      page.evaluate(() => {
        const heading = [...document.querySelectorAll('.ProseMirror h2')].find((h) => h.textContent === 'Section 30')!;
        const container = document.querySelector('.doc-visual-scroll')!;
        return Math.round(heading.getBoundingClientRect().top - container.getBoundingClientRect().top);
      });
    await expect.poll(offset, { timeout: LONG }).toBe(20);
    await expect.poll(() => panel.locator('[aria-current="location"]').textContent(), { timeout: LONG }).toBe('Section 30');
    await page.screenshot({ path: path.join(ARTIFACTS, 'views-outline.png') });
    expect(errors).toEqual([]);
  }, 600000);

  it('a template card on the home page creates and opens the document', async () => {
    context ??= await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    await page.getByRole('button', { name: /Meeting Notes/ }).first().click();
    await editableEditor(page).locator('h1', { hasText: 'Meeting Record' }).waitFor({ timeout: LONG });
    await editableEditor(page).locator('table th', { hasText: 'Detail' }).waitFor({ timeout: LONG });
    expect(await editableEditor(page).locator('ul[data-type="taskList"] li').count()).toBeGreaterThan(0);
    expect(await page.evaluate(() => localStorage.getItem('kavrinel_recent_templates'))).toBe('["meeting-notes"]');
    const panel = page.getByRole('region', { name: 'Document Outline' });
    await panel.getByRole('button', { name: 'Decision log', exact: true }).waitFor({ timeout: LONG });
    await page.screenshot({ path: path.join(ARTIFACTS, 'views-template.png') });

    // The sidebar's "New Document" dialog: a searched template, named by the user.
    const before = page.url();
    await page.locator('.sb-root').getByRole('button', { name: 'New document' }).click();
    const dialog = page.getByRole('dialog', { name: 'New Document' });
    await dialog.getByLabel('Document name (optional)').fill('Retro: week 50');
    await dialog.getByLabel('Search templates...').fill('agile');
    expect(await dialog.getByRole('option').locator('.newdoc-name').allTextContents()).toEqual(['Document', 'Daily Standup', 'Sprint Planning', 'Sprint Retrospective']);
    await dialog.getByRole('option', { name: /Sprint Retrospective/ }).click();
    await dialog.getByRole('button', { name: 'Create Document' }).click();
    await page.waitForURL((url) => url.toString() !== before && /\/workspace\/doc\/[^/]+\/edit$/.test(url.pathname), { timeout: LONG });
    await dialog.waitFor({ state: 'detached', timeout: LONG });
    await page.locator('.sb-doc-row .sb-name', { hasText: 'Retro- week 50' }).waitFor({ timeout: LONG });
    await editableEditor(page).locator('h1', { hasText: 'Sprint Retrospective' }).waitFor({ timeout: LONG });
    expect(await editableEditor(page).locator('h2').count()).toBeGreaterThan(1);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('kavrinel_recent_templates')))!)).toEqual(['retrospective', 'meeting-notes']);
    expect(errors).toEqual([]);
  }, 600000);
});
