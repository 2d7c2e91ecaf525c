import os from 'node:os';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium } from '../../e2e/support/browser';
import { startServedInterface } from '../../e2e/support/serve';
import { LAST_LINE, benchmarkMarkdown, median } from '../../markdown/bench/corpus';
import { clickUntilShown, middleParagraph, navigateUntilShown } from './pageProbes';

// What the library's save costs the page on about 1 MB of Markdown in Chromium:
// after a pause in typing, the Markdown of the whole document is computed and
// stored with its state (in idle time, off the keystrokes). Prints, per pause,
// the time from the last keystroke until the record holds the typed word, and
// the main thread's long tasks in that window (the longest is how long a
// keystroke typed right then would wait).

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const TIMEOUT = 600000;
const PREVIEW = '[data-testid="preview-content"]';
const EDITOR = '.ProseMirror[contenteditable="true"]';

const ms = (x: number) => `${x.toFixed(0)} ms`;
const spread = (xs: number[]) => `median ${ms(median(xs))} (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))})`;

/**
 * In the page: polls the stored record until its content holds `word`, then
 * returns the milliseconds since the last key went down and the long tasks that
 * started after it (the last keystroke's own task excluded).
 */
function awaitSave(args: { id: string; word: string; timeoutMs: number }): Promise<{ saved: number; tasks: number[] }> {
  const w = window as unknown as { __lastKey: number; __longTasks: { start: number; duration: number }[]; __observer?: PerformanceObserver };
  const holds = () =>
    new Promise<boolean>((resolve, reject) => {
      const open = indexedDB.open('Kavrinel');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const idb = open.result;
        const request = idb.transaction('documents', 'readonly').objectStore('documents').get(args.id);
        request.onsuccess = () => {
          idb.close();
          resolve(((request.result as { content?: string } | undefined)?.content ?? '').includes(args.word));
        };
      };
    });
  return new Promise((resolve, reject) => {
    const check = async () => {
      if (await holds()) {
        const saved = performance.now() - w.__lastKey;
        // The list update that follows the write belongs to the save too.
        setTimeout(() => {
          w.__observer?.disconnect();
          resolve({ saved, tasks: w.__longTasks.filter((t) => t.start > w.__lastKey + 1).map((t) => t.duration) });
        }, 500);
      } else if (performance.now() - w.__lastKey > args.timeoutMs) reject(new Error('not saved'));
      else setTimeout(check, 100);
    };
    void check();
  });
}

async function pauseAndSave(page: Page, id: string, word: string): Promise<{ saved: number; longest: number; total: number }> {
  await page.evaluate(() => {
    const w = window as unknown as { __lastKey: number; __longTasks: { start: number; duration: number }[]; __observer?: PerformanceObserver; __keyProbe?: boolean };
    w.__longTasks = [];
    w.__lastKey = performance.now();
    if (!w.__keyProbe) {
      w.__keyProbe = true;
      document.addEventListener('keydown', () => (w.__lastKey = performance.now()), true);
    }
    w.__observer?.disconnect();
    w.__observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longTasks.push({ start: entry.startTime, duration: entry.duration });
    });
    w.__observer.observe({ type: 'longtask' });
  });
  await page.keyboard.type(` ${word}`);
  const { saved, tasks } = await page.evaluate(awaitSave, { id, word, timeoutMs: TIMEOUT });
  return { saved, longest: Math.max(0, ...tasks), total: tasks.reduce((a, b) => a + b, 0) };
}

it('the library save after a pause in typing, with 1 MB of Markdown in Chromium', async () => {
  const { markdown, files } = benchmarkMarkdown();
  const served = await startServedInterface();
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const lines = [`Pause-save benchmark — Chromium, ${(Buffer.byteLength(markdown) / 1e6).toFixed(2)} MB of Markdown from ${files} README files, ${ROUNDS} pauses, load average ${os.loadavg()[0].toFixed(1)} at start`];
  try {
    const page = await context.newPage();
    await page.goto(new URL('/workspace', served.url).toString());
    await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: TIMEOUT });
    const file = { path: '/bench/readmes.md', name: 'readmes.md', content: markdown };
    await page.evaluate(navigateUntilShown, { path: '/preview', state: file, selector: PREVIEW, text: LAST_LINE, timeoutMs: TIMEOUT });
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent?.includes('Import to Workspace') && !b.disabled), undefined, { timeout: TIMEOUT });
    await page.evaluate(clickUntilShown, { button: 'Import to Workspace', selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT });
    const id = decodeURIComponent(new URL(page.url()).pathname.split('/')[3]);
    await page.waitForFunction(() => !document.querySelector('.ProseMirror')?.textContent?.includes('Loading diagram...'), undefined, { timeout: TIMEOUT, polling: 200 });
    const target = await page.evaluate(middleParagraph);
    await page.mouse.click(target.x, target.y);
    await page.keyboard.press('End');

    const saved: number[] = [];
    const longest: number[] = [];
    const total: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      const figures = await pauseAndSave(page, id, `pausemark${round}x${Date.now().toString(36)}`);
      saved.push(figures.saved);
      longest.push(figures.longest);
      total.push(figures.total);
    }
    lines.push(
      `  last keystroke to Markdown stored (800 ms debounce + idle save): ${spread(saved)}`,
      `  longest main-thread task after the last keystroke:             ${spread(longest)}`,
      `  all long tasks after the last keystroke:                       ${spread(total)}`,
    );
  } finally {
    await browser.close();
    await served.stop();
    console.log(lines.join('\n'));
  }
});
