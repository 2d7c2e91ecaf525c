import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../support/browser';
import { hostileCorpus, type HostileCase } from '../support/hostileCorpus';
import { startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, importMarkdown } from './editor-pages';

// Hostile documents opened the four ways a user opens Markdown — the preview of a
// file, its import, the editor, and paste — in Chromium. Every request that leaves
// the page's origin is intercepted and counted: only the Markdown images of a
// document may reach outside, and only while "Load remote images" is on. A page
// error fails the case, and so does a page that stops answering. The content
// security policy is bypassed: the interface's own sanitising is under test here.

const OUTSIDE = 'https://outside.example';
const PREFERENCES_KEY = 'kavrinel-user-preferences';
// A page that does not open a document within this long has hung (the machine may be very busy).
const OPEN_TIMEOUT = 120000;

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext;
let page: Page;
let origin: string;
const outside: string[] = [];
const pageErrors: string[] = [];

beforeAll(async () => {
  served = await startServedInterface();
  origin = new URL(served.url).origin;
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-hostile-requests-'));
  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1400, height: 900 },
    bypassCSP: true,
  });
  // Every request is seen here; the page's own origin passes, everything else is counted and answered locally.
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    if (/^(data|blob|about):/.test(url) || new URL(url).origin === origin) return route.continue();
    outside.push(url);
    return route.fulfill({ status: 204, body: '' });
  });
  await context.exposeFunction('__pwned', (tag: unknown) => pageErrors.push(`script ran: ${String(tag)}`));
  page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => pageErrors.push(`pageerror: ${error.message}`));
  page.on('crash', () => pageErrors.push('page crashed'));
  await page.goto(new URL('/workspace', served.url).toString());
  await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: LONG });
});

afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

async function setRemoteImages(allowed: boolean): Promise<void> {
  await page.evaluate(
    ([key, value]) => {
      const stored = JSON.parse(localStorage.getItem(key) ?? 'null') ?? { state: {}, version: 0 };
      stored.state.loadRemoteImages = value;
      localStorage.setItem(key, JSON.stringify(stored));
    },
    [PREFERENCES_KEY, allowed] as const,
  );
  await page.goto(new URL('/workspace', served.url).toString());
  await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: LONG });
}

/** Waits until images and diagrams have settled and the page still answers. */
async function settle(target: Page, scope: string): Promise<void> {
  await target.waitForFunction((sel) => !document.querySelector(sel)?.textContent?.includes('Loading diagram...'), scope, { timeout: OPEN_TIMEOUT });
  await target.waitForFunction(() => Array.from(document.images).every((img) => img.complete), undefined, { timeout: OPEN_TIMEOUT });
  await target.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 200)))));
}

/** Pastes `html` (and `text`) into the open editor as the clipboard would, after emptying it. */
async function paste(target: Page, html: string, text: string): Promise<void> {
  await target.evaluate(
    ([h, t]) => {
      const editor = document.querySelector('.ProseMirror[contenteditable="true"]') as HTMLElement;
      editor.focus();
      const data = new DataTransfer();
      if (h) data.setData('text/html', h);
      data.setData('text/plain', t);
      editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [html, text] as const,
  );
}

async function openAndPaste(hostile: HostileCase): Promise<void> {
  await importMarkdown(page, `${hostile.name.replace(/\W+/g, '-')}.md`, hostile.markdown, async (target) => {
    await target.getByTestId('preview-content').getByText(hostile.sentinel).first().waitFor({ timeout: OPEN_TIMEOUT });
    await settle(target, '[data-testid="preview-content"]');
  });
  await page.locator('.ProseMirror', { hasText: hostile.sentinel }).waitFor({ timeout: OPEN_TIMEOUT });
  await settle(page, '.ProseMirror');
  if (hostile.heavy) return;
  // The preview's HTML is what a user copying from it would paste.
  const html = await page.evaluate(() => document.querySelector('.ProseMirror')?.innerHTML ?? '');
  await paste(page, `${html}<p>pasted copy</p>`, hostile.markdown);
  await page.locator('.ProseMirror', { hasText: 'pasted copy' }).waitFor({ timeout: OPEN_TIMEOUT });
  await settle(page, '.ProseMirror');
  // The document's text as plain text, as copied from a text editor.
  await paste(page, '', `${hostile.markdown}\n\npasted text`);
  await page.locator('.ProseMirror', { hasText: 'pasted text' }).waitFor({ timeout: OPEN_TIMEOUT });
  await settle(page, '.ProseMirror');
}

describe('hostile documents reach no outside host', () => {
  it('the counter catches an outside request (control)', async () => {
    outside.length = 0;
    await page.evaluate((url) => {
      const probe = document.createElement('div');
      probe.id = 'counter-control';
      probe.style.backgroundImage = `url(${url}/control-background)`;
      probe.style.width = probe.style.height = '10px';
      probe.innerHTML = `<img src="${url}/control-image">`;
      document.body.append(probe);
    }, OUTSIDE);
    await expect.poll(() => [...outside].sort(), { timeout: LONG }).toEqual([`${OUTSIDE}/control-background`, `${OUTSIDE}/control-image`]);
    await page.evaluate(() => document.getElementById('counter-control')?.remove());
  });

  it.each(hostileCorpus(OUTSIDE))('$name: preview, import, editor and paste', async (hostile) => {
    outside.length = 0;
    pageErrors.length = 0;
    await openAndPaste(hostile);
    // Still answering: a script round trip within the open timeout.
    await page.evaluate(() => document.title);
    expect(pageErrors).toEqual([]);
    expect([...new Set(outside)].sort()).toEqual([...(hostile.images ?? [])].sort());
    expect(new URL(page.url()).origin).toBe(origin);
  });

  it('with "Load remote images" off, even Markdown images stay home', async () => {
    await setRemoteImages(false);
    try {
      const picture = hostileCorpus(OUTSIDE).find((c) => c.images?.length)!;
      outside.length = 0;
      pageErrors.length = 0;
      await openAndPaste(picture);
      expect(pageErrors).toEqual([]);
      expect(outside).toEqual([]);
    } finally {
      await setRemoteImages(true);
    }
  });
});

describe('links in the preview', () => {
  it('clicking any link leaves "Import to Workspace" working', async () => {
    const markdown = [
      'Sentinel link clicks',
      '[app](kavrinel:javascript:window.__pwned%28%27app%27%29)',
      '[mail](mailto:someone@example.com)',
      '[note](#fn-1)',
      '[elsewhere](https://outside.example/page)',
    ].join('\n\n');
    outside.length = 0;
    pageErrors.length = 0;
    const documentId = await importMarkdown(page, 'link-clicks.md', markdown, async (target) => {
      const preview = target.getByTestId('preview-content');
      await preview.getByText('Sentinel link clicks').waitFor({ timeout: LONG });
      // A web link would leave the page in a browser (the desktop window opens it outside): its click is stopped.
      await target.evaluate(() => document.querySelector('[data-testid="preview-content"] a[href^="https:"]')?.addEventListener('click', (e) => e.preventDefault()));
      for (const name of ['app', 'mail', 'note', 'elsewhere']) {
        await preview.getByText(name, { exact: true }).click();
        await target.waitForTimeout(300);
      }
      expect(new URL(target.url()).pathname).toBe('/preview');
    });
    expect(documentId).toMatch(/^doc_/);
    await page.locator('.ProseMirror', { hasText: 'Sentinel link clicks' }).waitFor({ timeout: LONG });
    expect(pageErrors).toEqual([]);
    expect(outside).toEqual([]);
  });
});
