import { createReadStream, existsSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium } from '../../e2e/support/browser';
import { startServedInterface } from '../../e2e/support/serve';
import { LAST_LINE, benchmarkMarkdown, percentile } from '../../markdown/bench/corpus';
import { clickUntilShown, installKeystrokeProbe, keystrokeFigures, middleParagraph, navigateUntilShown } from './pageProbes';
import { mainThreadPerKeystroke } from './traceKeystrokes';

// Where a keystroke's time goes in a big document: types in the middle of the
// benchmark Markdown with the V8 sampling profiler and a Chromium trace running,
// then prints the functions with the most self time and the trace's event kinds
// (script, style, layout, the browser's own text insertion) per keystroke.
// BENCH_DIST=<vite build output> serves that folder instead of the built host, so
// a change can be measured without rebuilding the host.

const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 60);
const TOP = Number(process.env.BENCH_TOP ?? 30);
const TIMEOUT = 600000;
const PREVIEW = '[data-testid="preview-content"]';
const EDITOR = '.ProseMirror[contenteditable="true"]';

const TYPES: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
};

/** A static server for a built interface; unknown paths get index.html (client-side routes). */
function serveFolder(root: string): Promise<{ url: string; stop: () => Promise<void> }> {
  const server = http.createServer((req, res) => {
    const wanted = path.normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = path.join(root, wanted);
    if (!file.startsWith(root) || !existsSync(file) || statSync(file).isDirectory()) file = path.join(root, 'index.html');
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address() as { port: number };
      resolve({ url: `http://127.0.0.1:${address.port}/`, stop: () => new Promise((done) => server.close(() => done())) });
    }),
  );
}

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
  children?: number[];
}
interface CpuProfile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

/** Self time per function (name, file and line) in milliseconds, largest first. */
function selfTimes(profile: CpuProfile): [string, number][] {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const totals = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const frame = byId.get(id)!.callFrame;
    const file = frame.url ? frame.url.replace(/^.*\//, '') : '';
    const key = `${frame.functionName || '(anonymous)'} ${file}${file ? `:${frame.lineNumber + 1}:${frame.columnNumber + 1}` : ''}`;
    totals.set(key, (totals.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  return [...totals].sort((a, b) => b[1] - a[1]);
}

interface TraceEvent {
  name: string;
  ph: string;
  dur?: number;
  pid: number;
  tid: number;
  args?: { data?: { type?: string } };
}

/** Total duration per trace event kind on the page's main thread (nested kinds overlap). */
function traceKinds(events: TraceEvent[], pid: number, tid: number): [string, number][] {
  const totals = new Map<string, number>();
  for (const e of events) {
    if (e.ph !== 'X' || e.pid !== pid || e.tid !== tid) continue;
    const key = e.name === 'EventDispatch' ? `EventDispatch:${e.args?.data?.type ?? '?'}` : e.name;
    totals.set(key, (totals.get(key) ?? 0) + (e.dur ?? 0) / 1000);
  }
  return [...totals].sort((a, b) => b[1] - a[1]);
}

async function openImported(page: Page, base: string, markdown: string) {
  await page.goto(new URL('/workspace', base).toString());
  await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: TIMEOUT });
  const file = { path: '/bench/readmes.md', name: 'readmes.md', content: markdown };
  await page.evaluate(navigateUntilShown, { path: '/preview', state: file, selector: PREVIEW, text: LAST_LINE, timeoutMs: TIMEOUT });
  await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent?.includes('Import to Workspace') && !b.disabled), undefined, { timeout: TIMEOUT });
  await page.evaluate(clickUntilShown, { button: 'Import to Workspace', selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT });
  await page.waitForFunction(() => !document.querySelector('.ProseMirror')?.textContent?.includes('Loading diagram...'), undefined, { timeout: TIMEOUT, polling: 500 });
}

it('where a keystroke goes in a big document (Chromium profile)', async () => {
  const { markdown, files } = benchmarkMarkdown();
  const dist = process.env.BENCH_DIST;
  const served = dist ? await serveFolder(path.resolve(dist)) : await startServedInterface();
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const lines = [
    `Keystroke profile — ${(Buffer.byteLength(markdown) / 1e6).toFixed(2)} MB from ${files} READMEs, ${KEYSTROKES} keystrokes, ${dist ? `served from ${dist}` : 'built host'}, load average ${os.loadavg()[0].toFixed(1)} at start`,
  ];
  try {
    const page = await context.newPage();
    await openImported(page, served.url, markdown);
    // Experiments: BENCH_STRIP=options,images removes that chrome in the page first (ProseMirror ignores it).
    const strip = (process.env.BENCH_STRIP ?? '').split(',').filter(Boolean);
    if (strip.length) {
      lines.push(`  stripped before typing: ${strip.join(', ')}`);
      await page.evaluate((what) => {
        if (what.includes('options')) document.querySelectorAll('.ProseMirror option:not(:checked)').forEach((o) => o.remove());
        if (what.includes('selects')) document.querySelectorAll('.ProseMirror select').forEach((o) => o.remove());
        if (what.includes('images')) document.querySelectorAll('.ProseMirror .image-toolbar, .ProseMirror .image-resize-handle').forEach((o) => o.remove());
      }, strip);
    }
    if (process.env.BENCH_STYLE) {
      lines.push(`  extra style: ${process.env.BENCH_STYLE}`);
      await page.addStyleTag({ content: process.env.BENCH_STYLE });
    }
    const dom = await page.evaluate(() => ({
      all: document.querySelectorAll('.ProseMirror *').length,
      options: document.querySelectorAll('.ProseMirror option').length,
      buttons: document.querySelectorAll('.ProseMirror button').length,
    }));
    lines.push(`  editor DOM: ${dom.all} elements (${dom.options} <option>, ${dom.buttons} <button>)`);
    const target = await page.evaluate(middleParagraph);
    await page.mouse.click(target.x, target.y);
    await page.keyboard.press('End');
    await page.evaluate(installKeystrokeProbe);

    const cdp = await context.newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
    await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing', 'devtools.timeline', 'blink'] });
    await cdp.send('Profiler.start');
    const text = 'The quick brown fox jumps over the lazy dog. ';
    for (let i = 0; i < KEYSTROKES; i++) {
      await page.keyboard.type(text[i % text.length]);
      await page.waitForFunction((n) => (window as unknown as { __keystrokes?: { frame: number[] } }).__keystrokes!.frame.length >= n, i + 1, { timeout: TIMEOUT, polling: 20 });
    }
    const { profile } = (await cdp.send('Profiler.stop')) as unknown as { profile: CpuProfile };
    const traceJson = JSON.parse((await browser.stopTracing()).toString('utf8')) as { traceEvents: (TraceEvent & { cat?: string; ts: number })[] };
    if (process.env.BENCH_TRACE_OUT) writeFileSync(process.env.BENCH_TRACE_OUT, JSON.stringify(traceJson));
    const { script, frame } = await page.evaluate(keystrokeFigures);
    const perKey = mainThreadPerKeystroke(traceJson);
    lines.push(
      `  script until the input task ends: p50 ${percentile(script, 50).toFixed(1)} ms, p95 ${percentile(script, 95).toFixed(1)} ms`,
      `  until the next frame:             p50 ${percentile(frame, 50).toFixed(1)} ms, p95 ${percentile(frame, 95).toFixed(1)} ms`,
      `  main-thread tasks per keystroke:  p50 ${percentile(perKey, 50).toFixed(1)} ms, p95 ${percentile(perKey, 95).toFixed(1)} ms`,
      `  self time per keystroke (V8 samples), top ${TOP}:`,
    );
    for (const [name, total] of selfTimes(profile).slice(0, TOP)) lines.push(`    ${(total / KEYSTROKES).toFixed(2).padStart(8)} ms  ${name}`);
    const mark = traceJson.traceEvents.find((e) => e.name === 'bench-keystroke');
    if (mark) {
      lines.push(`  trace event kinds per keystroke (nested kinds overlap), top ${TOP}:`);
      for (const [name, total] of traceKinds(traceJson.traceEvents, mark.pid, mark.tid).slice(0, TOP)) lines.push(`    ${(total / KEYSTROKES).toFixed(2).padStart(8)} ms  ${name}`);
    }
    const typed = await page.locator('.ProseMirror').textContent();
    if (!typed?.includes(text.repeat(3).slice(0, Math.min(KEYSTROKES, 40)))) throw new Error('the typed text is not in the editor');
    if (process.env.BENCH_SCREENSHOT) await page.screenshot({ path: process.env.BENCH_SCREENSHOT });
    lines.push(`  load average ${os.loadavg()[0].toFixed(1)} at the end`);
    console.log(lines.join('\n'));
  } finally {
    await browser.close();
    await served.stop();
  }
});
