import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { armTripwire, openInChromium, startTestPage, type TestPage } from '../support/testPage';

// Chart blocks in a real editor in Chromium: laid out at their stored or the page's width, resized by a real
// drag, edited by real typing (the caret stays in the field while every keystroke is a transaction), and the
// user's text never turning into markup, tooltip included.

const here = path.dirname(fileURLToPath(import.meta.url));

interface ChartAttrs {
  config: string;
  width: number | null;
  height: number;
}

declare global {
  interface Window {
    charts: {
      mount(charts: Partial<ChartAttrs>[], editable?: boolean): void;
      charts(): ChartAttrs[];
      setHostWidth(px: number): void;
      showTip(dataIndex: number): boolean;
      undo(): void;
    };
  }
}

let testPage: TestPage | undefined;
let browser: Browser;
let page: Page;
let pageErrors: string[] = [];
const rendererRequests: string[] = [];

const DEFAULT = { chartType: 'bar', title: 'Chart Title', data: { labels: ['Jan', 'Feb', 'Mar', 'Apr', 'May'], datasets: [{ name: 'Series 1', values: [120, 200, 150, 80, 240] }] } };
const config = (change: Record<string, unknown> = {}) => JSON.stringify({ ...DEFAULT, ...change });

const svgOf = (index = 0) => page.locator('.chart-block').nth(index).locator('.chart-canvas svg');

async function mount(charts: Partial<ChartAttrs>[], editable = true): Promise<void> {
  await page.evaluate(([c, e]) => window.charts.mount(c, e), [charts, editable] as const);
  for (let i = 0; i < charts.length; i++) await svgOf(i).waitFor({ timeout: 30000 });
}

const stored = () => page.evaluate(() => window.charts.charts());

beforeAll(async () => {
  testPage = await startTestPage(path.join(here, 'fixtures/chartPage.ts'));
  const url = testPage.url;
  ({ browser, page, pageErrors } = await openInChromium(url, {
    viewport: { width: 1400, height: 900 },
    beforeLoad: (opened) =>
      opened.on('request', (request) => {
        if (request.url().startsWith(url) && /\/chartRenderer-[^/]*\.js$/.test(request.url())) rendererRequests.push(request.url());
      }),
  }));
  await armTripwire(page);
});

afterAll(async () => {
  await browser?.close();
  await testPage?.close();
});

describe('chart blocks in Chromium', () => {
  it('loads the renderer only when a chart is shown, once', async () => {
    expect(rendererRequests).toEqual([]);
    await mount([{ config: config() }, { config: config({ chartType: 'line' }) }]);
    expect(rendererRequests).toHaveLength(1);
  });

  it('draws an SVG across the page width, 320 px high, and follows the page when it narrows', async () => {
    await mount([{ config: config() }]);
    const frame = page.locator('.chart-frame').first();
    const box = (await frame.boundingBox())!;
    const svg = (await svgOf().boundingBox())!;
    expect(Math.round(svg.height)).toBe(320);
    expect(Math.abs(svg.width - box.width)).toBeLessThan(2);
    expect(svg.width).toBeGreaterThan(700);
    expect(await svgOf().textContent()).toContain('Chart Title');

    await page.evaluate(() => window.charts.setHostWidth(520));
    await expect.poll(async () => (await svgOf().boundingBox())!.width, { timeout: 15000 }).toBeLessThan(560);
    const narrowed = (await page.locator('.chart-frame').first().boundingBox())!;
    expect(Math.abs((await svgOf().boundingBox())!.width - narrowed.width)).toBeLessThan(2);
    await page.evaluate(() => window.charts.setHostWidth(900));
  });

  it('shows the resize handle on hover and resizes by a drag, clamped, in one undo step', async () => {
    await mount([{ config: config(), width: 600, height: 320 }]);
    const handle = page.locator('.chart-resize-handle').first();
    await page.locator('.chart-frame').first().hover();
    await expect.poll(() => handle.evaluate((el) => getComputedStyle(el).opacity), { timeout: 15000 }).toBe('1');
    const start = (await handle.boundingBox())!;
    await page.mouse.move(start.x + 6, start.y + 6);
    await page.mouse.down();
    await page.mouse.move(start.x + 6 - 900, start.y + 6 - 900, { steps: 5 });
    await page.mouse.up();
    expect((await stored())[0]).toMatchObject({ width: 240, height: 160 });
    const svg = (await svgOf().boundingBox())!;
    expect([Math.round(svg.width), Math.round(svg.height)]).toEqual([240, 160]);

    await page.evaluate(() => window.charts.undo());
    expect((await stored())[0]).toMatchObject({ width: 600, height: 320 });
  });

  it('keeps the caret in a data field while each keystroke rewrites the chart', async () => {
    await mount([{ config: config() }, { config: config() }]);
    const block = page.locator('.chart-block').first();
    const title = block.getByPlaceholder('Chart title...');
    expect(await page.getByPlaceholder('Chart title...').evaluateAll((els) => els.map((el) => (el as HTMLElement).offsetParent !== null))).toEqual([false, false]);
    await block.getByRole('button', { name: '✏️ Edit Data' }).click();
    // Only this block's data editor opens.
    expect(await page.getByPlaceholder('Chart title...').evaluateAll((els) => els.map((el) => (el as HTMLElement).offsetParent !== null))).toEqual([true, false]);
    const value = block.locator('.chart-value-input').nth(1);
    await value.click();
    await value.press('Control+a');
    await value.pressSequentially('345');
    expect(await value.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(JSON.parse((await stored())[0].config).data.datasets[0].values).toEqual([120, 345, 150, 80, 240]);

    await title.click();
    await title.press('Control+a');
    await title.pressSequentially('Revenue');
    // Backspace and Enter belong to the field: the block around it stays.
    await title.press('Backspace');
    await title.press('Enter');
    expect(await title.inputValue()).toBe('Revenu');
    expect(await stored()).toHaveLength(2);
    expect(JSON.parse((await stored())[0].config).title).toBe('Revenu');
    await expect.poll(async () => await svgOf().textContent(), { timeout: 15000 }).toContain('Revenu');

    await block.getByRole('button', { name: '+ Add Row' }).click();
    await block.getByRole('button', { name: '+ Add Dataset' }).click();
    const data = JSON.parse((await stored())[0].config).data;
    expect(data.labels.at(-1)).toBe('Item 6');
    expect(data.datasets[1]).toEqual({ name: 'Series 2', values: [0, 0, 0, 0, 0, 0] });
    // Two datasets: the bar chart now has a legend naming both.
    await expect.poll(async () => await svgOf().textContent(), { timeout: 15000 }).toContain('Series 2');

    await block.getByRole('button', { name: '👁️ Preview' }).click();
    expect(await title.isVisible()).toBe(false);
  });

  it('a read-only document shows the chart without its controls', async () => {
    await mount([{ config: config({ chartType: 'pie' }) }], false);
    expect(await page.locator('.chart-toolbar').first().isVisible()).toBe(false);
    expect(await page.locator('.chart-resize-handle').first().isVisible()).toBe(false);
  });

  it.each(['bar', 'pie', 'radar'])('a %s chart with hostile text draws it as text, tooltip included, and runs nothing', async (chartType) => {
    const hostile = {
      chartType,
      title: '<img src=x onerror=window.__pwned()>',
      data: {
        labels: ['<img src=a onerror=window.__pwned()>', '<script>window.__pwned()</script>', 'c'],
        datasets: [
          { name: '<img src=b onerror=window.__pwned()>', values: [3, 2, 1] },
          { name: '<svg onload=window.__pwned()>', values: [1, 2, 3] },
        ],
      },
    };
    await mount([{ config: JSON.stringify(hostile), width: 700, height: 400 }]);
    const svg = svgOf();
    const drawnText = (await svg.textContent()) ?? '';
    expect(drawnText).toContain('<img src=x onerror=window.__pwned()>');
    // Pointing at the data and asking for the tooltip directly: either way its text joins the drawing.
    await page.locator('.chart-frame').first().hover();
    expect(await page.evaluate(() => window.charts.showTip(0))).toBe(true);
    await expect.poll(async () => ((await svg.textContent()) ?? '').length, { timeout: 15000 }).toBeGreaterThan(drawnText.length);
    const problems = await page.evaluate(() => {
      const found: string[] = [];
      for (const el of Array.from(document.querySelectorAll('#editor-host *'))) {
        if (['SCRIPT', 'IMG', 'IFRAME', 'FOREIGNOBJECT'].includes(el.tagName.toUpperCase())) found.push(el.tagName);
        if (el.tagName.toLowerCase() === 'svg' && el.parentElement?.closest('svg')) found.push('nested svg');
        for (const attr of Array.from(el.attributes)) if (/^on/i.test(attr.name)) found.push(`${el.tagName} ${attr.name}`);
      }
      return found;
    });
    expect(problems).toEqual([]);
    expect(await page.evaluate(() => window.__hits)).toBe(0);
    await page.mouse.move(5, 5);
  });

  it('raised no page error', () => {
    expect(pageErrors).toEqual([]);
  });
});
