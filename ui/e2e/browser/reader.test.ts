import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { armTripwire, openInChromium, startTestPage, type TestPage } from '../support/testPage';

// The reader in Chromium: a hostile document opened in it runs nothing (pointer over every
// element, the diagram drawn); its settings survive a reload; a double-clicked word is looked
// up at the configured service, here a loopback stand-in, and nothing else is asked anywhere.

const here = path.dirname(fileURLToPath(import.meta.url));

declare global {
  interface Window {
    reader: { open(markdown: string, lookupHost?: string): void };
  }
}

let testPage: TestPage | undefined;
let browser: Browser;
let page: Page;
let pageErrors: string[] = [];
let dictionary: http.Server;
let dictionaryUrl = '';
const dictionaryRequests: string[] = [];
const outsideRequests: string[] = [];

const HOSTILE = [
  '# Hostile document',
  '',
  'Sentinel reader text with words to read.',
  '',
  '<img src="x" onerror="window.__pwned()">',
  '',
  '<p onmouseover="window.__pwned()" onclick="window.__pwned()">hover me</p>',
  '',
  '<svg onload="window.__pwned()"><circle r="5"/></svg>',
  '',
  '<details open ontoggle="window.__pwned()"><summary>s</summary>x</details>',
  '',
  '<script>window.__pwned()</script>',
  '',
  '<iframe srcdoc="<script>parent.__pwned()</script>"></iframe>',
  '',
  "[link](javascript:window.__pwned())",
  '',
  'Escaped: &lt;script&gt;window.__pwned()&lt;/script&gt; and `<img src=x onerror=window.__pwned()>`',
  '',
  '```mermaid',
  'graph TD',
  '  A["<img src=x onerror=window.__pwned()>"] --> B["<b onmouseover=window.__pwned()>bold</b>"]',
  '  click B href "javascript:window.__pwned()"',
  '```',
  '',
  '$$x^2 + \\href{javascript:window.__pwned()}{y}$$',
].join('\n');

beforeAll(async () => {
  dictionary = http.createServer((req, res) => {
    dictionaryRequests.push(req.url ?? '');
    const word = decodeURIComponent((req.url ?? '').split('/').pop() ?? '');
    const headers = { 'content-type': 'application/json', 'access-control-allow-origin': '*' };
    if (word !== 'serene') {
      res.writeHead(404, headers);
      res.end(JSON.stringify({ title: 'No Definitions Found' }));
      return;
    }
    res.writeHead(200, headers);
    res.end(JSON.stringify([{ word: 'serene', phonetic: '/səˈriːn/', meanings: [{ partOfSpeech: 'adjective', definitions: [{ definition: 'Calm, peaceful and untroubled.', example: 'a serene lake' }] }] }]));
  });
  await new Promise<void>((resolve) => dictionary.listen(0, '127.0.0.1', resolve));
  dictionaryUrl = `http://127.0.0.1:${(dictionary.address() as AddressInfo).port}`;
  testPage = await startTestPage(path.join(here, 'fixtures/readerPage.ts'));
  const url = testPage.url;
  ({ browser, page, pageErrors } = await openInChromium(url, {
    viewport: { width: 1400, height: 900 },
    beforeLoad: (opened) =>
      opened.on('request', (request) => {
        const address = request.url();
        if (!address.startsWith(url) && !address.startsWith(dictionaryUrl) && !address.startsWith('data:')) outsideRequests.push(address);
      }),
  }));
});

afterAll(async () => {
  await browser?.close();
  await testPage?.close();
  await new Promise((resolve) => dictionary?.close(resolve));
});

const reader = () => page.getByRole('dialog', { name: 'Reader: Reader suite' });

describe('the reader in Chromium', () => {
  it('runs nothing from a hostile document', async () => {
    await armTripwire(page);
    page.on('dialog', (dialog) => void dialog.dismiss());
    await page.evaluate((md) => window.reader.open(md), HOSTILE);
    await reader().getByText('Sentinel', { exact: true }).waitFor({ timeout: 30000 });
    // The diagram is drawn by the renderer, not left empty.
    await reader().locator('.reader-diagram svg').waitFor({ timeout: 60000 });
    await reader().locator('.katex').first().waitFor({ timeout: 30000 });
    for (const el of await reader().locator('.reader-content *').all()) {
      await el.dispatchEvent('mouseover').catch(() => {});
      await el.dispatchEvent('click').catch(() => {});
    }
    await reader().getByText('hover me').hover();
    await page.waitForTimeout(500);
    expect(await page.evaluate(() => window.__hits)).toBe(0);
    const active = await reader()
      .locator('.reader-content')
      .evaluate((root) =>
        Array.from(root.querySelectorAll('*')).flatMap((el) => [
          ...(['SCRIPT', 'IFRAME'].includes(el.tagName) ? [el.tagName] : []),
          ...Array.from(el.attributes)
            .filter((a) => /^on/i.test(a.name) || a.name === 'srcdoc' || /^\s*javascript:/i.test(a.value))
            .map((a) => `${el.tagName} ${a.name}`),
        ]),
      );
    expect(active).toEqual([]);
    expect(await reader().locator('.reader-content').textContent()).toContain('<script>window.__pwned()</script>');
    expect(pageErrors).toEqual([]);
    expect(outsideRequests).toEqual([]);
    await page.keyboard.press('Escape');
    await reader().waitFor({ state: 'detached' });
  });

  it('keeps its settings across a reload', async () => {
    await page.evaluate(() => window.reader.open('# Settings\n\nSome reading text for the settings.'));
    await reader().getByRole('button', { name: 'Settings (S)' }).click();
    await reader().getByRole('button', { name: 'Sepia' }).click();
    await reader().getByRole('button', { name: '3 Lines' }).click();
    await reader().getByLabel('Font Size').fill('24');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
    await page.evaluate(() => window.reader.open('# Settings\n\nSome reading text for the settings.'));
    await reader().waitFor();
    expect(await reader().getAttribute('class')).toContain('reader-theme-sepia');
    await reader().locator('.reader-focus-overlay').waitFor();
    const size = await reader().locator('.reader-content').evaluate((el) => getComputedStyle(el).fontSize);
    expect(size).toBe('24px');
    const background = await reader().evaluate((el) => getComputedStyle(el).backgroundColor);
    expect(background).toBe('rgb(244, 236, 216)');
    await page.keyboard.press('Escape');
  });

  it('looks a double-clicked word up at the configured service only', async () => {
    dictionaryRequests.length = 0;
    await page.evaluate((host) => window.reader.open('A serene lake and a qwzx.', host), dictionaryUrl);
    await reader().getByText('serene', { exact: true }).dblclick();
    const card = page.getByRole('dialog', { name: 'Definition of serene' });
    await card.getByText('Calm, peaceful and untroubled.').waitFor({ timeout: 30000 });
    expect(await card.textContent()).toContain('/səˈriːn/');
    expect(dictionaryRequests).toEqual(['/api/v2/entries/en/serene']);
    // Asked once: the answer is remembered.
    await page.mouse.click(5, 890);
    await card.waitFor({ state: 'detached' });
    await reader().getByText('serene', { exact: true }).dblclick();
    await card.getByText('Calm, peaceful and untroubled.').waitFor();
    expect(dictionaryRequests).toHaveLength(1);
    await page.mouse.click(5, 890);
    await reader().getByText('qwzx.', { exact: true }).dblclick();
    await page.getByRole('dialog', { name: 'Definition of qwzx' }).getByText('No definition found').waitFor({ timeout: 30000 });
    expect(dictionaryRequests).toEqual(['/api/v2/entries/en/serene', '/api/v2/entries/en/qwzx']);
    expect(outsideRequests).toEqual([]);
  });
});
