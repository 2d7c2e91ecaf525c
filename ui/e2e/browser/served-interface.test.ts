// The embedded interface served by `quorvel --serve`, opened in Debian's Chromium:
// the same page as in the desktop window, without the host's bridge.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page, Response } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { startServedInterface, type ServedInterface } from '../support/serve';

describe('quorvel --serve in a browser', () => {
  let served: ServedInterface;
  let browser: Browser;
  let page: Page;
  const problems: string[] = [];
  const responses: Response[] = [];

  beforeAll(async () => {
    served = await startServedInterface();
    browser = await launchChromium();
    page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
    page.on('response', (response) => responses.push(response));
    await page.goto(served.url, { waitUntil: 'load' });
    await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  });

  afterAll(async () => {
    await browser?.close();
    await served?.stop();
  });

  it('loads the page', async () => {
    expect(await page.title()).toBe('Quorvel - AI-Powered Markdown & Mindmaps');
    expect(new URL(page.url()).origin).toBe(new URL(served.url).origin);
  });

  it('sends the content type and the security policy with every file', () => {
    const own = responses.filter((r) => r.url().startsWith(served.url));
    expect(own.length).toBeGreaterThan(1);
    for (const response of own) {
      const headers = response.headers();
      expect(headers['content-type'], response.url()).toBeTruthy();
      expect(headers['content-security-policy'], response.url()).toContain("script-src 'self'");
    }
    const script = own.find((r) => r.url().endsWith('.js'));
    expect(script?.headers()['content-type']).toBe('text/javascript; charset=utf-8');
  });

  it('finds no desktop bridge', async () => {
    const globals = await page.evaluate(() => {
      const w = window as unknown as Record<string, unknown>;
      return { bridge: typeof w.__QUORVEL_IPC__, api: typeof w.__QUORVEL__, webkit: typeof w.webkit };
    });
    expect(globals).toEqual({ bridge: 'undefined', api: 'undefined', webkit: 'undefined' });
  });

  it('reloads on a route of the router and answers 404 for a missing file', async () => {
    const route = await page.request.get(new URL('/preview', served.url).toString());
    expect(route.status()).toBe(200);
    expect(route.headers()['content-type']).toBe('text/html; charset=utf-8');
    const missing = await page.request.get(new URL('/assets/no-such-file.js', served.url).toString());
    expect(missing.status()).toBe(404);
    expect(missing.headers()['content-security-policy']).toContain("default-src 'self'");
  });

  it('logs nothing as an error', () => {
    expect(problems).toEqual([]);
  });
});
