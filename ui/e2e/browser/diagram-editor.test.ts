import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, importMarkdown, launchProfile, openWorkspace } from './editor-pages';

// A diagram block in the real editor of the served interface: drawn with its
// HTML labels, selected, edited through its dialog, resized with its handle.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext;
let page: Page;
let errors: string[];

const MARKDOWN = ['Diagram block', '', '```mermaid', 'flowchart TD', '  A["Start <b>here</b>"] --> B[Next step]', '```', '', 'After the diagram'].join('\n');

const block = () => page.locator('.ProseMirror .mermaid-block').first();
const label = (text: string) => block().locator('foreignObject').filter({ hasText: text }).first();

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-diagram-profile-'));
  context = await launchProfile(profileDir);
  ({ page, errors } = await openWorkspace(context, served.url));
  await importMarkdown(page, 'diagram.md', MARKDOWN);
  await block().locator('svg').waitFor({ timeout: LONG });
});

afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

describe('diagram block in the editor', () => {
  it('draws the flowchart with its HTML label visible once the entry animation is over', async () => {
    await expect.poll(() => label('Start here').isVisible(), { timeout: LONG }).toBe(true);
    expect(await label('Start here').locator('b').textContent()).toBe('here');
    await expect
      .poll(() => block().locator('g.node').first().evaluate((el) => getComputedStyle(el).opacity), { timeout: LONG })
      .toBe('1');
    const box = await label('Next step').boundingBox();
    expect(box && box.width > 20 && box.height > 5).toBe(true);
    expect(await block().locator('svg').evaluate((el) => el.classList.contains('mermaid-animated') && el.classList.contains('mermaid-interactive'))).toBe(true);
  });

  it('shows the label of the node under the pointer as a tooltip', async () => {
    await block().locator('g.node').first().hover();
    const tooltip = block().locator('.mermaid-tooltip.visible');
    await tooltip.waitFor({ timeout: LONG });
    expect(await tooltip.textContent()).toBe('Start here');
  });

  it('offers Edit and Delete when selected, and saves edited code only when it renders', async () => {
    await block().click();
    const edit = block().locator('.mermaid-toolbar').getByRole('button', { name: 'Edit' });
    await edit.waitFor({ timeout: LONG });
    expect(await block().locator('.mermaid-toolbar button').allTextContents()).toEqual(['Edit', 'Delete']);
    await edit.click();
    const dialog = page.getByRole('dialog', { name: 'Edit Mermaid Diagram' });
    await dialog.waitFor({ timeout: LONG });
    const code = dialog.getByLabel('Diagram Code');
    expect(await code.inputValue()).toBe('flowchart TD\n  A["Start <b>here</b>"] --> B[Next step]');

    await code.fill('flowchart TD\n  A[Broken --> ');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.getByRole('alert').waitFor({ timeout: LONG });
    expect((await dialog.getByRole('alert').textContent())!.length).toBeGreaterThan(5);
    expect(await dialog.isVisible()).toBe(true);

    await code.fill('flowchart LR\n  X[Changed label] --> Y[Other]');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached', timeout: LONG });
    await expect.poll(() => label('Changed label').count(), { timeout: LONG }).toBe(1);
    expect(errors).toEqual([]);
  });

  it('resizes with the corner handle and stops at 200px', async () => {
    await block().click();
    const handle = block().locator('.mermaid-resize-handle');
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x - 2000, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => block().evaluate((el) => el.style.width), { timeout: LONG }).toBe('200px');
    expect(await block().evaluate((el) => Math.round(el.getBoundingClientRect().width))).toBe(200);
  });
});
