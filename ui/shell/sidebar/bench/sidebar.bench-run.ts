import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { it } from 'vitest';
import type { BenchFigures } from './sidebarBenchPage';

// Sidebar with BENCH_DOCS documents (10,000) in BENCH_FOLDERS folders (200), in
// Debian's Chromium with its real IndexedDB: the first complete render of the
// sidebar from the database and the answer to three searches, against the floor of
// reading the same records straight from IndexedDB.

const DOCS = Number(process.env.BENCH_DOCS ?? 10_000);
const FOLDERS = Number(process.env.BENCH_FOLDERS ?? 200);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const CHROMIUM = process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium';

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

it.skipIf(!existsSync(CHROMIUM))('sidebar render and search in Chromium', async () => {
  const { launchChromium } = await import('../../../e2e/support/browser');
  const here = path.dirname(fileURLToPath(import.meta.url));
  const outDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-sidebar-bench-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    mode: 'production',
    plugins: [react()],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir,
      emptyOutDir: true,
      cssCodeSplit: false,
      lib: { entry: path.join(here, 'sidebarBenchPage.tsx'), formats: ['es'], fileName: () => 'page.js' },
    },
  });
  const css = readdirSync(outDir).find((f) => f.endsWith('.css'));
  const server = http.createServer((req, res) => {
    if (req.url === '/page.js' || (css && req.url === `/${css}`)) {
      res.writeHead(200, { 'content-type': req.url.endsWith('.js') ? 'text/javascript' : 'text/css' });
      res.end(readFileSync(path.join(outDir, req.url.slice(1))));
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(`<!doctype html><html><head>${css ? `<link rel="stylesheet" href="/${css}">` : ''}</head><body><div id="root" style="height:900px;width:260px;display:flex;flex-direction:column"></div><script type="module" src="/page.js"></script></body></html>`);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
    const figures = await page.evaluate(
      ([docs, folders, rounds]) => (window as unknown as { sidebarBench: { benchmark(d: number, f: number, r: number): Promise<BenchFigures> } }).sidebarBench.benchmark(docs, folders, rounds),
      [DOCS, FOLDERS, ROUNDS] as const,
    );
    const floor = median(figures.floorMs);
    const lines = [
      `Sidebar benchmark — Chromium, ${figures.documents} documents in ${figures.folders} folders, ${ROUNDS} rounds`,
      `  IndexedDB read of the records (floor): ${fmt(figures.floorMs)}`,
      `  sidebar first complete render:          ${fmt(figures.renderMs)}  (${(median(figures.renderMs) / floor).toFixed(1)}× floor)`,
      `  service searchDocuments (from IndexedDB): ${fmt(figures.serviceSearchMs)}`,
      ...Object.entries(figures.searchMs).map(([q, xs]) => `  sidebar search "${q}" until shown:  ${fmt(xs)}  (${(median(xs) / floor).toFixed(2)}× floor)`),
    ];
    console.log(lines.join('\n'));
  } finally {
    await browser.close();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
  }
});
