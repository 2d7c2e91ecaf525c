import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import type { Browser, Page, ViewportSize } from 'playwright-core';
import { build } from 'vite';
import { launchChromium } from './browser';

// A test page for the browser suites: a page script bundled with the application's own build tool into a
// temporary folder, served from loopback. Nothing of it reaches the application build.

declare global {
  interface Window {
    /** Called by hostile content that managed to run; see armTripwire. */
    __pwned?: () => void;
    __hits?: number;
  }
}

export interface TestPageOptions {
  /** Markup added to the head before the bundle's style sheets (stand-ins for theme variables and the like). */
  head?: string;
  /** Attributes of the body element, e.g. `style="margin:0"`. */
  bodyAttributes?: string;
  /** Links the style sheets the bundle produced; off for a page checked without the application's styles. */
  styleSheets?: boolean;
}

export interface TestPage {
  /** The page's address, e.g. http://127.0.0.1:41234/ */
  url: string;
  /** Stops the server and removes the bundle. */
  close(): Promise<void>;
}

/** Bundles `entry` as page.js (with its chunks and style sheets beside it) into a new temporary folder. */
export async function buildTestPage(entry: string): Promise<string> {
  const outDir = mkdtempSync(path.join(os.tmpdir(), `quorvel-${path.basename(entry, path.extname(entry))}-`));
  await build({
    configFile: false,
    logLevel: 'error',
    // A library build leaves process.env in place, and under the test runner JSX would compile for development;
    // the page is built like the application, in production mode.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    oxc: { jsx: { runtime: 'automatic', development: false } },
    build: {
      outDir,
      emptyOutDir: true,
      chunkSizeWarningLimit: 10000,
      lib: { entry, formats: ['es'], fileName: () => 'page.js' },
    },
  });
  return outDir;
}

const CONTENT_TYPES: Record<string, string> = { '.js': 'text/javascript', '.css': 'text/css' };

/** The file a request may read: a plain .js or .css name directly in the bundle folder, nothing else. */
export function bundleFileName(requestUrl: string | undefined): string | null {
  let name: string;
  try {
    name = decodeURIComponent(new URL(requestUrl ?? '/', 'http://x').pathname).replace(/^\/+/, '');
  } catch {
    return null;
  }
  // Workers are emitted into "assets/": that one sub-folder is served too.
  if (!/^(?:assets\/)?[\w.-]+$/.test(name) || name.includes('..')) return null;
  return CONTENT_TYPES[path.extname(name)] ? name : null;
}

/** Serves the bundle in `dir`: its scripts and style sheets by name, the page itself at every other address. */
export function serveTestPage(dir: string, options: TestPageOptions = {}): Promise<{ url: string; server: http.Server }> {
  const styles = (options.styleSheets ?? true)
    ? readdirSync(dir)
        .filter((name) => name.endsWith('.css'))
        .map((name) => `<link rel="stylesheet" href="/${name}">`)
        .join('')
    : '';
  const body = options.bodyAttributes ? `<body ${options.bodyAttributes}>` : '<body>';
  const html = `<!doctype html><html><head><meta charset="utf-8">${options.head ?? ''}${styles}</head>${body}<script type="module" src="/page.js"></script></body></html>`;
  const server = http.createServer((req, res) => {
    const name = bundleFileName(req.url);
    if (name) {
      try {
        const file = readFileSync(path.join(dir, name));
        res.writeHead(200, { 'content-type': CONTENT_TYPES[path.extname(name)] });
        res.end(file);
      } catch {
        res.writeHead(404);
        res.end();
      }
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(html);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${(server.address() as AddressInfo).port}/`, server }));
  });
}

/** Bundles and serves the page script `entry`; close() undoes both. */
export async function startTestPage(entry: string, options: TestPageOptions = {}): Promise<TestPage> {
  const dir = await buildTestPage(entry);
  try {
    const { url, server } = await serveTestPage(dir, options);
    return {
      url,
      close: async () => {
        await new Promise((resolve) => server.close(resolve));
        rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
}

export interface OpenedTestPage {
  browser: Browser;
  page: Page;
  /** Messages of the uncaught errors in the page, in order. */
  pageErrors: string[];
}

/**
 * Launches Chromium and opens the test page at `url`, resolving once the page script has marked the body ready.
 * `beforeLoad` runs on the new page before it loads, for listeners that must see every request.
 */
export async function openInChromium(url: string, options: { viewport?: ViewportSize; beforeLoad?: (page: Page) => void } = {}): Promise<OpenedTestPage> {
  const browser = await launchChromium();
  const pageErrors: string[] = [];
  try {
    const page = await browser.newPage(options.viewport ? { viewport: options.viewport } : {});
    page.on('pageerror', (error) => pageErrors.push(error.message));
    options.beforeLoad?.(page);
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' }).catch((error: unknown) => {
      throw new Error(`the test page did not start: ${pageErrors.join('; ')} (${String(error)})`);
    });
    return { browser, page, pageErrors };
  } catch (error) {
    await browser.close();
    throw error;
  }
}

/** Installs window.__pwned, which counts its calls in window.__hits: hostile test content calls it if it ever runs. */
export function armTripwire(page: Page): Promise<void> {
  return page.evaluate(() => {
    window.__hits = 0;
    window.__pwned = () => {
      window.__hits = (window.__hits ?? 0) + 1;
    };
  });
}
