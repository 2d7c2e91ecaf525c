import type { BrowserContext, Page } from 'playwright-core';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../support/browser';

// Shared steps of the editor suites: a persistent browser profile (storage is the
// page origin's IndexedDB), documents created the way a user creates them, and
// conditions to wait for instead of fixed sleeps.

export const LONG = 90000;

export function launchProfile(profileDir: string): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1400, height: 900 },
  });
}

export interface Watched {
  page: Page;
  errors: string[];
}

export async function openWorkspace(context: BrowserContext, baseUrl: string): Promise<Watched> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  await page.goto(new URL('/workspace', baseUrl).toString());
  await sidebarButton(page, 'New document').waitFor({ timeout: LONG });
  return { page, errors };
}

const sidebarButton = (page: Page, name: string) => page.locator('.sb-root').getByRole('button', { name });

const documentIdOf = (page: Page) => decodeURIComponent(new URL(page.url()).pathname.split('/')[3]);

/** Creates a blank document from the sidebar's "New Document" dialog and waits for its editor. */
export async function createDocument(page: Page, title: string): Promise<string> {
  const before = page.url();
  await sidebarButton(page, 'New document').click();
  const dialog = page.getByRole('dialog', { name: 'New Document' });
  await dialog.getByLabel('Document name (optional)').fill(title);
  await dialog.getByRole('button', { name: 'Create Document', exact: true }).click();
  await page.waitForURL((url) => url.toString() !== before && /\/workspace\/doc\/[^/]+\/edit$/.test(url.pathname), { timeout: LONG });
  await editableEditor(page).waitFor({ timeout: LONG });
  return documentIdOf(page);
}

/**
 * Opens Markdown the way a file handed over by the desktop host arrives: the
 * preview page with the file as its navigation state, then "Import to Workspace",
 * which stores the Markdown as a new document and opens it in the editor.
 */
export async function importMarkdown(page: Page, name: string, markdown: string, onPreview?: (page: Page) => Promise<void>): Promise<string> {
  await page.evaluate(
    ([fileName, content]) => {
      const idx = ((history.state as { idx?: number } | null)?.idx ?? 0) + 1;
      history.pushState({ usr: { path: `/home/user/${fileName}`, name: fileName, content }, key: `import-${idx}`, idx }, '', '/preview');
      window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));
    },
    [name, markdown],
  );
  const importButton = page.getByRole('button', { name: 'Import to Workspace' });
  await importButton.waitFor({ timeout: LONG });
  await page.waitForFunction(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Import to Workspace'));
    return !!button && !button.disabled;
  }, undefined, { timeout: LONG });
  if (onPreview) {
    await page.getByTestId('preview-content').waitFor({ timeout: LONG });
    await onPreview(page);
  }
  await importButton.click();
  await page.waitForURL((url) => /\/workspace\/doc\/[^/]+\/edit$/.test(url.pathname), { timeout: LONG });
  await page.locator('.ProseMirror').waitFor({ timeout: LONG });
  return documentIdOf(page);
}

export const editableEditor = (page: Page) => page.locator('.ProseMirror[contenteditable="true"]');

/** Waits until the collaborative store has committed every update of the document to IndexedDB. */
export async function waitForStored(page: Page, documentId: string): Promise<void> {
  await page.waitForFunction(
    async (id) => {
      const manager = (window as unknown as { yjsDocumentManager?: { getDocumentInstance(id: string): { indexeddbProvider: { whenPersisted(): Promise<void> } } | null } }).yjsDocumentManager;
      const entry = manager?.getDocumentInstance(id);
      if (!entry) return false;
      await entry.indexeddbProvider.whenPersisted();
      return true;
    },
    documentId.replace(/^doc_/, ''),
    { timeout: LONG },
  );
}
