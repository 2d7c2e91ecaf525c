import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, ConsoleMessage, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { REPO_ROOT, startServedInterface, type ServedInterface } from '../support/serve';

const ARTIFACTS = path.join(REPO_ROOT, '.artifacts');

let served: ServedInterface;
let browser: Browser;

beforeAll(async () => {
  served = await startServedInterface();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await served?.stop();
});

interface Watched {
  page: Page;
  context: BrowserContext;
  errors: string[];
  logs: string[];
}

async function openPage(route: string, colorScheme: 'light' | 'dark' = 'light', viewport = { width: 1400, height: 900 }): Promise<Watched> {
  const context = await browser.newContext({ viewport, colorScheme });
  const page = await context.newPage();
  const errors: string[] = [];
  const logs: string[] = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m: ConsoleMessage) => {
    logs.push(m.text());
    if (m.type() === 'error') errors.push(`console: ${m.text()} @ ${m.location().url}`);
  });
  await page.goto(new URL(route, served.url).toString());
  return { page, context, errors, logs };
}

const rootState = (page: Page) =>
  page.evaluate(() => {
    const root = document.documentElement;
    const css = (name: string) => root.style.getPropertyValue(name).trim();
    return {
      dark: root.classList.contains('dark'),
      theme: root.getAttribute('data-theme'),
      palette: root.getAttribute('data-palette'),
      background: css('--background'),
      radius: css('--radius'),
      fontSans: css('--font-sans'),
      fontMono: css('--font-mono'),
      fontSize: root.getAttribute('data-font-size'),
      fontLinks: [...document.head.querySelectorAll('[id^="gfont-"]')].map((el) => el.id).sort(),
      bodyFont: getComputedStyle(document.body).fontFamily,
    };
  });

describe('application shell in a browser', () => {
  it('starts in order, lands on the workspace home and reports no subscription error', async () => {
    const { page, context, errors, logs } = await openPage('/');
    await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
    expect(new URL(page.url()).pathname).toBe('/workspace');
    await page.getByText('My Workspace', { exact: false }).first().waitFor();
    const order = ['KAVRINEL STARTING', '[Step 1]', '✅ WorkspaceService initialized', '[Step 2]', 'MANAGERS INITIALIZED', '[Step 3]', 'KAVRINEL READY'].map(
      (text) => logs.findIndex((line) => line.includes(text)),
    );
    expect(order.every((i) => i >= 0), JSON.stringify(order)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(await page.evaluate(() => typeof (window as unknown as { resetApp?: unknown }).resetApp)).toBe('function');
    expect(await page.evaluate(() => typeof (window as unknown as { syncManager?: unknown }).syncManager)).toBe('object');
    expect(errors).toEqual([]);
    await context.close();
  });

  it('keeps palette, theme, fonts and corner style chosen in /settings after a reload', async () => {
    const { page, context, errors } = await openPage('/settings');
    await page.getByRole('heading', { name: 'Colour palette' }).waitFor();
    const before = await rootState(page);
    expect(before.palette).toBe('original');
    expect(before.dark).toBe(false);

    await page.getByRole('radiogroup', { name: 'Colour palette' }).getByRole('radio', { name: /The Observatory/ }).click();
    await page.getByRole('radiogroup', { name: 'Theme' }).getByRole('radio', { name: 'Dark' }).click();
    await page.getByRole('radiogroup', { name: 'Interface font' }).getByRole('radio', { name: /Space Grotesk/ }).click();
    await page.getByRole('radiogroup', { name: 'Editor font' }).getByRole('radio', { name: /Fira Code/ }).click();
    await page.getByRole('radiogroup', { name: 'Corner style' }).getByRole('radio', { name: /Soft/ }).click();
    await page.getByRole('radiogroup', { name: 'Font size' }).getByRole('radio', { name: /Large/ }).click();

    const applied = await rootState(page);
    expect(applied).toMatchObject({ dark: true, theme: 'dark', palette: 'observatory', radius: '0.75rem', fontSize: 'large' });
    expect(applied.background).not.toBe(before.background);
    expect(applied.fontSans.startsWith("'Space Grotesk'")).toBe(true);
    expect(applied.fontMono.startsWith("'Fira Code'")).toBe(true);

    await page.reload();
    await page.getByRole('heading', { name: 'Colour palette' }).waitFor();
    const reloaded = await rootState(page);
    const kept = ({ fontLinks: _links, bodyFont: _font, ...rest }: typeof applied) => rest;
    expect(kept(reloaded)).toEqual(kept(applied));
    // After the reload only the chosen fonts are loaded, each once.
    expect(reloaded.fontLinks).toEqual(['gfont-fira-code', 'gfont-space-grotesk']);
    expect(reloaded.bodyFont.startsWith('"Space Grotesk"')).toBe(true);
    // The bundled font files load from the page's own origin (no network service).
    const loaded = await page.evaluate(async () => {
      await document.fonts.load("600 16px 'Space Grotesk'");
      await document.fonts.load("400 16px 'Fira Code'");
      return [document.fonts.check("600 16px 'Space Grotesk'"), document.fonts.check("400 16px 'Fira Code'")];
    });
    expect(loaded).toEqual([true, true]);
    expect(await page.getByRole('radio', { name: /The Observatory/ }).getAttribute('aria-checked')).toBe('true');

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kavrinel-user-preferences') ?? 'null'));
    expect(stored.version).toBe(0);
    expect(stored.state).toMatchObject({ theme: 'dark', palette: 'observatory', uiFont: 'space-grotesk', editorFont: 'fira-code', borderRadius: 'soft' });
    expect(errors).toEqual([]);
    await context.close();
  });

  it('follows the system colour scheme while the theme is "system"', async () => {
    const { page, context } = await openPage('/workspace', 'light');
    await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
    const light = await rootState(page);
    expect(light.dark).toBe(false);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    const dark = await rootState(page);
    expect(dark.theme).toBe('dark');
    expect(dark.background).not.toBe(light.background);
    await context.close();
  });

  it('shows the not-found page for an unknown path and the empty preview without state', async () => {
    const { page, context } = await openPage('/definitely/not/here');
    await page.getByRole('heading', { name: 'Oops! Page not found' }).waitFor();
    await page.goto(new URL('/preview', served.url).toString());
    await page.getByRole('heading', { name: 'No file to preview' }).waitFor();
    await page.goto(new URL('/dashboard/old/link', served.url).toString());
    await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
    expect(new URL(page.url()).pathname).toBe('/workspace');
    await context.close();
  });

  it('saves screenshots of the workspace home in light and dark mode', async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    const { page, context, errors } = await openPage('/workspace', 'light');
    await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
    await page.getByText('My Workspace', { exact: false }).first().waitFor();
    // A few documents of each kind, created the way a user does.
    for (const kind of ['Document', 'Mind Map', 'Presentation', 'Document', 'Document']) {
      await page.getByRole('region', { name: 'Start something new' }).getByRole('button', { name: new RegExp(`^${kind}`) }).click();
      await page.waitForURL(/\/workspace\/doc\/doc_[^/]+\/(edit|mindmap|slides)$/);
      await page.goto(new URL('/workspace', served.url).toString());
      await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
    }
    await page.getByRole('list', { name: 'Documents' }).getByRole('listitem').nth(4).waitFor();
    const cards = await page.getByRole('list', { name: 'Documents' }).getByRole('listitem').count();
    expect(cards).toBe(5);
    expect(await page.getByRole('tab', { name: /^All/ }).textContent()).toContain('5');

    // Sorting alphabetically puts "Untitled Document" before "Untitled Document (2)".
    await page.getByRole('button', { name: 'Sort documents' }).click();
    await page.getByRole('menuitem', { name: 'Alphabetical' }).click();
    const titles = await page.getByRole('list', { name: 'Documents' }).locator('.doc-title').allTextContents();
    expect(titles.slice(0, 3)).toEqual(['Untitled Document', 'Untitled Document (2)', 'Untitled Document (3)']);

    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(ARTIFACTS, 'workspace-home-light.png') });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(ARTIFACTS, 'workspace-home-dark.png') });

    // List view and multi-selection.
    await page.getByRole('button', { name: 'List view' }).click();
    const documents = page.getByRole('list', { name: 'Documents' });
    await documents.getByRole('checkbox', { name: 'Select Untitled Document (2)' }).check();
    await documents.getByRole('checkbox', { name: 'Select Untitled Mind Map' }).check();
    await page.getByText('2 selected').waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, 'workspace-home-list-dark.png') });
    await page.getByRole('toolbar', { name: 'Selection' }).getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByText('2 documents will be deleted').waitFor();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.doc-row').length === 3);
    expect(errors).toEqual([]);
    await context.close();
  });
});
