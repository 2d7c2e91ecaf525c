import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openInChromium, startTestPage, type TestPage } from '../support/testPage';
import { makeDocx, makeWorkbook, wParagraph } from '../../editor/io/testing/fixtures';

// The import converters in Chromium with their real module worker (jsdom has
// none), and an exported HTML page opened as a page of its own.

const here = path.dirname(fileURLToPath(import.meta.url));

let testPage: TestPage | undefined;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const convert = (name: string, bytes: Uint8Array) => page.evaluate(([n, b]) => window.io.convert(n, b), [name, Buffer.from(bytes).toString('base64')] as const);

beforeAll(async () => {
  testPage = await startTestPage(path.join(here, 'fixtures/ioPage.ts'));
  ({ browser, page } = await openInChromium(testPage.url));
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.waitForFunction(() => typeof window.io === 'object');
});

afterAll(async () => {
  await browser?.close();
  await testPage?.close();
});

describe('import converters in Chromium', () => {
  it('converts a Word document in its worker', async () => {
    const docx = await makeDocx(wParagraph('Hello from Word') + '<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>slanted</w:t></w:r></w:p>');
    const converted = await convert('hello.docx', docx);
    expect(converted.error).toBeUndefined();
    expect(converted).toMatchObject({ success: true, content: 'Hello from Word\n\n_slanted_' });
  });

  it('converts a workbook in its worker and keeps hostile cells as text', async () => {
    const book = await makeWorkbook([{ name: '__proto__', rows: [['a|b', '<script>window.__pwned()</script>']] }]);
    const result = await convert('book.xlsx', book);
    expect(result).toMatchObject({ success: true, content: '| a\\|b | \\<script>window.__pwned()\\</script> |\n| --- | --- |\n' });
    expect(await page.evaluate(() => Object.keys(Object.prototype))).toEqual([]);
  });

  it('refuses bytes that are no Word document and stays responsive', async () => {
    const before = await page.evaluate(() => window.io.beats());
    const result = await convert('fake.docx', new TextEncoder().encode('no zip here'));
    expect(result.success).toBe(false);
    await expect.poll(() => page.evaluate(() => window.io.beats())).toBeGreaterThan(before);
    expect(pageErrors).toEqual([]);
  });
});

describe('HTML export in Chromium', () => {
  it('opens as a page where hostile content stays inert', async () => {
    const exported = await page.evaluate(() =>
      window.io.exportHtml(
        '<p>Body</p><img src="kavrinel://img/abc-1"><img src="x" onerror="window.__pwned()"><a href="javascript:window.__pwned()">l</a>',
        '</title><script>window.__pwned()</script>',
        { 'abc-1': '"><script>window.__pwned()</script>' },
      ),
    );
    const viewer = await browser.newPage();
    let called = 0;
    await viewer.exposeFunction('__pwned', () => called++);
    await viewer.setContent(exported);
    await viewer.locator('a').click().catch(() => {});
    await viewer.waitForTimeout(300);
    expect(called).toBe(0);
    expect(await viewer.title()).toBe('</title><script>window.__pwned()</script>');
    expect(await viewer.locator('p').first().textContent()).toBe('Body');
    await viewer.close();
  });
});
