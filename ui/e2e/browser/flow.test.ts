import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServedInterface, type ServedInterface } from '../support/serve';
import { LONG, importMarkdown, launchProfile, openWorkspace } from './editor-pages';

// A document becomes a flow laid out top to bottom; every kind of the palette
// is added; nodes are dragged on the grid, connected, copied, pasted, deleted,
// grouped and re-laid out; the flows survive a reload; hostile node data stays
// inert; nothing is requested outside the origin.

let served: ServedInterface;
let profileDir: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  served = await startServedInterface();
  profileDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-flow-profile-'));
});
afterAll(async () => {
  await context?.close();
  await served?.stop();
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

const DOC = ['# Project', '', '## Setup', '', '- one', '- two', '- three', '', '```ts', 'const a = 1;', '```', '', 'We call the REST api here.', ''].join('\n');
const HOSTILE = '<img src=x onerror="window.__marker()">';

interface Drawn {
  id: string;
  kind: string;
  x: number;
  y: number;
  selected: boolean;
}

const drawn = (page: Page): Promise<Drawn[]> =>
  page.$$eval('.react-flow__node', (els) =>
    els.map((el) => {
      const m = /translate\(([-\d.]+)px,\s*([-\d.]+)px\)/.exec((el as HTMLElement).style.transform) ?? [];
      return { id: el.getAttribute('data-id') ?? '', kind: el.querySelector('[data-kind]')?.getAttribute('data-kind') ?? '', x: Number(m[1]), y: Number(m[2]), selected: el.classList.contains('selected') };
    }),
  );
const tool = (page: Page, name: string) => page.getByRole('toolbar', { name: 'Flow tools' }).getByRole('button', { name, exact: true });
const node = (page: Page, id: string) => page.locator(`.react-flow__node[data-id="${id}"]`);
const stored = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('kavrinel-flow-storage') ?? 'null') as { state: { flows: Array<[string, { name: string; nodes: Array<{ id: string; type: string; position: { x: number; y: number } }>; edges: Array<{ id: string }> }]>; activeFlowId: string } });
const activeStored = async (page: Page) => {
  const value = await stored(page);
  return value.state.flows.find(([id]) => id === value.state.activeFlowId)![1];
};

describe('Flow Studio in Chromium', () => {
  it('generates, edits, keeps and guards flows', async () => {
    context = await launchProfile(profileDir);
    const { page, errors } = await openWorkspace(context, served.url);
    const origin = new URL(served.url).origin;
    const outside: string[] = [];
    page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(origin) && !url.startsWith('data:') && !url.startsWith('blob:')) outside.push(url);
    });
    await page.exposeFunction('__marker', () => errors.push('marker called'));

    await importMarkdown(page, 'project.md', DOC);
    await page.getByRole('group', { name: 'View' }).getByRole('button', { name: 'Flow', exact: true }).click();
    const generate = page.getByRole('dialog').getByRole('button', { name: /Generate from Document/ });
    await expect.poll(() => generate.isEnabled(), { timeout: LONG }).toBe(true);
    await generate.click();
    await page.getByTestId('flow-studio').waitFor({ timeout: LONG });
    await node(page, 'end-node').waitFor({ timeout: LONG });

    // The expected kinds, laid out top to bottom along the edges.
    const generated = await drawn(page);
    expect(generated.map((n) => n.kind)).toEqual(['input', 'header', 'header', 'timeline', 'code', 'api', 'output']);
    const y = Object.fromEntries(generated.map((n) => [n.id, n.y]));
    expect(y['start-node']).toBeLessThan(y['node-0']);
    expect(y['node-0']).toBeLessThan(y['node-1']);
    expect(y['node-1']).toBeLessThan(y['node-4']);
    expect(y['node-4']).toBeLessThan(y['end-node']);
    expect(await page.locator('.react-flow__edge').count()).toBe(6);
    expect(page.url()).not.toContain('mode=');

    // Every kind from the palette.
    const palette = page.getByRole('dialog', { name: 'More Nodes' });
    await tool(page, 'More Nodes').click();
    const kinds = await palette.locator('button[data-kind]').evaluateAll((els) => els.map((el) => el.getAttribute('data-kind')!));
    expect(kinds).toHaveLength(46);
    for (const kind of kinds) {
      if (!(await palette.isVisible())) await tool(page, 'More Nodes').click();
      await palette.locator(`button[data-kind="${kind}"]`).click();
    }
    await expect.poll(async () => (await drawn(page)).length).toBe(7 + 46);
    await tool(page, 'Fit View').click();
    await page.waitForTimeout(600);
    await page.screenshot({ path: path.join(os.tmpdir(), 'flow-all-kinds.png') });
    expect(errors).toEqual([]);

    // Drag the API node alone: it lands on the 15 px grid.
    await page.keyboard.press('Escape');
    await tool(page, 'Center').click();
    await page.waitForTimeout(500);
    const api = node(page, 'node-4');
    const box = (await api.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + 8);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 37, box.y + 8 + 23, { steps: 8 });
    await page.mouse.up();
    const start = generated.find((n) => n.id === 'node-4')!;
    // Once the drag is saved, the node rests on the grid, away from where it started.
    await expect.poll(async () => {
      const at = (await activeStored(page)).nodes.find((n) => n.id === 'node-4')!.position;
      return at.x % 15 === 0 && at.y % 15 === 0 && (at.x !== start.x || at.y !== start.y);
    }).toBe(true);

    // Connect the API node's first output to the end node's input.
    const edgesBefore = await page.locator('.react-flow__edge').count();
    const from = (await api.locator('.react-flow__handle[data-handleid="out-0"]').boundingBox())!;
    await tool(page, 'Fit View').click();
    await page.waitForTimeout(500);
    const fromBox = (await api.locator('.react-flow__handle[data-handleid="out-0"]').boundingBox()) ?? from;
    const toBox = (await node(page, 'node-2').locator('.react-flow__handle[data-handleid="in-0"]').boundingBox())!;
    await page.mouse.move(fromBox.x + fromBox.width / 2, fromBox.y + fromBox.height / 2);
    await page.mouse.down();
    await page.mouse.move(toBox.x + toBox.width / 2, toBox.y + toBox.height / 2, { steps: 10 });
    await page.mouse.up();
    await expect.poll(() => page.locator('.react-flow__edge').count()).toBe(edgesBefore + 1);
    await expect.poll(async () => (await activeStored(page)).edges.some((e) => e.id.startsWith('edge-node-4-node-2-'))).toBe(true);

    // Keys: copy, paste twice, delete with edges, select all, Escape, group.
    const list = page.getByRole('list', { name: 'Nodes' });
    await list.getByRole('button', { name: /^api We call the REST/ }).click();
    await page.keyboard.press('Control+c');
    await page.keyboard.press('Control+v');
    await page.keyboard.press('Control+v');
    await expect.poll(async () => (await drawn(page)).filter((n) => n.id.startsWith('node-4-copy-')).length).toBe(2);
    await expect.poll(async () => (await activeStored(page)).nodes.filter((n) => n.id.startsWith('node-4-copy-')).length).toBe(2);
    const copies = (await activeStored(page)).nodes.filter((n) => n.id.startsWith('node-4-copy-'));
    const original = (await activeStored(page)).nodes.find((n) => n.id === 'node-4')!.position;
    for (const copy of copies) expect(copy.position).toEqual({ x: original.x + 50, y: original.y + 50 });
    await list.getByRole('button', { name: /^api We call the REST/ }).first().click();
    await page.keyboard.press('Delete');
    await expect.poll(async () => (await drawn(page)).some((n) => n.id === 'node-4')).toBe(false);
    await expect.poll(async () => (await activeStored(page)).edges.filter((e) => e.id.includes('node-4-') && !e.id.includes('copy'))).toEqual([]);
    await page.keyboard.press('Control+a');
    await expect.poll(async () => (await drawn(page)).every((n) => n.selected)).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await drawn(page)).some((n) => n.selected)).toBe(false);
    await list.getByRole('button', { name: /^header Project/ }).click();
    await list.getByRole('button', { name: /^header Setup/ }).click({ modifiers: ['Shift'] });
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Escape');
    await node(page, 'node-0').click();
    await node(page, 'node-1').click({ modifiers: ['Shift'] });
    await page.keyboard.press('Control+g');
    await expect.poll(async () => (await activeStored(page)).nodes.filter((n) => n.type === 'group').length).toBeGreaterThanOrEqual(2);

    // Re-layout both ways (the end node lost its edge with the API node).
    await tool(page, 'Horizontal Layout').click();
    await expect.poll(async () => {
      const at = Object.fromEntries((await drawn(page)).map((n) => [n.id, n]));
      return at['start-node'].x < at['node-2'].x && at['node-2'].x < at['node-3'].x;
    }).toBe(true);
    await tool(page, 'Vertical Layout').click();
    await expect.poll(async () => {
      const at = Object.fromEntries((await drawn(page)).map((n) => [n.id, n]));
      return at['start-node'].y < at['node-2'].y && at['node-2'].y < at['node-3'].y;
    }).toBe(true);

    // Backspace inside a node's inline editor edits its text, never deletes the node.
    // The palette's nodes sit in one wide row now: bring the code node into view first.
    await list.getByRole('button', { name: /^code ts/ }).click();
    await tool(page, 'Zoom In').click();
    await tool(page, 'Zoom In').click();
    await page.waitForTimeout(800);
    await node(page, 'node-3').locator('.flow-kind-line').dblclick();
    const field = page.locator('.flow-node-editor input, .flow-node-editor textarea').first();
    await field.waitFor({ timeout: LONG });
    await field.press('End');
    await field.press('Backspace');
    await field.press('Backspace');
    await field.press('Escape');
    expect(await node(page, 'node-3').count()).toBe(1);

    // Reload keeps the flows.
    await page.waitForTimeout(800);
    const before = await activeStored(page);
    await page.reload();
    await page.getByTestId('flow-studio').waitFor({ timeout: LONG });
    await expect.poll(async () => (await drawn(page)).length, { timeout: LONG }).toBe(before.nodes.length);

    // Hostile node data, written as another tab or an old copy could have stored it
    // (on a page without the studio, which would save its own state over it when left).
    await page.goto(new URL('/workspace', served.url).toString());
    await page.locator('.sb-root').waitFor({ timeout: LONG });
    await page.evaluate((markup) => {
      const value = JSON.parse(localStorage.getItem('kavrinel-flow-storage')!);
      const [, flow] = value.state.flows.find(([id]: [string]) => id === value.state.activeFlowId);
      const at = (i: number) => ({ x: 0, y: i * 160 });
      const hostile = {
        ...flow,
        id: 'flow-1-hostl',
        name: markup,
        nodes: [
          { id: 'h-link', type: 'link', position: at(0), data: { label: markup, url: 'javascript:window.__marker()' } },
          { id: 'h-image', type: 'image', position: at(1), data: { imageUrl: 'data:text/html,<script>window.__marker()</script>' } },
          { id: 'h-svg', type: 'image', position: at(2), data: { imageUrl: 'javascript:window.__marker()' } },
          { id: 'h-embed', type: 'embed', position: at(3), data: { embedUrl: 'abc"onload="window.__marker()', embedType: 'youtube' } },
          { id: 'h-mermaid', type: 'mermaid', position: at(4), data: { label: markup, code: '%%{init: {"securityLevel": "loose"}}%%\nflowchart TD\nA[Start] --> B[End]\nclick A call __marker()\nclick B "javascript:window.__marker()"' } },
          { id: 'h-text', type: 'text', position: at(5), data: { label: markup } },
          { id: 'h-code', type: 'code', position: at(6), data: { code: markup, language: 'html' } },
          { id: 'h-bubble', type: 'bubble', position: at(7), data: { label: 'b', color: 'red;background:url(http://evil.test/x)' } },
          { id: 'h-math', type: 'math', position: at(8), data: { formula: '\\href{javascript:window.__marker()}{x}' } },
        ],
        edges: [],
        updatedAt: new Date().toISOString(),
      };
      value.state.flows.push(['flow-1-hostl', hostile]);
      value.state.activeFlowId = 'flow-1-hostl';
      localStorage.setItem('kavrinel-flow-storage', JSON.stringify(value));
    }, HOSTILE);
    await page.goto(new URL('/flow', served.url).toString());
    await page.getByTestId('flow-studio').waitFor({ timeout: LONG });
    await node(page, 'h-text').waitFor({ timeout: LONG });
    await page.locator('.flow-mermaid-drawing svg').waitFor({ timeout: LONG });
    await page.waitForTimeout(1000);
    expect(await node(page, 'h-text').textContent()).toContain(HOSTILE);
    expect(await node(page, 'h-code').textContent()).toContain(HOSTILE);
    expect(await page.locator('.react-flow img[src="x"], a[href^="javascript"], img[src^="data:text"], img[src^="javascript"], iframe').count()).toBe(0);
    for (const el of await page.locator('.flow-mermaid-drawing [onclick], .flow-mermaid-drawing a[href^="javascript"]').all()) throw new Error(`live handler: ${await el.evaluate((e) => e.outerHTML)}`);
    await node(page, 'h-mermaid').locator('.flow-mermaid-drawing svg .node').first().click({ force: true }).catch(() => undefined);
    await node(page, 'h-link').click();
    expect(errors.filter((e) => e === 'marker called')).toEqual([]);
    expect(outside).toEqual([]);
  }, 600_000);
});
