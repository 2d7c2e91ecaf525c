import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { startCloud, type Cloud } from '../support/cloud';
import { startFakeModel, type FakeModel } from '../../../service/test/support/fakeModel';
import { LONG } from './editor-pages';

// Slide decks in Chromium, signed in against the real service, whose AI relay talks to
// a local fake of the model: a map becomes a deck, an edit survives a reload, the
// presenter's keys behave, a hostile stored deck stays inert, and nothing is requested
// from any host but the page's own and the local service.

const PASSWORD = 'Correct#Horse9';
const STRUCTURE = {
  suggestedSlides: [
    { type: 'title', title: '', content: 'Opening' },
    { type: 'content', title: 'Central Idea', content: 'The idea' },
    { type: 'bullets', title: 'Details', content: 'Points' },
    { type: 'diagram', title: 'Flow', content: 'A diagram' },
    { type: 'mindmap', title: '', content: 'Overview' },
    { type: 'section', title: 'Next Steps', content: 'Close' },
  ],
  totalSlides: 6,
};

let browser: Browser;
let cloud: Cloud;
let model: FakeModel;
let page: Page;
const outside: string[] = [];

beforeAll(async () => {
  model = await startFakeModel((prompt) => {
    if (prompt.startsWith('You are a presentation expert.')) return '```json\n' + JSON.stringify(STRUCTURE) + '\n```';
    if (prompt.startsWith('Create concise slide content')) return '{"title": "The Central Idea", "body": "One **clear** message.", "keyTakeaway": "Say it plainly."}';
    if (prompt.startsWith('Create 3-5 bullet points')) return '{"title": "Details", "bullets": ["Plan the work", "Ship it early", "Listen to users"]}';
    if (prompt.startsWith('Generate speaker notes')) return 'Here we talk about this slide.';
    return undefined;
  });
  cloud = await startCloud({ env: { QUORVEL_AI_PROVIDER: 'anthropic', QUORVEL_AI_UPSTREAM: model.base, QUORVEL_AI_KEY: 'sk-ant-server-e2e', QUORVEL_AI_MODEL: 'fake-model' } });
  browser = await launchChromium();
  const email = `slides-${Date.now().toString(36)}@example.com`;
  await cloud.identity('SignUp', { Username: email, Password: PASSWORD, UserAttributes: [{ Name: 'email', Value: email }] });
  await cloud.identity('ConfirmSignUp', { Username: email, ConfirmationCode: await cloud.latestCode(email, /verification/i) });
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  page = await context.newPage();
  const allowed = [new URL(cloud.appUrl).origin, new URL(cloud.apiUrl).origin, new URL(cloud.identityUrl).origin, new URL(cloud.wsUrl.replace(/^ws/, 'http')).origin];
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('data:') || url.startsWith('blob:')) return;
    if (!allowed.includes(new URL(url.replace(/^ws/, 'http')).origin)) outside.push(url);
  });
  await page.goto(new URL('/login', cloud.appUrl).toString());
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.waitForURL((url) => !url.pathname.startsWith('/login'), { timeout: LONG });
  await page.goto(new URL('/settings?tab=api', cloud.appUrl).toString());
  await page.getByRole('radio', { name: /Quorvel AI/ }).click();
  await page.getByText('This server runs fake-model; your own key is used').waitFor({ timeout: LONG });
}, 240_000);

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
  await model?.close();
});

const counter = () => page.getByTestId('presenter-counter').textContent();
const labels = () => page.locator('.deck-slide-label').allTextContents();

describe('presentations in Chromium', () => {
  let editorUrl = '';

  it('a map becomes a themed deck within the call estimate; an edited slide survives a reload', async () => {
    await page.goto(new URL('/studio2', cloud.appUrl).toString());
    await page.getByText('Central Idea').first().waitFor({ timeout: LONG });
    const before = model.calls.length;
    await page.getByRole('button', { name: 'Presentation', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Generate Presentation' });
    await dialog.getByText('Estimated: 13 API calls (65% of limit)').waitFor();
    await dialog.getByRole('button', { name: /Aurora/ }).click();
    await dialog.getByRole('button', { name: 'Generate', exact: true }).click();
    await page.waitForURL((url) => /^\/presentation\/pres-\d+-[0-9a-z]{9}\/edit$/.test(url.pathname), { timeout: LONG });
    editorUrl = page.url();
    await expect.poll(labels, { timeout: LONG }).toEqual(['Central Idea', 'The Central Idea', 'Details', 'Flow', 'Project Roadmap', 'Next Steps']);
    expect(model.calls.length - before).toBeLessThanOrEqual(13);
    // Structure, the content and bullets slides, and notes for the five slides without a takeaway.
    expect(model.calls.length - before).toBe(8);

    await page.locator('.deck-slide-entry').nth(2).click();
    await page.getByLabel('Title', { exact: true }).fill('Edited details');
    await expect.poll(labels).toContain('Edited details');
    await page.waitForTimeout(1000);
    await page.reload();
    await expect.poll(labels, { timeout: LONG }).toEqual(['Central Idea', 'The Central Idea', 'Edited details', 'Flow', 'Project Roadmap', 'Next Steps']);
  });

  it('the presenter: keys, ends, Space on a focused button moves one slide, notes, Escape back to the same editor', async () => {
    await page.getByRole('button', { name: '▶ Present' }).click();
    await page.getByTestId('presenter').waitFor({ timeout: LONG });
    expect(await counter()).toBe('1 / 6');
    expect(await page.getByTestId('presenter-notes').textContent()).toBe('Here we talk about this slide.');
    await page.keyboard.press('ArrowRight');
    expect(await counter()).toBe('2 / 6');
    expect(await page.getByTestId('presenter-notes').textContent()).toBe('Say it plainly.');
    await page.keyboard.press('Space');
    expect(await counter()).toBe('3 / 6');
    await page.keyboard.press('ArrowLeft');
    expect(await counter()).toBe('2 / 6');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowRight');
    expect(await counter()).toBe('6 / 6');
    await page.keyboard.press('Home');
    expect(await counter()).toBe('1 / 6');
    await page.getByRole('button', { name: 'Next slide' }).focus();
    await page.keyboard.press('Space');
    await page.waitForTimeout(300);
    expect(await counter()).toBe('2 / 6');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    // The diagram slide draws through the strict renderer.
    await page.locator('[data-testid="slide-diagram"] svg').first().waitFor({ timeout: LONG });
    await page.keyboard.press('Escape');
    await page.waitForURL(editorUrl, { timeout: LONG });
  });

  it('a hostile stored deck stays inert and nothing leaves for an outside host', async () => {
    await page.exposeFunction('__tripwire', () => outside.push('tripwire called'));
    const hostile = {
      title: 'Hostile',
      theme: { name: 'X', colors: { primary: 'red;background:url(https://evil.example/p)', background: 'url(https://evil.example/b)' }, fonts: { heading: "x'); background: url(https://evil.example/f" } },
      slides: [
        {
          layout: 'content',
          content: { title: '<script>window.__tripwire()</script>', body: '<script>window.__tripwire()</script>\n\n<img src=x onerror="window.__tripwire()">\n\n[x](javascript:window.__tripwire())\n\n![leak](https://evil.example/leak.png)', image: { url: 'javascript:window.__tripwire()', alt: 'x' } },
          background: { type: 'gradient', value: 'url(https://evil.example/s)' },
        },
        { layout: 'diagram', content: { title: 'D', diagram: { type: 'mermaid', code: 'graph LR\n  A["<img src=x onerror=window.__tripwire()>"] --> B\n  click A call __tripwire()' } } },
        ...Array.from({ length: 9_998 }, (_, i) => ({ layout: 'content', content: { title: `S${i}` } })),
      ],
    };
    await page.evaluate((text) => localStorage.setItem('presentation-hostile', text), JSON.stringify(hostile).replace('{"title":"Hostile"', '{"__proto__":{"polluted":true},"title":"Hostile"'));
    await page.goto(new URL('/presentation/hostile/edit', cloud.appUrl).toString());
    await expect.poll(() => page.locator('.deck-slide-entry').count(), { timeout: LONG }).toBe(200);
    await page.getByRole('button', { name: '▶ Present' }).click();
    await page.getByTestId('presenter').waitFor({ timeout: LONG });
    await page.keyboard.press('ArrowRight');
    await page.locator('[data-testid="slide-diagram"] svg').first().waitFor({ timeout: LONG });
    await page.locator('[data-testid="slide-diagram"] svg').first().click({ force: true }).catch(() => undefined);
    await page.waitForTimeout(500);
    const report = await page.evaluate(() => ({
      scripts: document.querySelectorAll('.presenter script').length,
      handlers: Array.from(document.querySelectorAll('.presenter *')).filter((el) => Array.from(el.attributes).some((a) => a.name.startsWith('on'))).length,
      urlStyles: Array.from(document.querySelectorAll('.presenter [style]')).filter((el) => /url\(/i.test(el.getAttribute('style') ?? '')).length,
      polluted: ({} as Record<string, unknown>).polluted ?? null,
    }));
    expect(report).toEqual({ scripts: 0, handlers: 0, urlStyles: 0, polluted: null });
    expect(outside).toEqual([]);
  });
});
