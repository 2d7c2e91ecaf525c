import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { it } from 'vitest';
import type { DiagramFigures } from './diagramBenchPage';

// Flowcharts of BENCH_NODES nodes (20, 100, 300) drawn BENCH_ROUNDS times (5)
// in Debian's Chromium: the renderer's time against the time of the SVG gate
// that every drawing passes before it enters the page.

const SIZES = (process.env.BENCH_NODES ?? '20,100,300').split(',').map(Number);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

it('diagram render and SVG gate in Chromium', async () => {
  const { launchChromium } = await import('../../../../e2e/support/browser');
  const here = path.dirname(fileURLToPath(import.meta.url));
  const outDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-diagram-bench-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    define: { 'process.env.NODE_ENV': '"production"' },
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 10000, lib: { entry: path.join(here, 'diagramBenchPage.ts'), formats: ['es'], fileName: () => 'page.js' } },
  });
  const server = http.createServer((req, res) => {
    const name = new URL(req.url ?? '/', 'http://x').pathname.replace(/^\/+/, '');
    if (name.endsWith('.js') && !name.includes('..')) {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(readFileSync(path.join(outDir, name)));
    } else {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><html><body><script type="module" src="/page.js"></script></body></html>');
    }
  });
  const url = await new Promise<string>((resolve) => server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`)));
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
    for (const nodes of SIZES) {
      const figures = await page.evaluate(
        ([n, r]) => (window as unknown as { diagramBench: { measure(n: number, r: number): Promise<DiagramFigures> } }).diagramBench.measure(n, r),
        [nodes, ROUNDS] as const,
      );
      console.log(`${String(nodes).padStart(4)} nodes, SVG ${(figures.svgBytes / 1024).toFixed(0)} KiB: render ${fmt(figures.renderMs)}; gate ${fmt(figures.gateMs)}`);
    }
  } finally {
    await browser.close();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
  }
});
