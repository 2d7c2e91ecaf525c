import { randomUUID } from 'node:crypto';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { startCloud, type Cloud } from '../support/cloud';

// Live collaboration in Chromium against the real service: two accounts editing one
// document see each other's text and carets, a viewer cannot write, a removed member
// is cut off, and a shared link opened signed out is read-only and ends cleanly when
// the owner revokes it.

const PASSWORD = 'Correct#Horse9';
const LONG = 60_000;
const SESSION_KEYS = ['share_token', 'share_mode', 'document_id', 'shared_yjs_state'];

let browser: Browser;
let cloud: Cloud;
let counter = 0;
const contexts: BrowserContext[] = [];
const consoleLines: string[] = [];
const started = Date.now();
const step = (what: string) => console.log(`[collab e2e] ${((Date.now() - started) / 1000).toFixed(1)} s: ${what}`);
const uniqueEmail = (tag: string) => `${tag}-${Date.now().toString(36)}-${++counter}@example.com`;

interface Account {
  email: string;
  idToken: string;
}

async function createAccount(tag: string): Promise<Account> {
  const email = uniqueEmail(tag);
  const before = (await cloud.mail(email)).length;
  await cloud.identity('SignUp', { Username: email, Password: PASSWORD, UserAttributes: [{ Name: 'email', Value: email }] });
  await cloud.identity('ConfirmSignUp', { Username: email, ConfirmationCode: await cloud.latestCode(email, /verification/i, before) });
  const auth = await cloud.identity<{ AuthenticationResult: { IdToken: string } }>('InitiateAuth', {
    AuthFlow: 'USER_PASSWORD_AUTH',
    AuthParameters: { USERNAME: email, PASSWORD },
  });
  return { email, idToken: auth.AuthenticationResult.IdToken };
}

async function api<T = Record<string, unknown>>(method: string, path: string, token: string | null, body?: unknown): Promise<{ status: number; body: T }> {
  const res = await fetch(cloud.directApiUrl + path, {
    method,
    headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: (text ? JSON.parse(text) : null) as T };
}

/** A workspace and an empty document owned by `owner`, made at the service. */
async function serviceDocument(owner: Account, title: string): Promise<string> {
  const ws = randomUUID();
  expect((await api('POST', '/api/v1/workspaces', owner.idToken, { id: ws, name: `Team ${title}` })).status).toBe(201);
  const id = randomUUID();
  expect((await api('POST', `/api/v1/documents?workspace_id=${ws}`, owner.idToken, { id, title, content: '' })).status).toBe(201);
  return id;
}

/** Invites by the API and returns the link from the development mailbox. */
async function invitationLink(owner: Account, documentId: string, invitee: Account, role: 'editor' | 'viewer'): Promise<string> {
  const before = (await cloud.mail(invitee.email)).length;
  const answer = await api('POST', `/api/v1/documents/${documentId}/invite`, owner.idToken, { emails: [invitee.email], role, message: '', send_email: true });
  expect(answer.status).toBe(200);
  for (let i = 0; i < 150; i++) {
    const text = (await cloud.mail(invitee.email)).slice(before).at(-1)?.text ?? '';
    const link = /(https?:\/\/\S+\/invite\/[A-Za-z0-9_-]+)/.exec(text)?.[1];
    if (link) return link;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`no invitation reached ${invitee.email}`);
}

async function newPage(): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  contexts.push(context);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => consoleLines.push(m.text()));
  return { context, page, errors };
}

async function signIn(page: Page, email: string): Promise<void> {
  await page.goto(new URL('/login', cloud.appUrl).toString());
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.waitForURL((url) => url.pathname === '/workspace', { timeout: LONG });
}

const editorOf = (page: Page) => page.locator('.ProseMirror');
const editableEditor = (page: Page) => page.locator('.ProseMirror[contenteditable="true"]');
const textOf = (page: Page) => editorOf(page).innerText();

async function waitForText(page: Page, expected: string | RegExp, what: string): Promise<void> {
  const deadline = Date.now() + LONG;
  let seen = '';
  while (Date.now() < deadline) {
    seen = await textOf(page).catch(() => '');
    if (typeof expected === 'string' ? seen.includes(expected) : expected.test(seen)) return;
    await page.waitForTimeout(100);
  }
  throw new Error(`${what}: editor shows ${JSON.stringify(seen)}`);
}

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await editableEditor(page).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text, { delay: 15 });
}

async function serviceText(owner: Account, documentId: string): Promise<string> {
  const answer = await api<{ yjs_state_b64: string | null }>('GET', `/api/v1/documents/${documentId}`, owner.idToken);
  const doc = new Y.Doc();
  if (answer.body.yjs_state_b64) Y.applyUpdate(doc, Buffer.from(answer.body.yjs_state_b64, 'base64'));
  return doc.getXmlFragment('content').toString();
}

beforeAll(async () => {
  browser = await launchChromium();
  cloud = await startCloud();
});

afterAll(async () => {
  for (const context of contexts) await context.close().catch(() => {});
  await browser?.close();
  await cloud?.stop();
});

describe('live collaboration against the service', () => {
  it('two accounts edit one document live, carets carry names; a viewer cannot write; a removed member is cut off', async () => {
    const owner = await createAccount('owner');
    const editor = await createAccount('editor');
    const viewer = await createAccount('viewer');
    const documentId = await serviceDocument(owner, 'Live notes');

    const a = await newPage();
    await signIn(a.page, owner.email);
    await a.page.goto(new URL(`/workspace/doc/${documentId}/edit`, cloud.appUrl).toString());
    await editableEditor(a.page).waitFor({ timeout: LONG });
    step('owner in the document');

    // The second account accepts the mailed invitation at /invite/:token and lands in the document.
    const b = await newPage();
    await signIn(b.page, editor.email);
    const link = await invitationLink(owner, documentId, editor, 'editor');
    await b.page.goto(new URL(new URL(link).pathname, cloud.appUrl).toString());
    await b.page.getByText('You now have editor access. Opening the document…').waitFor({ timeout: LONG });
    // The token left the address bar once read.
    expect(new URL(b.page.url()).pathname).not.toContain(new URL(link).pathname.split('/').at(-1));
    await b.page.waitForURL((url) => url.pathname === `/workspace/doc/${documentId}/edit`, { timeout: LONG });
    await editableEditor(b.page).waitFor({ timeout: LONG });
    step('editor in the document');

    await typeAtEnd(a.page, 'Hello from the owner.');
    await waitForText(b.page, 'Hello from the owner.', 'the owner text reaching the editor');
    await typeAtEnd(b.page, ' And from the editor.');
    await waitForText(a.page, 'And from the editor.', 'the editor text reaching the owner');
    step('text both ways');

    // Who is here, and carets named after the accounts (the part of the e-mail before the at sign).
    // Accounts without a display name go by their user name, which is the e-mail address here.
    const ownerName = owner.email;
    const editorName = editor.email;
    await a.page.getByRole('list', { name: 'People in this document' }).getByText(editorName).waitFor({ timeout: LONG });
    await b.page.getByRole('list', { name: 'People in this document' }).getByText(ownerName).waitFor({ timeout: LONG });
    await a.page.locator(`.collaboration-carets__caret [title="${editorName}"]`).waitFor({ timeout: LONG });
    await b.page.locator(`.collaboration-carets__caret [title="${ownerName}"]`).waitFor({ timeout: LONG });
    step('presence and carets');

    // A viewer sees the text, cannot type into it, and nothing of an attempt reaches the others or the service.
    const v = await newPage();
    await signIn(v.page, viewer.email);
    const viewerLink = await invitationLink(owner, documentId, viewer, 'viewer');
    await v.page.goto(new URL(new URL(viewerLink).pathname, cloud.appUrl).toString());
    await v.page.waitForURL((url) => url.pathname === `/workspace/doc/${documentId}/edit`, { timeout: LONG });
    await v.page.getByText('View only — you have viewer access to this document.').waitFor({ timeout: LONG });
    await waitForText(v.page, 'And from the editor.', 'the text reaching the viewer');
    expect(await editorOf(v.page).getAttribute('contenteditable')).toBe('false');
    await editorOf(v.page).click();
    await v.page.keyboard.type('VIEWER-WROTE-THIS');
    // The viewer's socket is read-only at the service: even a write forced into its document stays local.
    const forced = await v.page.evaluate(() => {
      const el = document.querySelector('.ProseMirror') as (HTMLElement & { editor?: { commands: { insertContent(t: string): boolean } } }) | null;
      return el?.editor?.commands.insertContent('VIEWER-FORCED') ?? false;
    });
    expect(forced).toBe(true);
    await waitForText(v.page, 'VIEWER-FORCED', 'the forced write in the viewer copy');
    await typeAtEnd(a.page, ' Owner again.');
    await waitForText(b.page, 'Owner again.', 'a later owner edit reaching the editor');
    expect(await textOf(a.page)).not.toContain('VIEWER');
    expect(await textOf(b.page)).not.toContain('VIEWER');
    await expect.poll(() => serviceText(owner, documentId), { timeout: LONG }).toContain('Owner again.');
    expect(await serviceText(owner, documentId)).not.toContain('VIEWER');
    step('viewer kept out');

    // The owner removes the editor: the editor's connection is refused from then on.
    const members = await api<{ members: { user_id: string; email: string }[] }>('GET', `/api/v1/documents/${documentId}/members`, owner.idToken);
    const editorId = members.body.members.find((m) => m.email === editor.email)!.user_id;
    expect((await api('DELETE', `/api/v1/documents/${documentId}/members/${editorId}`, owner.idToken)).status).toBe(204);
    await b.page.getByText('You no longer have access to this document.').waitFor({ timeout: LONG }).catch((e) => {
      console.log(consoleLines.filter((l) => /Collab|WebSocket|Auth|share/i.test(l)).slice(-30).join('\n'));
      console.log(cloud.log().split('\n').filter((l) => /collab/i.test(l)).slice(-20).join('\n'));
      throw e;
    });
    await editableEditor(a.page).waitFor({ timeout: LONG });
    await typeAtEnd(a.page, ' After the removal.');
    await expect.poll(() => serviceText(owner, documentId), { timeout: LONG }).toContain('After the removal.');
    await b.page.waitForTimeout(1500);
    expect(await textOf(b.page)).not.toContain('After the removal.');
    expect([...a.errors, ...b.errors, ...v.errors]).toEqual([]);
  }, 300_000);

  it('a share link opened signed out is read-only and ends cleanly when the owner revokes it', async () => {
    const owner = await createAccount('linkowner');
    const documentId = await serviceDocument(owner, 'Shared plan');
    const a = await newPage();
    await signIn(a.page, owner.email);
    await a.page.goto(new URL(`/workspace/doc/${documentId}/edit`, cloud.appUrl).toString());
    await typeAtEnd(a.page, 'Visible to link holders.');
    await expect.poll(() => serviceText(owner, documentId), { timeout: LONG }).toContain('Visible to link holders.');

    // An edit link: without an account it still reads only.
    const created = await api<{ token: string; link_id: string }>('POST', `/api/v1/documents/${documentId}/share-links`, owner.idToken, { mode: 'edit', expires_at: null, max_uses: null });
    expect(created.status).toBe(201);
    const visitor = await newPage();
    await visitor.page.goto(new URL(`/share?token=${encodeURIComponent(created.body.token)}`, cloud.appUrl).toString());
    await visitor.page.waitForURL((url) => url.pathname === `/workspace/doc/${documentId}/edit`, { timeout: LONG });
    await visitor.page.getByText('Read-only — sign in to edit this shared document.').waitFor({ timeout: LONG });
    await waitForText(visitor.page, 'Visible to link holders.', 'the shared text');
    expect(await editorOf(visitor.page).getAttribute('contenteditable')).toBe('false');
    // Live: a later owner edit reaches the visitor.
    await typeAtEnd(a.page, ' Live too.');
    await waitForText(visitor.page, 'Live too.', 'a live edit reaching the visitor');
    const databases = () => visitor.page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name ?? ''));
    expect(await databases()).toContain(`kavrinel-${documentId}`);

    const revokedAt = Date.now();
    expect((await api('DELETE', `/api/v1/documents/${documentId}/share-links/${created.body.link_id}`, owner.idToken)).status).toBe(204);
    await visitor.page.getByText('This share link has been revoked.').waitFor({ timeout: LONG }).catch(async (e) => {
      console.log('URL', visitor.page.url(), 'BODY', (await visitor.page.locator('body').innerText()).slice(0, 500), 'ERRORS', visitor.errors);
      console.log(consoleLines.filter((l) => /Collab|WebSocket|Auth|share/i.test(l)).slice(-30).join('\n'));
      console.log(cloud.log().split('\n').filter((l) => /collab/i.test(l)).slice(-20).join('\n'));
      throw e;
    });
    console.log(`[collab e2e] revoked link ended the visit after ${Date.now() - revokedAt} ms`);
    const keys = await visitor.page.evaluate((names) => names.filter((k) => sessionStorage.getItem(k) !== null), SESSION_KEYS);
    expect(keys).toEqual([]);
    await expect.poll(databases, { timeout: LONG }).not.toContain(`kavrinel-${documentId}`);
  }, 300_000);
});
