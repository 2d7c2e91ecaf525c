// A Markdown file named on the command line: the desktop window shows its
// preview (rendered, scripts inert), imports it as a document, opens the
// document's route, and the document is still in the library after a restart.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktopSession, waitFor } from '../support/desktop';

const NOTES = [
  '# Quarterly notes',
  '',
  '## Decisions',
  '',
  '| Topic | Owner |',
  '|-------|-------|',
  '| Sync  | Ana   |',
  '',
  '```ts',
  'const answer = 42;',
  '```',
  '',
  '<script>window.__quorvelScriptRan = true;</script>',
  '',
  'Last line of the file.',
  '',
].join('\n');

const text = 'return document.body.innerText;';

describe('opening a file from the command line', () => {
  let home: string;
  let env: Record<string, string>;
  let file: string;

  beforeAll(() => {
    home = mkdtempSync(path.join(tmpdir(), 'quorvel-preview-'));
    env = {
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      QUORVEL_LOG: 'info',
    };
    file = path.join(home, 'notes.md');
    writeFileSync(file, NOTES);
  });

  afterAll(() => rmSync(home, { recursive: true, force: true }));

  it('previews, imports into the library and keeps the document after a restart', async () => {
    let documentPath = '';
    const first = await startDesktopSession({ args: [file], env });
    try {
      await waitFor('the preview page', async () => ((await first.url()).endsWith('/preview') ? true : undefined), 30000);
      await waitFor('the rendered file', async () =>
        (await first.execute<string>(text)).includes('Last line of the file.') ? true : undefined,
      );
      const rendered = await first.execute<{ h1: string; h2: string; cells: string[]; code: string; scripts: number; ran: unknown; name: string }>(`
        const body = document.querySelector('[data-testid="preview-content"]');
        return {
          h1: body.querySelector('h1')?.textContent ?? '',
          h2: body.querySelector('h2')?.textContent ?? '',
          cells: [...body.querySelectorAll('td')].map((td) => td.textContent.trim()),
          code: (body.querySelector('pre code')?.textContent ?? '').trim(),
          scripts: body.querySelectorAll('script').length,
          ran: window.__quorvelScriptRan,
          name: document.querySelector('.preview-name')?.textContent ?? '',
        };`);
      expect(rendered).toEqual({
        h1: 'Quarterly notes',
        h2: 'Decisions',
        cells: ['Sync', 'Ana'],
        code: 'const answer = 42;',
        scripts: 0,
        ran: null,
        name: 'notes',
      });

      const importButton = `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Import to Workspace'))`;
      await waitFor('the library to be ready', async () =>
        (await first.execute<boolean>(`return !${importButton}.disabled;`)) ? true : undefined,
      );
      await first.execute(`${importButton}.click();`);
      documentPath = await waitFor('the editor route', async () => {
        const url = new URL(await first.url());
        return /^\/workspace\/doc\/doc_[^/]+\/edit$/.test(url.pathname) ? url.pathname : undefined;
      }).catch(async (error: Error) => {
        // Say where the window is instead of only that it did not arrive.
        const where = await first.execute<string>('return location.pathname + " | " + (document.querySelector("[data-sonner-toaster]")?.innerText ?? "no toast") + " | " + document.body.innerText.slice(-400);');
        throw new Error(`${error.message}\n${where}`);
      });
      const stored = await first.executeAsync<{ title: string; content: string; type: string } | null>(`
        const done = arguments[arguments.length - 1];
        const id = location.pathname.split('/')[3];
        const open = indexedDB.open('Kavrinel');
        open.onsuccess = () => {
          const request = open.result.transaction('documents').objectStore('documents').get(id);
          request.onsuccess = () => done(request.result ? { title: request.result.title, content: request.result.content, type: request.result.type } : null);
          request.onerror = () => done(null);
        };
        open.onerror = () => done(null);`);
      expect(stored).toEqual({ title: 'notes', content: NOTES, type: 'markdown' });
    } finally {
      await first.quit();
    }

    const second = await startDesktopSession({ env });
    try {
      await waitFor('the workspace home', async () => ((await second.url()).endsWith('/workspace') ? true : undefined), 30000);
      await waitFor('the imported document in the library', async () =>
        (await second.execute<string[]>(`return [...document.querySelectorAll('.doc-title')].map((el) => el.textContent);`)).includes('notes')
          ? true
          : undefined,
      );
      // Opening it from the library leads to the same editor route as after the import.
      await second.execute(`[...document.querySelectorAll('.doc-title')].find((el) => el.textContent === 'notes').click();`);
      await waitFor('the document route', async () => ((await second.url()).endsWith(documentPath) ? true : undefined));
    } finally {
      await second.quit();
    }
  });
});
