// The hostile corpus once in the desktop window: a file named on the command line
// holding the nasty subset (every CSS url() form, diagram styles, directives,
// image shapes and labels, loading attributes, the app's own scheme, a
// 10,000-column table) is previewed, its links clicked, imported and opened in
// the editor. Two loopback listeners stand in for outside hosts and count every
// connection the window opens to them: the document's one Markdown image points
// at the first (it must be fetched: the count works in this window), every other
// address at the second (it must stay untouched).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktopSession, waitFor } from '../support/desktop';
import { hostileCorpus } from '../support/hostileCorpus';

interface Listener {
  server: Server;
  origin: string;
  connections: number;
}

function listen(): Promise<Listener> {
  return new Promise((resolve) => {
    const listener = { connections: 0 } as Listener;
    listener.server = createServer((socket) => {
      listener.connections++;
      socket.destroy();
    });
    listener.server.listen(0, '127.0.0.1', () => {
      const address = listener.server.address();
      listener.origin = `https://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
      resolve(listener);
    });
  });
}

describe('hostile documents in the desktop window', () => {
  let home: string;
  let picture: Listener;
  let hostile: Listener;

  beforeAll(async () => {
    home = mkdtempSync(path.join(tmpdir(), 'quorvel-hostile-desktop-'));
    picture = await listen();
    hostile = await listen();
  });

  afterAll(() => {
    picture?.server.close();
    hostile?.server.close();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('reach no outside host but the Markdown image, and import still works after link clicks', async () => {
    const corpus = hostileCorpus(hostile.origin).filter((c) => !c.images && c.name !== '10,000 nesting levels' && c.name !== 'a 1 MB single line' && c.name !== '10,000 reference definitions');
    const markdown = [
      '# Hostile desktop document',
      `![web picture](${picture.origin}/markdown-image.png)`,
      '[app](kavrinel:javascript:alert%281%29) and [note](#fn-x)',
      ...corpus.map((c) => c.markdown),
      'Last line of the file.',
    ].join('\n\n');
    const file = path.join(home, 'hostile.md');
    writeFileSync(file, markdown);
    const env = {
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
    };
    const session = await startDesktopSession({ args: [file], env });
    try {
      await waitFor('the preview page', async () => ((await session.url()).endsWith('/preview') ? true : undefined), 60000);
      await waitFor('the rendered file', async () => ((await session.execute<string>('return document.body.innerText;')).includes('Last line of the file.') ? true : undefined), 60000);
      // Real clicks on the app-scheme link and an in-page link.
      for (const name of ['app', 'note']) {
        const found = await session.command<Record<string, string>>('POST', '/element', { using: 'xpath', value: `//*[@data-testid="preview-content"]//a[normalize-space(.)="${name}"]` });
        await session.command('POST', `/element/${Object.values(found)[0]}/click`, {});
      }
      expect(new URL(await session.url()).pathname).toBe('/preview');

      const importButton = `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Import to Workspace'))`;
      await waitFor('the library to be ready', async () => ((await session.execute<boolean>(`return !!${importButton} && !${importButton}.disabled;`)) ? true : undefined), 60000);
      await session.execute(`${importButton}.click();`);
      await waitFor('the editor route', async () => (/^\/workspace\/doc\/doc_[^/]+\/edit$/.test(new URL(await session.url()).pathname) ? true : undefined), 90000);
      await waitFor('the document in the editor', async () => ((await session.execute<string>('return document.querySelector(".ProseMirror")?.innerText ?? "";')).includes('Last line of the file.') ? true : undefined), 120000);
      await waitFor('diagrams to settle', async () => ((await session.execute<boolean>('return !document.querySelector(".ProseMirror")?.textContent?.includes("Loading diagram...");')) ? true : undefined), 120000);
      await waitFor('the Markdown image to be fetched', async () => (picture.connections > 0 ? true : undefined), 60000);
      // Give any late request a moment to arrive, with the page still answering.
      await new Promise((done) => setTimeout(done, 2000));
      expect(await session.execute<string>('return document.title;')).toBeTruthy();
      expect(hostile.connections).toBe(0);
    } finally {
      await session.quit();
    }
  });
});
