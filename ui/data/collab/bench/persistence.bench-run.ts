import 'fake-indexeddb/auto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { it } from 'vitest';
import { COMPACTION_THRESHOLD } from '../persistence';
import { formatReport, measureRound, type Figures } from './measure';

/**
 * Cost of the persistence relative to the raw Yjs work it wraps, on a document
 * of BENCH_CHARS characters (100,000 by default) stored as BENCH_UPDATES
 * updates (500 by default, the point where compaction runs):
 * - compaction (read foreign rows, write the full state, delete the old rows,
 *   one transaction) against `encodeStateAsUpdate` of the same document;
 * - reopening from IndexedDB against a raw `applyUpdate` of the same state;
 * - the encoded state's size against the plain text length.
 * Goals: both ratios at most 2.
 */

const CHARS = Number(process.env.BENCH_CHARS ?? 100_000);
const UPDATES = Number(process.env.BENCH_UPDATES ?? COMPACTION_THRESHOLD);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);

it('Node with fake-indexeddb', async () => {
  await measureRound(indexedDB, 'kavrinel-bench-warm-up', CHARS, UPDATES);
  const rounds: Figures[] = [];
  for (let i = 0; i < ROUNDS; i++) rounds.push(await measureRound(indexedDB, `kavrinel-bench-${i}`, CHARS, UPDATES));
  console.log(formatReport('Node + fake-indexeddb', rounds));
});

const CHROMIUM = process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium';

it.skipIf(process.env.BENCH_BROWSER === '0' || !existsSync(CHROMIUM))('Chromium with real IndexedDB', async () => {
  const { launchChromium } = await import('../../../e2e/support/browser');
  const here = path.dirname(fileURLToPath(import.meta.url));
  const outDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-collab-bench-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      lib: { entry: path.join(here, '../../../e2e/browser/fixtures/collabStorePage.ts'), formats: ['es'], fileName: () => 'page.js' },
    },
  });
  const server = http.createServer((req, res) => {
    const script = req.url === '/page.js';
    res.writeHead(200, { 'content-type': script ? 'text/javascript' : 'text/html' });
    res.end(script ? readFileSync(path.join(outDir, 'page.js')) : '<!doctype html><body><script type="module" src="page.js"></script></body>');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
    const run = () =>
      page.evaluate(
        ([chars, updates]) =>
          (window as unknown as { collabStore: { benchmark(c: number, u: number): Promise<Figures> } }).collabStore.benchmark(chars, updates),
        [CHARS, UPDATES] as const,
      );
    await run(); // warm-up
    const rounds: Figures[] = [];
    for (let i = 0; i < ROUNDS; i++) rounds.push(await run());
    console.log(formatReport('Chromium + IndexedDB', rounds));
  } finally {
    await browser.close();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
  }
});
