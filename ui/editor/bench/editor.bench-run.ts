import os from 'node:os';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium } from '../../e2e/support/browser';
import { startServedInterface } from '../../e2e/support/serve';
import { LAST_LINE, benchmarkMarkdown, median, percentile } from '../../markdown/bench/corpus';
import { clickUntilShown, installKeystrokeProbe, keystrokeCount, keystrokeFigures, middleParagraph, navigateUntilShown } from './pageProbes';
import { mainThreadPerKeystroke } from './traceKeystrokes';

// The editor with about 1 MB of real Markdown in Debian's Chromium, through the
// served interface: how long opening it takes against drawing the same Markdown
// as plain HTML (the preview page), and the main thread's work per keystroke
// when typing 200 characters in the middle of the document.

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 200);
const TIMEOUT = 300000;
const PREVIEW = '[data-testid="preview-content"]';
const EDITOR = '.ProseMirror[contenteditable="true"]';

const ms = (x: number) => `${x.toFixed(0)} ms`;
const spread = (xs: number[]) => `median ${ms(median(xs))} (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))})`;

async function leaveToWorkspace(page: Page) {
  await page.evaluate(() => {
    const idx = ((history.state as { idx?: number } | null)?.idx ?? 0) + 1;
    history.pushState({ usr: null, key: `bench-home-${idx}`, idx }, '', '/workspace');
    window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));
  });
  await page.waitForFunction(() => !document.querySelector('.ProseMirror') && !document.querySelector('[data-testid="preview-content"]'), undefined, { timeout: TIMEOUT });
}

/** Milliseconds from the page's navigation start until `selector` shows `text` after a frame. */
function loadUntilShown(page: Page, selector: string, text: string): Promise<number> {
  return page.evaluate(
    ([sel, txt, limit]) =>
      new Promise<number>((resolve, reject) => {
        const check = () => {
          const el = document.querySelector(sel);
          if (el && (el.textContent ?? '').includes(txt)) {
            requestAnimationFrame(() => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => resolve(performance.now());
              channel.port2.postMessage(null);
            });
          } else if (performance.now() > limit) reject(new Error(`${sel} not shown`));
          else setTimeout(check, 5);
        };
        check();
      }),
    [selector, text, TIMEOUT] as const,
  );
}

it('editor open and typing with 1 MB of Markdown in Chromium', async () => {
  const { markdown, files } = benchmarkMarkdown();
  const served = await startServedInterface();
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const lines = [`Editor benchmark — Chromium, ${(Buffer.byteLength(markdown) / 1e6).toFixed(2)} MB of Markdown from ${files} README files, ${ROUNDS} rounds, load average ${os.loadavg()[0].toFixed(1)} at start`];
  try {
    const page = await context.newPage();
    await page.goto(new URL('/workspace', served.url).toString());
    await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: TIMEOUT });
    const file = { path: '/bench/readmes.md', name: 'readmes.md', content: markdown };

    // Plain rendering: the preview page draws the Markdown as sanitised HTML in a div.
    const plain: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      plain.push(await page.evaluate(navigateUntilShown, { path: '/preview', state: file, selector: PREVIEW, text: LAST_LINE, timeoutMs: TIMEOUT }));
      await leaveToWorkspace(page);
    }
    // First open: import, then the editor loads the hand-over HTML.
    await page.evaluate(navigateUntilShown, { path: '/preview', state: file, selector: PREVIEW, text: LAST_LINE, timeoutMs: TIMEOUT });
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent?.includes('Import to Workspace') && !b.disabled), undefined, { timeout: TIMEOUT });
    const firstOpen = await page.evaluate(clickUntilShown, { button: 'Import to Workspace', selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT });
    const editorPath = new URL(page.url()).pathname;
    // Reopening from the collaborative state, inside the running interface.
    const reopen: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await leaveToWorkspace(page);
      reopen.push(await page.evaluate(navigateUntilShown, { path: editorPath, selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT }));
    }
    // Whole page loads: navigation start to the document shown, editor against preview.
    const loadEditor: number[] = [];
    const loadPreview: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await page.goto(new URL(editorPath, served.url).toString());
      loadEditor.push(await loadUntilShown(page, EDITOR, LAST_LINE));
      await page.evaluate(navigateUntilShown, { path: '/preview', state: file, selector: PREVIEW, text: LAST_LINE, timeoutMs: TIMEOUT });
      await page.reload();
      loadPreview.push(await loadUntilShown(page, PREVIEW, LAST_LINE));
    }
    lines.push(
      `  plain HTML (preview page, in-app navigation): ${spread(plain)}`,
      `  editor, first open after import:              ${ms(firstOpen)}  (${(firstOpen / median(plain)).toFixed(2)}× plain)`,
      `  editor, reopen in the running interface:      ${spread(reopen)}  (${(median(reopen) / median(plain)).toFixed(2)}× plain)`,
      `  page load to preview shown:                   ${spread(loadPreview)}`,
      `  page load to editor shown:                    ${spread(loadEditor)}  (${(median(loadEditor) / median(loadPreview)).toFixed(2)}× preview load)`,
    );

    // Typing in the middle of the document, one keystroke at a time.
    await page.goto(new URL(editorPath, served.url).toString());
    await loadUntilShown(page, EDITOR, LAST_LINE);
    // Diagrams in the READMEs draw one at a time after the open; typing is measured once they are done.
    await page.waitForFunction(() => !document.querySelector('.ProseMirror')?.textContent?.includes('Loading diagram...'), undefined, { timeout: TIMEOUT, polling: 200 });
    const target = await page.evaluate(middleParagraph);
    await page.mouse.click(target.x, target.y);
    await page.keyboard.press('End');
    await page.evaluate(installKeystrokeProbe);
    await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing', 'devtools.timeline'] });
    const text = 'The quick brown fox jumps over the lazy dog. ';
    for (let i = 0; i < KEYSTROKES; i++) {
      await page.keyboard.type(text[i % text.length]);
      await page.waitForFunction((n) => (window as unknown as { __keystrokes?: { frame: number[] } }).__keystrokes!.frame.length >= n, i + 1, { timeout: TIMEOUT, polling: 20 });
    }
    const trace = await browser.stopTracing();
    const { script, frame } = await page.evaluate(keystrokeFigures);
    if ((await page.evaluate(keystrokeCount)) !== KEYSTROKES) throw new Error('keystrokes were lost');
    lines.push(
      `  typing ${KEYSTROKES} characters in the middle (in-page, from keydown):`,
      `    script until the input task ends: p50 ${script.length ? percentile(script, 50).toFixed(1) : '-'} ms, p95 ${script.length ? percentile(script, 95).toFixed(1) : '-'} ms`,
      `    until the next frame is drawn:    p50 ${percentile(frame, 50).toFixed(1)} ms, p95 ${percentile(frame, 95).toFixed(1)} ms`,
    );
    const perKey = mainThreadPerKeystroke(JSON.parse(trace.toString('utf8')));
    lines.push(`    main-thread tasks per keystroke (trace, incl. the driver's polling): p50 ${percentile(perKey, 50).toFixed(1)} ms, p95 ${percentile(perKey, 95).toFixed(1)} ms, over ${perKey.length} keystrokes`);
    const typed = await page.locator('.ProseMirror').textContent();
    if (!typed?.includes(text.repeat(10).slice(0, Math.min(KEYSTROKES, 40)))) throw new Error('the typed text is not in the editor');
    lines.push(`  editor DOM: ${await page.evaluate(() => document.querySelectorAll('.ProseMirror *').length)} elements; load average ${os.loadavg()[0].toFixed(1)} at the end`);
    console.log(lines.join('\n'));
  } finally {
    await browser.close();
    await served.stop();
  }
});
