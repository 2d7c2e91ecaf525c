import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openInChromium, startTestPage, type TestPage } from '../support/testPage';

// Tables and images in the real editor in Chromium: layout, real pointer drags and real right clicks,
// which jsdom cannot show (it has no layout and no hover).

const here = path.dirname(fileURLToPath(import.meta.url));

interface TableImageApi {
  mount(html: string, assets?: Record<string, string>): void;
  imageAttrs(): Record<string, unknown> | null;
  rows(): string[][];
  selectImage(): void;
  setAsset(key: string, value: string): void;
  setHostWidth(px: number): void;
  html(): string;
  selectedCellText(): string | null;
}

declare global {
  interface Window {
    tableImage: TableImageApi;
  }
}

// A 2 × 1 pixel PNG: its natural proportions are 2:1.
const PNG_2x1 = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR42mNk+M9Qz8DAwMAAAAoHAf/8Kt4ZAAAAAElFTkSuQmCC';

let testPage: TestPage | undefined;
let browser: Browser;
let page: Page;
let pageErrors: string[] = [];

const mount = (html: string, assets: Record<string, string> = {}) => page.evaluate(([h, a]) => window.tableImage.mount(h, a), [html, assets] as const);
const imageAttrs = () => page.evaluate(() => window.tableImage.imageAttrs());
const rows = () => page.evaluate(() => window.tableImage.rows());

async function box(selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} has no box`);
  return found;
}

async function dragBy(selector: string, dx: number) {
  const handle = await box(selector);
  const x = handle.x + handle.width / 2;
  const y = handle.y + handle.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y, { steps: 3 });
  await page.mouse.move(x + dx, y, { steps: 3 });
  await page.mouse.up();
}

beforeAll(async () => {
  testPage = await startTestPage(path.join(here, 'fixtures/tableImagePage.ts'), {
    // The editor's colours come from the application's theme variables; a few stand-ins are enough here.
    head: '<style>:root{--border:0 0% 80%;--primary:220 90% 55%;--popover:0 0% 100%;--background:0 0% 100%;--muted-foreground:0 0% 40%}</style>',
    bodyAttributes: 'style="margin:0"',
  });
  const url = testPage.url;
  ({ browser, page, pageErrors } = await openInChromium(url, { viewport: { width: 1300, height: 900 } }));
});

afterAll(async () => {
  await browser?.close();
  await testPage?.close();
});

describe('images in Chromium', () => {
  it('draws the dashed placeholder at the image width until the asset arrives, then the image', async () => {
    await mount('<img src="kavrinel://img/late-1" width="400"><p>after</p>');
    const placeholder = page.locator('.image-placeholder');
    await placeholder.waitFor();
    expect(await placeholder.textContent()).toBe('Image unavailable in this document');
    const size = await placeholder.boundingBox();
    expect(size!.width).toBe(400);
    expect(size!.height).toBeGreaterThanOrEqual(120);
    expect(await placeholder.evaluate((el) => getComputedStyle(el).borderTopStyle)).toBe('dashed');

    await page.evaluate((uri) => window.tableImage.setAsset('late-1', uri), PNG_2x1);
    const img = page.locator('.image-block img');
    await img.waitFor();
    await page.waitForFunction(() => (document.querySelector('.image-block img') as HTMLImageElement | null)?.complete === true);
    expect(await img.evaluate((el: HTMLImageElement) => el.naturalWidth)).toBe(2);
    expect((await img.boundingBox())!.width).toBe(400);
    expect(await placeholder.count()).toBe(0);
  });

  it('resizes from the corners by real drags, keeping the proportions and the limits', async () => {
    await mount(`<img src="${PNG_2x1}" width="400" height="200"><p>after</p>`);
    await page.locator('.image-block img').click();
    await page.locator('.image-resize-se').waitFor({ state: 'visible' });
    await dragBy('.image-resize-se', 100);
    expect(await imageAttrs()).toMatchObject({ width: 500, height: 250 });
    expect((await box('.image-block img')).width).toBe(500);

    await dragBy('.image-resize-nw', -2000);
    expect(await imageAttrs()).toMatchObject({ width: 1200, height: 600 });
    await dragBy('.image-resize-ne', -3000);
    expect(await imageAttrs()).toMatchObject({ width: 100, height: 50 });
  });

  it('shows the alignment toolbar when the image is selected and floats the image as chosen', async () => {
    await mount(`<p>before</p><img src="${PNG_2x1}" width="200"><p>${'text '.repeat(80)}</p>`);
    const toolbar = page.locator('.image-toolbar');
    expect(await toolbar.isVisible()).toBe(false);
    await page.locator('.image-block img').click();
    await toolbar.waitFor({ state: 'visible' });
    expect((await box('.image-toolbar')).y + (await box('.image-toolbar')).height).toBeLessThanOrEqual((await box('.image-block img')).y);
    await page.getByRole('button', { name: 'Align right' }).click();
    expect((await imageAttrs())!.align).toBe('right');
    const block = page.locator('.image-block');
    expect(await block.evaluate((el) => [getComputedStyle(el).float, getComputedStyle(el).marginLeft])).toEqual(['right', '24px']);
    // Text flows beside a floated image.
    const paragraph = await box('.ProseMirror p:last-child');
    const image = await box('.image-block');
    expect(paragraph.y).toBeLessThan(image.y + image.height);
    await page.getByRole('button', { name: 'Align center' }).click();
    expect(await block.evaluate((el) => [getComputedStyle(el).float, getComputedStyle(el).marginTop])).toEqual(['none', '24px']);
  });
});

describe('tables in Chromium', () => {
  const TABLE = '<table><tbody><tr><th><p>H1</p></th><th><p>H2</p></th><th><p>H3</p></th></tr><tr><td><p>A1</p></td><td><p>B1</p></td><td><p>C1</p></td></tr></tbody></table><p>after</p>';

  it('opens the table menu 8 px right of the right-clicked cell, level with its top, and runs a submenu action there', async () => {
    await mount(TABLE);
    const cell = page.locator('.ProseMirror td', { hasText: 'B1' });
    await cell.click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Table' });
    await menu.waitFor();
    const cellBox = (await cell.boundingBox())!;
    const menuBox = (await menu.boundingBox())!;
    expect(menuBox.x).toBeCloseTo(cellBox.x + cellBox.width + 8, 0);
    expect(menuBox.y).toBeCloseTo(cellBox.y, 0);
    await page.getByRole('menuitem', { name: /^Row/ }).hover();
    const submenu = page.getByRole('menu', { name: 'Row' });
    await submenu.waitFor();
    expect((await submenu.boundingBox())!.width).toBe(220);
    expect((await submenu.boundingBox())!.x).toBeGreaterThanOrEqual(menuBox.x + menuBox.width - 1);
    await page.getByRole('menuitem', { name: 'Add Row Above' }).click();
    expect(await rows()).toEqual([['H1', 'H2', 'H3'], ['', '', ''], ['A1', 'B1', 'C1']]);
    expect(await menu.count()).toBe(0);
  });

  it('opens submenus to the left near the right edge of the window', async () => {
    await mount(TABLE);
    await page.evaluate(() => window.tableImage.setHostWidth(1250));
    await page.locator('.ProseMirror td', { hasText: 'C1' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: /^Cell/ }).hover();
    const submenu = page.getByRole('menu', { name: 'Cell' });
    await submenu.waitFor();
    const menuBox = (await page.getByRole('menu', { name: 'Table' }).boundingBox())!;
    expect((await submenu.boundingBox())!.x + 220).toBeLessThanOrEqual(menuBox.x + 1);
    await page.getByRole('menuitem', { name: /^Background/ }).hover();
    await page.getByRole('menuitem', { name: 'Green' }).click();
    expect(await page.evaluate(() => window.tableImage.html())).toContain('data-background="rgba(34,197,94,0.15)"');
    await page.evaluate(() => window.tableImage.setHostWidth(900));
  });

  it('closes a submenu shortly after the pointer leaves it', async () => {
    await mount(TABLE);
    await page.locator('.ProseMirror td', { hasText: 'A1' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: /^Column/ }).hover();
    await page.getByRole('menu', { name: 'Column' }).waitFor();
    await page.mouse.move(5, 880);
    await page.getByRole('menu', { name: 'Column' }).waitFor({ state: 'detached', timeout: 30000 });
    expect(await page.getByRole('menu', { name: 'Table' }).count()).toBe(1);
    await page.keyboard.press('Escape');
    expect(await page.getByRole('menu', { name: 'Table' }).count()).toBe(0);
  });

  it('moves between cells with Tab and Shift+Tab', async () => {
    await mount(TABLE);
    await page.locator('.ProseMirror td', { hasText: 'A1' }).click();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => window.tableImage.selectedCellText())).toBe('B1');
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => window.tableImage.selectedCellText())).toBe('A1');
  });

  it('resizes a column by dragging its border', async () => {
    await mount(TABLE);
    const first = page.locator('.ProseMirror th', { hasText: 'H1' });
    const before = (await first.boundingBox())!;
    expect(await page.evaluate(() => window.tableImage.html())).not.toMatch(/colwidth="\d+"/);
    const x = before.x + before.width - 2;
    const y = before.y + before.height / 2;
    await page.mouse.move(x, y);
    await page.locator('.column-resize-handle').first().waitFor({ state: 'attached' });
    await page.mouse.down();
    await page.mouse.move(x + 60, y, { steps: 5 });
    await page.mouse.up();
    expect(await page.evaluate(() => window.tableImage.html())).toMatch(/colwidth="\d+"/);
    expect((await first.boundingBox())!.width).toBeGreaterThan(before.width + 30);
  });

  it('raised no page error', () => {
    expect(pageErrors.join('\n')).toBe('');
  });
});
