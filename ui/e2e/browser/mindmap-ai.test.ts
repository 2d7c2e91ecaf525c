import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { startCloud, type Cloud } from '../support/cloud';
import { startFakeModel, type FakeModel } from '../../../service/test/support/fakeModel';
import { LONG } from './editor-pages';

// The mind-map assistant in Chromium, signed in against the real service, whose
// AI relay talks to a local fake of the model: expanding the map, a goal map laid
// out as a tree, hostile answers drawn as text, a slow answer stopped, and a chat
// command undone by its button while Ctrl+Z in the chat input leaves the map alone.

const PASSWORD = 'Correct#Horse9';
const HOSTILE = '<img src=x onerror="window.__marker()">';

let browser: Browser;
let cloud: Cloud;
let model: FakeModel;
let page: Page;
const errors: string[] = [];
const outside: string[] = [];
let hold = false;

const children = (prompt: string) => {
  const count = Number(/Generate (\d+) child nodes/.exec(prompt)?.[1] ?? 3);
  const parent = /child nodes for "([^"]+)"/.exec(prompt)?.[1] ?? '?';
  return JSON.stringify(Array.from({ length: count }, (_, i) => ({ label: i === 0 ? HOSTILE : `${parent} idea ${i}`, description: 'javascript:window.__marker()' })));
};

beforeAll(async () => {
  model = await startFakeModel((prompt) => {
    if (prompt.startsWith('You are a mindmap expansion expert')) return hold ? 'hold' : children(prompt);
    if (prompt.startsWith('You are a mindmap creation expert'))
      return JSON.stringify({ title: 'Bakery', nodes: [{ id: 'root', label: 'Open a bakery', level: 0 }, { id: '__proto__', label: 'Funding', parent: 'root' }, { id: 'b', label: 'Location', parent: 'root' }, { id: 'c', label: 'Menu', parent: 'b' }] });
    if (prompt.startsWith('Parse this mindmap command')) return '{"action":"add","target":"Central Idea","details":{"count":2},"response":"Adding ideas"}';
    return undefined;
  });
  cloud = await startCloud({ env: { QUORVEL_AI_PROVIDER: 'anthropic', QUORVEL_AI_UPSTREAM: model.base, QUORVEL_AI_KEY: 'sk-ant-server-e2e', QUORVEL_AI_MODEL: 'fake-model' } });
  browser = await launchChromium();
  const email = `mm-ai-${Date.now().toString(36)}@example.com`;
  await cloud.identity('SignUp', { Username: email, Password: PASSWORD, UserAttributes: [{ Name: 'email', Value: email }] });
  await cloud.identity('ConfirmSignUp', { Username: email, ConfirmationCode: await cloud.latestCode(email, /verification/i) });
  const context = await browser.newContext({ viewport: { width: 1500, height: 950 } });
  page = await context.newPage();
  const origin = new URL(cloud.appUrl).origin;
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith('data:') && !url.startsWith('blob:') && !url.startsWith(new URL(cloud.apiUrl ?? cloud.appUrl).origin)) outside.push(url);
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.exposeFunction('__marker', () => errors.push('marker called'));
  await page.goto(new URL('/login', cloud.appUrl).toString());
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.waitForURL((url) => !url.pathname.startsWith('/login'), { timeout: LONG });
  await page.goto(new URL('/studio2', cloud.appUrl).toString());
  await page.getByTestId('mindmap-studio').waitFor({ timeout: LONG });
  await page.locator('.react-flow__node').first().waitFor({ timeout: LONG });
}, 240_000);

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
  await model?.close();
});

const nodeCount = () => page.locator('.react-flow__node').count();
const tools = () => page.getByRole('dialog', { name: 'AI-Powered Mindmap Tools' });

describe('mind-map assistant in Chromium', () => {
  it('expands every node: new nodes appear, the card counts them, hostile labels stay text', async () => {
    expect(await nodeCount()).toBe(1);
    await page.getByRole('button', { name: 'AI Tools' }).click();
    await tools().getByText('1 nodes will be expanded').waitFor();
    await tools().getByRole('button', { name: 'Expand All Nodes with AI' }).click();
    const card = tools().getByTestId('ai-result-card');
    await card.getByText('🎉 Smart Expand Complete!').waitFor({ timeout: LONG });
    expect(await card.innerText()).toMatch(/Nodes Expanded\s*1[\s\S]*New Nodes Created\s*3/);
    await expect.poll(nodeCount).toBe(4);
    await page.keyboard.press('Escape');
    expect(await page.locator('.mm-node-label', { hasText: HOSTILE }).count()).toBe(1);
    expect(await page.locator('.react-flow img').count()).toBe(0);
  });

  it('Stop ends a slow expansion and the map stays as it was', async () => {
    hold = true;
    const before = await nodeCount();
    await page.getByRole('button', { name: 'AI Tools' }).click();
    await tools().getByRole('button', { name: 'AI Expanding...' }).or(tools().getByRole('button', { name: 'Expand All Nodes with AI' })).first().waitFor();
    await tools().getByRole('button', { name: 'Expand All Nodes with AI' }).click();
    await tools().getByText('AI is working its magic...').waitFor({ timeout: LONG });
    await tools().getByRole('button', { name: 'Stop' }).click();
    await expect.poll(() => tools().getByText('AI is working its magic...').count()).toBe(0);
    model.release();
    hold = false;
    await page.waitForTimeout(500);
    expect(await nodeCount()).toBe(before);
    await page.keyboard.press('Escape');
  });

  it('a chat command adds nodes; the undo button removes them; Ctrl+Z in the chat input leaves the map alone', async () => {
    const before = await nodeCount();
    await page.getByRole('button', { name: 'AI Chat Assistant - Talk to your mindmap' }).click();
    const chat = page.getByRole('region', { name: 'AI Chat Assistant' });
    await chat.getByRole('button', { name: '⚡ Command' }).click();
    const input = chat.getByLabel('Chat message');
    await input.fill('Add two ideas to /Cent');
    await chat.getByRole('listbox', { name: 'Select a node' }).waitFor();
    await input.press('Enter');
    expect(await input.inputValue()).toBe('Add two ideas to "Central Idea"');
    await input.press('Enter');
    await chat.getByText('Added 2 new nodes!').waitFor({ timeout: LONG });
    await expect.poll(nodeCount).toBe(before + 2);
    await input.focus();
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(300);
    expect(await nodeCount()).toBe(before + 2);
    await chat.getByRole('button', { name: '↩️ Undo' }).click();
    await expect.poll(nodeCount).toBe(before);
    await chat.getByText(/↩️ Undone: Added 2 nodes to "Central Idea"/).waitFor({ timeout: LONG });
    await chat.getByRole('button', { name: 'Close chat' }).click();
  });

  it('a goal map replaces the canvas after confirmation, laid out as a tree, with odd ids made safe', async () => {
    page.once('dialog', (dialog) => void dialog.accept());
    await page.getByRole('button', { name: 'AI Tools' }).click();
    await tools().getByRole('tab', { name: '🎯 Goal-Oriented Generation' }).click();
    await tools().getByRole('textbox', { name: 'Goal', exact: true }).fill('Open a small bakery in the city centre');
    await tools().getByRole('button', { name: 'Generate Complete Mindmap' }).click();
    await tools().getByText('🎯 Mindmap Generated!').waitFor({ timeout: LONG });
    await expect.poll(nodeCount).toBe(4);
    expect(await page.getByLabel('Layout').inputValue()).toBe('tree');
    expect(await page.getByLabel('Title').inputValue()).toBe('Bakery');
    expect(await page.locator('.react-flow__edge').count()).toBe(3);
    expect(await page.evaluate(() => Object.keys(Object.prototype).length)).toBe(0);
    await page.keyboard.press('Escape');
    expect(errors).toEqual([]);
    expect(outside).toEqual([]);
  });
});
