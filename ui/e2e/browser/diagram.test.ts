import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { armTripwire, openInChromium, startTestPage, type TestPage } from '../support/testPage';

// Diagrams drawn by the real renderer in Chromium and passed through the
// diagram SVG gate: labels written as HTML must show, and nothing in a label
// or a directive may run.

const here = path.dirname(fileURLToPath(import.meta.url));

interface DiagramsApi {
  raw(code: string): Promise<{ svg: string; documentGate: string }>;
  mount(code: string): Promise<{ id: string; error?: string }>;
  templates(theme: string, layout: string, dialogConfig: boolean): Promise<{ id: string; error: string; labels: number }[]>;
  showInsertDialog(): void;
  inserted: string[];
}

declare global {
  interface Window {
    diagrams: DiagramsApi;
  }
}

let testPage: TestPage | undefined;
let browser: Browser;
let page: Page;
let pageErrors: string[] = [];
const foreignRequests: string[] = [];

const LABELLED = ['flowchart TD', '  A["Start <b>here</b>"] --> B{Is it <i>ready</i>?}', '  B -->|Yes| C[Ship it]'].join('\n');

/** Every handler attribute, script address, link, image or script element inside the given element. */
function inertnessProblems(page: Page, selector: string): Promise<string[]> {
  return page.evaluate((sel) => {
    const problems: string[] = [];
    const root = document.querySelector(sel);
    if (!root) return ['missing ' + sel];
    for (const el of Array.from(root.querySelectorAll('*'))) {
      if (['SCRIPT', 'IMG', 'A', 'IFRAME', 'OBJECT', 'EMBED'].includes(el.tagName.toUpperCase())) problems.push(`element ${el.tagName}`);
      for (const attr of Array.from(el.attributes)) {
        if (/^on/i.test(attr.name)) problems.push(`${el.tagName} ${attr.name}`);
        if (/javascript:/i.test(attr.value)) problems.push(`${el.tagName} ${attr.name}=${attr.value}`);
        if (/href$/i.test(attr.name)) problems.push(`${el.tagName} ${attr.name}`);
      }
    }
    return problems;
  }, selector);
}

beforeAll(async () => {
  // Without the diagram block's style sheet: the drawings are checked as the renderer and the gate leave them.
  testPage = await startTestPage(path.join(here, 'fixtures/diagramPage.ts'), { styleSheets: false });
  const url = testPage.url;
  ({ browser, page, pageErrors } = await openInChromium(url, {
    beforeLoad: (opened) =>
      opened.on('request', (request) => {
        if (!request.url().startsWith(url) && !request.url().startsWith('data:')) foreignRequests.push(request.url());
      }),
  }));
  await armTripwire(page);
});

afterAll(async () => {
  await browser?.close();
  await testPage?.close();
});

describe('diagrams in Chromium', () => {
  it('the renderer puts HTML labels in foreignObject, which the document gate removes', async () => {
    const { svg, documentGate } = await page.evaluate((code) => window.diagrams.raw(code), LABELLED);
    expect(svg).toMatch(/<foreignObject/i);
    expect(svg).toContain('here');
    expect(documentGate).not.toMatch(/foreignObject/i);
    expect(documentGate).not.toContain('Ship it');
  });

  it('draws a flowchart whose HTML labels are visible, with its styles kept inside the diagram', async () => {
    const { id, error } = await page.evaluate((code) => window.diagrams.mount(code), LABELLED);
    expect(error).toBeUndefined();
    const svg = page.locator(`#${id} svg`);
    await svg.waitFor();
    for (const text of ['Start here', 'Is it ready?', 'Ship it', 'Yes']) {
      const label = page.locator(`#${id} foreignObject`).filter({ hasText: text }).first();
      expect(await label.isVisible(), text).toBe(true);
      const box = await label.boundingBox();
      expect(box && box.width > 0 && box.height > 0, text).toBe(true);
    }
    expect(await page.locator(`#${id} foreignObject b`).first().textContent()).toBe('here');
    const css = await page.locator(`#${id} svg style`).first().textContent();
    const svgId = await svg.getAttribute('id');
    expect(css).toContain(`#${svgId}`);
    // Every rule is anchored at the diagram: no rule of a diagram restyles the page.
    expect(css!.replace(/@keyframes[^{]+\{(?:[^{}]*\{[^{}]*\})*[^{}]*\}/g, '').split('}').filter((r) => r.includes('{')).every((r) => r.trim().startsWith(`#${svgId}`))).toBe(true);
    expect(await svg.evaluate((el) => el.classList.contains('mermaid-animated'))).toBe(true);
    expect(await inertnessProblems(page, `#${id}`)).toEqual([]);
  });

  it.each([
    ['an image with an error handler in a label', 'flowchart TD\n  A["<img src=x onerror=window.__pwned()>"] --> B[Next]'],
    ['a script link in a label', 'flowchart TD\n  A["<a href=\'javascript:window.__pwned()\'>open</a>"] --> B[Next]'],
    ['click callbacks and script links', 'flowchart TD\n  A[One] --> B[Two]\n  click A call __pwned()\n  click B href "javascript:window.__pwned()"'],
    ['a directive asking for the loose security level', '%%{init: {"securityLevel": "loose", "secure": []}}%%\nflowchart TD\n  A["<span onmouseover=window.__pwned()>hover</span>"] --> B\n  click A __pwned'],
    ['a style sheet reaching out of the diagram', '%%{init: {"themeCSS": "body { display: none } .node { fill: url(https://evil.example/x.svg) }"}}%%\nflowchart TD\n  A --> B\n  style A fill:#fff,stroke:#333\n  classDef x color:red\n  class A x'],
  ])('keeps %s inert', async (_name, code) => {
    const { id, error } = await page.evaluate((c) => window.diagrams.mount(c), code);
    expect(error).toBeUndefined();
    const nodes = page.locator(`#${id} .node`);
    expect(await nodes.count()).toBeGreaterThan(0);
    for (let i = 0; i < (await nodes.count()); i++) {
      await nodes.nth(i).hover({ force: true, timeout: 30000 });
      await nodes.nth(i).click({ force: true, timeout: 30000 });
    }
    expect(await inertnessProblems(page, `#${id}`)).toEqual([]);
    expect(await page.evaluate(() => window.__hits)).toBe(0);
    expect(await page.evaluate(() => getComputedStyle(document.body).display)).not.toBe('none');
  });

  it('refuses a style sheet from a directive, which the renderer would apply in the page while drawing', async () => {
    const code = '%%{init: {"themeCSS": "body { display: none } .node rect { fill: url(https://evil.example/x.svg) }"}}%%\nflowchart TD\n  A --> B';
    const before = foreignRequests.length;
    const { svg } = await page.evaluate((c) => window.diagrams.raw(c), code);
    expect(svg).toContain('<g');
    expect(svg).not.toContain('evil.example');
    expect(svg).not.toMatch(/body\s*\{\s*display:\s*none/);
    const { id, error } = await page.evaluate((c) => window.diagrams.mount(c), code);
    expect(error).toBeUndefined();
    await page.locator(`#${id} svg`).waitFor();
    expect(foreignRequests.slice(before)).toEqual([]);
  });

  it('draws two diagrams requested at once one after the other; the failed one leaves nothing behind', async () => {
    const results = await page.evaluate(() =>
      Promise.all([window.diagrams.mount('flowchart LR\n  P --> Q'), window.diagrams.mount('flowchart LR\n  P --> ((('), window.diagrams.mount('sequenceDiagram\n  A->>B: hi')]),
    );
    expect(results[0].error).toBeUndefined();
    expect(results[1].error).toBeTruthy();
    expect(results[2].error).toBeUndefined();
    const strays = await page.evaluate(() => Array.from(document.body.children).filter((el) => /^d?mermaid-|^d?raw-/.test(el.id)).map((el) => el.id));
    expect(strays).toEqual([]);
  });

  it.each([
    ['default', 'dagre', false],
    ['dark', 'dagre', true],
    ['forest', 'elk', true],
  ])('draws every template of the diagram dialog (theme %s, layout %s)', async (theme, layout, dialogConfig) => {
    const results = await page.evaluate(([t, l, d]) => window.diagrams.templates(t as string, l as string, d as boolean), [theme, layout, dialogConfig] as const);
    expect(results).toHaveLength(13);
    for (const result of results) {
      expect(result.error, result.id).toBe('');
      expect(result.labels, result.id).toBeGreaterThan(3);
    }
  });

  it('the insert dialog previews the first template fitted to its pane and inserts the chosen theme with the code', async () => {
    await page.evaluate(() => window.diagrams.showInsertDialog());
    await page.getByRole('button', { name: 'Open insert dialog' }).click();
    const dialog = page.getByRole('dialog', { name: 'Insert Diagram' });
    await dialog.waitFor();
    const drawing = dialog.locator('.diagram-preview-drawing svg');
    await drawing.waitFor();
    expect(await drawing.getAttribute('viewBox')).toMatch(/^[\d.-]+ [\d.-]+ [\d.]+ [\d.]+$/);
    expect(await drawing.getAttribute('width')).toBeNull();
    expect(await dialog.locator('.diagram-preview-drawing foreignObject').filter({ hasText: 'Is it working?' }).first().isVisible()).toBe(true);

    await dialog.getByRole('button', { name: /Sequence Diagram/ }).click();
    await dialog.getByLabel('Theme').selectOption('dark');
    await dialog.locator('.diagram-preview-drawing svg', { hasText: 'Database' }).waitFor();
    await dialog.getByLabel('Code').fill('flowchart TD\n  A[Start] -->');
    await dialog.getByRole('alert').waitFor();
    expect(await dialog.locator('.diagram-preview-drawing svg').count()).toBe(0);

    await dialog.getByLabel('Code').fill('---\nconfig:\n  theme: forest\n---\nflowchart LR\n  P[Plan] --> Q[Do]');
    expect(await dialog.getByLabel('Theme').inputValue()).toBe('forest');
    await dialog.locator('.diagram-preview-drawing svg', { hasText: 'Plan' }).waitFor();
    expect(await dialog.getByRole('alert').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Insert Diagram' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await page.evaluate(() => window.diagrams.inserted)).toEqual(['%%{init: {"theme":"forest"}}%%\nflowchart LR\n  P[Plan] --> Q[Do]']);
    const strays = await page.evaluate(() => Array.from(document.body.children).filter((el) => /^d?mermaid-/.test(el.id)).map((el) => el.id));
    expect(strays).toEqual([]);
  });

  it('loaded nothing from outside and raised no page error', () => {
    expect(foreignRequests).toEqual([]);
    expect(pageErrors).toEqual([]);
  });
});
