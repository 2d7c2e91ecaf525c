import os from 'node:os';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium } from '../../../e2e/support/browser';
import { startServedInterface } from '../../../e2e/support/serve';
import { LAST_LINE, benchmarkMarkdown, median, percentile } from '../../../markdown/bench/corpus';
import { clickUntilShown, installKeystrokeProbe, middleParagraph, navigateUntilShown } from '../../bench/pageProbes';

// The 1 MB corpus document in Debian's Chromium, through the served interface:
// opening the Markdown source and typing in it against a plain text area holding
// the same text; typing in the visual editor with the sidebar outline shown and
// hidden, and in the split view against the visual view alone. Prints figures,
// asserts nothing.

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 100);
const TIMEOUT = 300000;
const EDITOR = '.ProseMirror[contenteditable="true"]';
const SOURCE = 'textarea.md-source-input';
const TEXT = 'The quick brown fox jumps over the lazy dog. ';

const ms = (x: number) => `${x.toFixed(0)} ms`;
const p = (xs: number[], q: number) => percentile(xs, q).toFixed(1);

/** Milliseconds from a click on the view button until the text area holds `text` and a frame is drawn. */
function openSourceUntilShown(args: { button: string; text: string; timeoutMs: number }): Promise<number> {
  const { button, text, timeoutMs } = args;
  return new Promise((resolve, reject) => {
    const group = document.querySelector('[role="group"][aria-label="View"]');
    const target = Array.from(group?.querySelectorAll('button') ?? []).find((b) => (b.textContent ?? '').trim() === button);
    if (!target) {
      reject(new Error(`no view button "${button}"`));
      return;
    }
    const start = performance.now();
    target.click();
    const check = () => {
      const area = document.querySelector('textarea.md-source-input') as HTMLTextAreaElement | null;
      if (area && area.offsetParent !== null && area.value.includes(text)) {
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve(performance.now() - start);
          channel.port2.postMessage(null);
        });
        return;
      }
      if (performance.now() - start > timeoutMs) {
        reject(new Error(`the source did not show "${text}" within ${timeoutMs} ms`));
        return;
      }
      setTimeout(check, 5);
    };
    check();
  });
}

/** The floor: a bare text area with the same text put in the page, until a frame is drawn. */
function plainTextAreaShown(text: string): Promise<number> {
  document.getElementById('bench-plain')?.remove();
  return new Promise((resolve) => {
    const start = performance.now();
    const area = document.createElement('textarea');
    area.id = 'bench-plain';
    area.style.cssText = 'position:fixed;inset:40px;z-index:99999;font:14px monospace;white-space:pre-wrap';
    area.value = text;
    document.body.append(area);
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now() - start);
      channel.port2.postMessage(null);
    });
  });
}

/** Puts the caret of a text area in the middle of its text, at a line end, and scrolls there. */
function caretToMiddle(selector: string): void {
  const area = document.querySelector(selector) as HTMLTextAreaElement;
  const middle = area.value.indexOf('\n', Math.floor(area.value.length / 2));
  area.focus();
  area.setSelectionRange(middle, middle);
  area.blur();
  area.focus();
  const lines = area.value.slice(0, middle).split('\n').length;
  area.scrollTop = (area.scrollHeight * lines) / area.value.split('\n').length - area.clientHeight / 2;
}

function resetProbe(): void {
  const w = window as unknown as { __keystrokes?: { script: number[]; frame: number[] } };
  if (w.__keystrokes) {
    w.__keystrokes.script.length = 0;
    w.__keystrokes.frame.length = 0;
  }
}

async function typeMeasured(page: Page): Promise<{ script: number[]; frame: number[] }> {
  await page.evaluate(installKeystrokeProbe);
  await page.evaluate(resetProbe);
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.type(TEXT[i % TEXT.length]);
    await page.waitForFunction((n) => (window as unknown as { __keystrokes: { frame: number[] } }).__keystrokes.frame.length >= n, i + 1, { timeout: TIMEOUT, polling: 20 });
  }
  return page.evaluate(() => {
    const k = (window as unknown as { __keystrokes: { script: number[]; frame: number[] } }).__keystrokes;
    return { script: [...k.script], frame: [...k.frame] };
  });
}

const figures = (label: string, f: { script: number[]; frame: number[] }) =>
  `  ${label.padEnd(44)} script p50 ${p(f.script, 50)} / p95 ${p(f.script, 95)} ms; to frame p50 ${p(f.frame, 50)} / p95 ${p(f.frame, 95)} ms`;

async function typeInVisual(page: Page) {
  await page.waitForFunction(() => !document.querySelector('.ProseMirror')?.textContent?.includes('Loading diagram...'), undefined, { timeout: TIMEOUT, polling: 200 });
  const target = await page.evaluate(middleParagraph);
  await page.mouse.click(target.x, target.y);
  await page.keyboard.press('End');
  return typeMeasured(page);
}

it('Markdown source, outline and split view with 1 MB of Markdown in Chromium', async () => {
  const { markdown, files } = benchmarkMarkdown();
  const served = await startServedInterface();
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
  const lines = [
    `View benchmark — Chromium, ${(Buffer.byteLength(markdown) / 1e6).toFixed(2)} MB of Markdown from ${files} README files, ${ROUNDS} rounds, ${KEYSTROKES} keystrokes per case, load average ${os.loadavg()[0].toFixed(1)} at start`,
  ];
  try {
    const page = await context.newPage();
    await page.goto(new URL('/workspace', served.url).toString());
    await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: TIMEOUT });
    const file = { path: '/bench/readmes.md', name: 'readmes.md', content: markdown };
    await page.evaluate(navigateUntilShown, { path: '/preview', state: file, selector: '[data-testid="preview-content"]', text: LAST_LINE, timeoutMs: TIMEOUT });
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent?.includes('Import to Workspace') && !b.disabled), undefined, { timeout: TIMEOUT });
    await page.evaluate(clickUntilShown, { button: 'Import to Workspace', selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT });

    // Opening the source: the page's conversion and highlighting against a bare text area.
    const plainOpen: number[] = [];
    const sourceOpen: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      sourceOpen.push(await page.evaluate(openSourceUntilShown, { button: 'Markdown', text: LAST_LINE, timeoutMs: TIMEOUT }));
      const text = await page.locator(SOURCE).inputValue();
      plainOpen.push(await page.evaluate(plainTextAreaShown, text));
      await page.evaluate(() => document.getElementById('bench-plain')?.remove());
      await page.getByRole('group', { name: 'View' }).getByRole('button', { name: 'Visual', exact: true }).click();
      await page.locator(EDITOR).waitFor({ timeout: TIMEOUT });
    }
    lines.push(
      `  open: plain text area with the same text         median ${ms(median(plainOpen))}`,
      `  open: Markdown source view (from the visual view) median ${ms(median(sourceOpen))}  (${(median(sourceOpen) / median(plainOpen)).toFixed(2)}x, goal <= 1.5x)`,
    );

    // Keystrokes in the source against the bare text area.
    await page.evaluate(openSourceUntilShown, { button: 'Markdown', text: LAST_LINE, timeoutMs: TIMEOUT });
    const sourceText = await page.locator(SOURCE).inputValue();
    await page.evaluate(plainTextAreaShown, sourceText);
    await page.evaluate(caretToMiddle, '#bench-plain');
    const plainKeys = await typeMeasured(page);
    await page.evaluate(() => document.getElementById('bench-plain')?.remove());
    await page.evaluate(caretToMiddle, SOURCE);
    const sourceKeys = await typeMeasured(page);
    lines.push(figures('keystrokes: plain text area', plainKeys), figures('keystrokes: Markdown source view', sourceKeys));
    lines.push(`    source / plain: p50 ${(percentile(sourceKeys.frame, 50) / percentile(plainKeys.frame, 50)).toFixed(2)}x, p95 ${(percentile(sourceKeys.frame, 95) / percentile(plainKeys.frame, 95)).toFixed(2)}x to frame (goal <= 1.5x)`);

    // Visual typing with the sidebar outline shown, then with the sidebar (and its outline) collapsed.
    await page.getByRole('group', { name: 'View' }).getByRole('button', { name: 'Visual', exact: true }).click();
    await page.locator(EDITOR).waitFor({ timeout: TIMEOUT });
    await page.getByRole('region', { name: 'Document Outline' }).waitFor({ timeout: TIMEOUT });
    const withOutline = await typeInVisual(page);
    await page.getByRole('button', { name: 'Collapse sidebar' }).click();
    await page.getByRole('region', { name: 'Document Outline' }).waitFor({ state: 'detached', timeout: TIMEOUT });
    const withoutOutline = await typeInVisual(page);
    lines.push(figures('visual typing, outline shown', withOutline), figures('visual typing, outline hidden', withoutOutline));
    lines.push(`    shown / hidden: p50 ${(percentile(withOutline.frame, 50) / percentile(withoutOutline.frame, 50)).toFixed(2)}x, p95 ${(percentile(withOutline.frame, 95) / percentile(withoutOutline.frame, 95)).toFixed(2)}x to frame (goal <= 1.1x)`);

    // The split view: typing in its visual pane against the visual view alone (sidebar still collapsed).
    await page.getByRole('group', { name: 'View' }).getByRole('button', { name: 'Split', exact: true }).click();
    await page.locator(SOURCE).waitFor({ timeout: TIMEOUT });
    const split = await typeInVisual(page);
    lines.push(figures('visual typing in the split view', split));
    lines.push(`    split / alone: p50 ${(percentile(split.frame, 50) / percentile(withoutOutline.frame, 50)).toFixed(2)}x, p95 ${(percentile(split.frame, 95) / percentile(withoutOutline.frame, 95)).toFixed(2)}x to frame (goal <= 1.2x)`);
    lines.push(`  load average ${os.loadavg()[0].toFixed(1)} at the end`);
    console.log(lines.join('\n'));
  } finally {
    await browser.close();
    await served.stop();
  }
});
