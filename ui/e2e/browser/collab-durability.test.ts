import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../support/browser';

// The collaborative store's durability in real Chromium: edits acknowledged by
// IndexedDB must survive the browser being killed outright.

const here = path.dirname(fileURLToPath(import.meta.url));

interface CollabStoreApi {
  openDocument(name: string): Promise<{ text: string; rows: number }>;
  type(name: string, count: number): Promise<{ text: string; updates: string[] }>;
  waitForCompaction(name: string): Promise<number>;
  rawRows(name: string): Promise<string[]>;
}

declare global {
  interface Window {
    collabStore: CollabStoreApi;
  }
}

let bundleDir: string;
let profileDir: string;
let server: http.Server;
let pageUrl: string;

// Bundles the test page with the application's own build tool into a
// temporary folder; nothing of it reaches the application build.
async function bundleTestPage(): Promise<string> {
  const outDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-collab-page-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      lib: { entry: path.join(here, 'fixtures/collabStorePage.ts'), formats: ['es'], fileName: () => 'page.js' },
    },
  });
  return outDir;
}

function serve(dir: string): Promise<string> {
  const page = '<!doctype html><html><head><meta charset="utf-8"></head><body><script type="module" src="page.js"></script></body></html>';
  server = http.createServer((req, res) => {
    if (req.url === '/page.js') {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(readFileSync(path.join(dir, 'page.js')));
    } else {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(page);
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`)));
}

interface RunningBrowser {
  process: ChildProcess;
  browser: Browser;
  page: Page;
}

// Our own Chromium process (not a Playwright-managed one) so the test can kill
// it like a crash would: SIGKILL to its whole process group, no shutdown.
async function startBrowser(): Promise<RunningBrowser> {
  const child = spawn(
    CHROMIUM_PATH,
    [...CHROMIUM_ARGS, '--headless=new', `--user-data-dir=${profileDir}`, '--remote-debugging-port=0', 'about:blank'],
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  const endpoint = await new Promise<string>((resolve, reject) => {
    let output = '';
    const timer = setTimeout(() => reject(new Error(`Chromium did not start:\n${output}`)), 30000);
    child.stderr!.on('data', (chunk: Buffer) => {
      output += chunk.toString();
      const match = /DevTools listening on (ws:\/\/\S+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.once('exit', (code) => reject(new Error(`Chromium exited with ${code}:\n${output}`)));
  });
  const browser = await chromium.connectOverCDP(endpoint);
  const context = browser.contexts()[0];
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
  return { process: child, browser, page };
}

async function killBrowser(running: RunningBrowser): Promise<void> {
  const exited = new Promise((resolve) => running.process.once('exit', resolve));
  process.kill(-running.process.pid!, 'SIGKILL');
  await exited;
  await running.browser.close().catch(() => undefined);
}

beforeAll(async () => {
  bundleDir = await bundleTestPage();
  pageUrl = await serve(bundleDir);
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-collab-profile-'));
});

afterAll(async () => {
  await new Promise((resolve) => server?.close(resolve));
  rmSync(bundleDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
});

describe('collaborative store durability in Chromium', () => {
  it('keeps every acknowledged update when the browser is killed', async () => {
    const name = 'kavrinel-e2e-durability';
    let running = await startBrowser();
    let written: { text: string; updates: string[] };
    try {
      await running.page.evaluate((n) => window.collabStore.openDocument(n), name);
      written = await running.page.evaluate((n) => window.collabStore.type(n, 120), name);
      expect(written.updates).toHaveLength(120);
    } finally {
      await killBrowser(running);
    }

    running = await startBrowser();
    try {
      const rows = await running.page.evaluate((n) => window.collabStore.rawRows(n), name);
      for (const update of written.updates) expect(rows).toContain(update);
      const reopened = await running.page.evaluate((n) => window.collabStore.openDocument(n), name);
      expect(reopened.text).toBe(written.text);
    } finally {
      await killBrowser(running);
    }
  });

  it('compacts after 600 updates and reopens with the same content after a kill', async () => {
    const name = 'kavrinel-e2e-compaction';
    let running = await startBrowser();
    let text: string;
    try {
      await running.page.evaluate((n) => window.collabStore.openDocument(n), name);
      const result = await running.page.evaluate(async (n) => {
        const compacted = window.collabStore.waitForCompaction(n);
        const typed = await window.collabStore.type(n, 600);
        const rowsAfter = await compacted;
        return { text: typed.text, rowsAfter, raw: (await window.collabStore.rawRows(n)).length };
      }, name);
      text = result.text;
      expect(text).toHaveLength(600);
      expect(result.rowsAfter).toBe(1);
      expect(result.raw).toBe(1);
    } finally {
      await killBrowser(running);
    }

    running = await startBrowser();
    try {
      const reopened = await running.page.evaluate((n) => window.collabStore.openDocument(n), name);
      expect(reopened.text).toBe(text);
    } finally {
      await killBrowser(running);
    }
  });

  it('keeps acknowledged updates across a reload and a closed tab', async () => {
    const name = 'kavrinel-e2e-reload';
    const running = await startBrowser();
    try {
      const { page } = running;
      await page.evaluate((n) => window.collabStore.openDocument(n), name);
      const first = await page.evaluate((n) => window.collabStore.type(n, 40), name);
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
      expect((await page.evaluate((n) => window.collabStore.openDocument(n), name)).text).toBe(first.text);
      const second = await page.evaluate((n) => window.collabStore.type(n, 40), name);
      await page.close();

      const next = await running.browser.contexts()[0].newPage();
      await next.goto(pageUrl);
      await next.waitForSelector('body[data-ready="true"]', { state: 'attached' });
      expect((await next.evaluate((n) => window.collabStore.openDocument(n), name)).text).toBe(second.text);
      expect(second.text).toHaveLength(80);
    } finally {
      await killBrowser(running);
    }
  });
});
