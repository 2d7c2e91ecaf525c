// The desktop host window driven through WebKitWebDriver: the embedded page, the
// IPC bridge, the command-line hand-over, the navigation lock, downloads and
// storage that outlives the process.
import { execFileSync } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktopSession, waitFor, type DesktopSession } from '../support/desktop';

const TITLE = 'Quorvel - AI-Powered Markdown & Mindmaps';

// Scripts run as function bodies; `done` is the callback of executeAsync.
const INVOKE = `
  const [cmd, args, done] = arguments;
  window.__QUORVEL_IPC__.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: String(error) }),
  );`;

type Answer = { ok: boolean; value?: unknown; error?: string };

function freshHome(): { dir: string; env: Record<string, string> } {
  const dir = mkdtempSync(path.join(tmpdir(), 'quorvel-desktop-'));
  return {
    dir,
    env: {
      HOME: dir,
      XDG_DATA_HOME: path.join(dir, 'data'),
      XDG_CACHE_HOME: path.join(dir, 'cache'),
      XDG_CONFIG_HOME: path.join(dir, 'config'),
      QUORVEL_LOG: 'info',
    },
  };
}

describe('the host window with the embedded interface', () => {
  let session: DesktopSession;
  let home: ReturnType<typeof freshHome>;

  beforeAll(async () => {
    home = freshHome();
    session = await startDesktopSession({ env: home.env });
  });

  afterAll(async () => {
    await session?.quit();
    rmSync(home.dir, { recursive: true, force: true });
  });

  it('shows the title and the entry page of the app origin', async () => {
    expect(await session.title()).toBe(TITLE);
    expect(await session.url()).toMatch(/^app:\/\/localhost\//);
    // The native window carries the same title at 1400 x 900.
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    expect(tree).toMatch(/"Quorvel - AI-Powered Markdown & Mindmaps": \([^)]*\)\s+1400x900\+/);
  });

  it('serves the page from the embedded files with type and policy headers', async () => {
    const page = await session.executeAsync<{
      scripts: string[];
      index: { status: number; type: string | null; csp: string | null };
      missing: number;
    }>(`
      const done = arguments[arguments.length - 1];
      const scripts = [...document.querySelectorAll('script[src]')].map((s) => s.src);
      Promise.all([fetch('/index.html'), fetch('/assets/no-such-file.js')]).then(([index, missing]) =>
        done({
          scripts,
          index: { status: index.status, type: index.headers.get('content-type'), csp: index.headers.get('content-security-policy') },
          missing: missing.status,
        }),
      );`);
    expect(page.scripts.length).toBeGreaterThan(0);
    for (const src of page.scripts) expect(src).toMatch(/^app:\/\/localhost\/assets\/.+\.js$/);
    expect(page.index).toEqual({
      status: 200,
      type: 'text/html; charset=utf-8',
      csp: expect.stringContaining("script-src 'self'; style-src 'self' 'unsafe-inline'"),
    });
    expect(page.missing).toBe(404);
    // The page's scripts run under the policy: the interface renders.
    await waitFor('the interface to render', async () =>
      (await session.execute<number>('return document.getElementById("root").childElementCount;')) > 0 ? true : undefined,
    );
  });

  it('installs the bridge object but not the global API object', async () => {
    const seen = await session.execute<{ bridge: string; api: string }>(
      'return { bridge: typeof window.__QUORVEL_IPC__, api: typeof window.__QUORVEL__ };',
    );
    expect(seen).toEqual({ bridge: 'object', api: 'undefined' });
  });

  it('answers invoke with values and with error texts', async () => {
    expect(await session.executeAsync<Answer>(INVOKE, ['core:app|version', {}])).toEqual({ ok: true, value: '1.0.6' });
    const watchers = await session.executeAsync<Answer>(INVOKE, ['list_active_watchers', {}]);
    expect(watchers.ok).toBe(true);
    expect(watchers.value).toEqual([]);
    expect(await session.executeAsync<Answer>(INVOKE, ['no_such_command', {}])).toEqual({
      ok: false,
      error: 'Command no_such_command not found',
    });
    expect(await session.executeAsync<Answer>(INVOKE, ['file_exists', { path: 42 }])).toEqual({
      ok: false,
      error: 'invalid args `path` for command `file_exists`: expected a string, got number',
    });
  });

  it('survives malformed messages posted to the channel', async () => {
    await session.execute(`
      const channel = window.webkit.messageHandlers.quorvel;
      channel.postMessage('{not json');
      channel.postMessage(JSON.stringify({ id: 1, cmd: 'file_exists', args: {} }));
      channel.postMessage(42);`);
    expect(await session.executeAsync<Answer>(INVOKE, ['core:app|name', {}])).toEqual({ ok: true, value: 'Quorvel' });
    expect(session.output()).toContain('Dropped an IPC message without the bridge token');
  });

  it('keeps the window on the app origin and sends web links outside', async () => {
    const before = await session.url();
    await session.execute(`window.location.href = 'https://example.com/elsewhere';`);
    await waitFor('the refusal', async () =>
      session.output().includes('Refused navigation to https://example.com/elsewhere') ? true : undefined,
    );
    expect(await session.url()).toBe(before);

    await session.execute(`
      const link = document.createElement('a');
      link.href = 'https://example.com/from-a-link';
      document.body.append(link);
      link.click();
      link.remove();`);
    await waitFor('the hand-over to the system browser', async () =>
      session.output().includes('Opening in the system browser: https://example.com/from-a-link') ? true : undefined,
    );
    expect(await session.url()).toBe(before);
  });

  it('saves a download offered by the page to the Downloads folder', async () => {
    await session.execute(`
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(['# Exported\\n'], { type: 'text/markdown' }));
      link.download = 'exported.md';
      document.body.append(link);
      link.click();
      link.remove();`);
    const saved = path.join(home.dir, 'Downloads', 'exported.md');
    await waitFor('the downloaded file', async () => (existsSync(saved) ? true : undefined));
    await waitFor('its content', async () => (readFileSync(saved, 'utf8') === '# Exported\n' ? true : undefined));
  });
});

describe('the command-line hand-over', () => {
  let server: Server;
  let pageUrl: string;
  let home: ReturnType<typeof freshHome>;

  beforeAll(async () => {
    home = freshHome();
    // A page that never subscribes by itself, loaded through the development mode,
    // so the test decides when the first listener appears.
    server = createServer((_request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end('<!doctype html><title>late listener</title><p>waiting</p>');
    });
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    const address = server.address();
    pageUrl = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/`;
  });

  afterAll(async () => {
    await new Promise((done) => server.close(done));
    rmSync(home.dir, { recursive: true, force: true });
  });

  it('delivers open-file to a page that subscribes after the emission', async () => {
    const file = path.join(home.dir, 'Meeting notes.md');
    writeFileSync(file, '# Agenda\n\n- café\n');
    const session = await startDesktopSession({ args: [`--dev=${pageUrl}`, file], env: home.env });
    try {
      expect(await session.title()).toBe('late listener');
      await waitFor('the emission', async () =>
        session.output().includes('📨 Emitted open-file event') ? true : undefined,
      );
      const received = await session.executeAsync<unknown>(`
        const done = arguments[arguments.length - 1];
        window.__QUORVEL_IPC__.listen('open-file', (message) => done(message.payload));`);
      expect(received).toEqual({ path: file, name: 'Meeting notes', content: '# Agenda\n\n- café\n' });
    } finally {
      await session.quit();
    }
  });

  it('opens the preview of the embedded interface with the file', async () => {
    const file = path.join(home.dir, 'Road map.md');
    writeFileSync(file, '# Road map\n\nShip the desktop host.\n');
    const session = await startDesktopSession({ args: [file], env: home.env });
    try {
      await waitFor('the preview page', async () => ((await session.url()).endsWith('/preview') ? true : undefined));
      await waitFor('the file in the preview', async () =>
        (await session.execute<string>('return document.body.innerText;')).includes('Ship the desktop host.') ? true : undefined,
      );
      expect(await session.execute<string>('return document.body.innerText;')).toContain('Road map');
    } finally {
      await session.quit();
    }
  });

  it('logs a file that is not UTF-8 and opens the window without an event', async () => {
    const file = path.join(home.dir, 'latin1.txt');
    writeFileSync(file, Buffer.from([0x72, 0xe9, 0x73, 0x75, 0x6d, 0xe9]));
    const session = await startDesktopSession({ args: [`--dev=${pageUrl}`, file], env: home.env });
    try {
      await waitFor('the start-up log', async () =>
        session.output().includes('✅ Application initialized successfully') ? true : undefined,
      );
      expect(session.output()).toContain(`❌ Failed to read file ${file}: stream did not contain valid UTF-8`);
      expect(await session.title()).toBe('late listener');
      const got = await session.executeAsync<string>(`
        const done = arguments[arguments.length - 1];
        window.__QUORVEL_IPC__.listen('open-file', () => done('event')).then(() => setTimeout(() => done('none'), 2500));`);
      expect(got).toBe('none');
      expect(session.output()).not.toContain('Emitted open-file event');
    } finally {
      await session.quit();
    }
  });
});

describe('storage', () => {
  it('keeps local storage across runs in the per-user data folder', async () => {
    const home = freshHome();
    const value = `kept-${Date.now()}`;
    try {
      const first = await startDesktopSession({ env: home.env });
      try {
        await first.execute('localStorage.setItem("quorvel-e2e-probe", arguments[0]);', [value]);
      } finally {
        await first.quit();
      }
      expect(existsSync(path.join(home.env.XDG_DATA_HOME, 'com.quorvel.desktop'))).toBe(true);

      const second = await startDesktopSession({ env: home.env });
      try {
        expect(await second.execute('return localStorage.getItem("quorvel-e2e-probe");')).toBe(value);
      } finally {
        await second.quit();
      }
    } finally {
      rmSync(home.dir, { recursive: true, force: true });
    }
  });
});
