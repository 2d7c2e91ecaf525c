// Desktop end-to-end harness: the real host executable driven through WebKitGTK's
// WebDriver (WebKitWebDriver, Debian package webkit2gtk-driver). Needs a display:
// the suites run under `xvfb-run`.
//
//   const session = await startDesktopSession({ args: ['/tmp/notes.md'], env: { XDG_DATA_HOME: dir } });
//   try {
//     expect(await session.title()).toBe('Quorvel - AI-Powered Markdown & Mindmaps');
//     const version = await session.executeAsync<string>(
//       'const done = arguments[arguments.length - 1]; window.__QUORVEL_IPC__.invoke("core:app|version").then(done);',
//     );
//   } finally {
//     await session.quit();
//   }
//
// - `args` go to the executable after `--automation`; `env` is added to this
//   process's environment for the driver and the executable it starts.
// - Every WebDriver call has its own timeout (`callTimeoutMs`, default 20 s): a
//   session that cannot start fails instead of hanging.
// - `execute` runs a function body synchronously in the page and answers its
//   return value; `executeAsync` passes a callback as the last argument and
//   answers what it is called with.
// - `output()` is what the driver and the executable wrote so far (set
//   `QUORVEL_LOG: 'info'` in `env` to include the host's log lines).
// - `quit()` ends the session (the window closes), then stops the driver; it never
//   throws and can be called twice.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { QUORVEL_BIN } from './serve';

export const WEBDRIVER_BIN = process.env.QUORVEL_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

export interface DesktopSessionOptions {
  args?: string[];
  env?: Record<string, string>;
  callTimeoutMs?: number;
  startTimeoutMs?: number;
}

export interface DesktopSession {
  readonly id: string;
  execute<T>(script: string, args?: unknown[]): Promise<T>;
  executeAsync<T>(script: string, args?: unknown[]): Promise<T>;
  title(): Promise<string>;
  url(): Promise<string>;
  navigate(url: string): Promise<void>;
  /** Any other command of the session, e.g. command('POST', '/actions', {...}) for real key input. */
  command<T>(method: string, path: string, body?: unknown): Promise<T>;
  output(): string;
  quit(): Promise<void>;
}

export class WebDriverError extends Error {
  constructor(
    message: string,
    readonly status?: number,
  ) {
    super(message);
    this.name = 'WebDriverError';
  }
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function call<T>(base: string, method: string, path: string, body: unknown, timeoutMs: number): Promise<T> {
  let response: Response;
  try {
    response = await fetch(base + path, {
      method,
      headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (error) {
    throw new WebDriverError(`${method} ${path} failed within ${timeoutMs} ms: ${String(error)}`);
  }
  const text = await response.text();
  let parsed: { value?: unknown } = {};
  try {
    parsed = JSON.parse(text) as { value?: unknown };
  } catch {
    throw new WebDriverError(`${method} ${path}: not JSON (${response.status}): ${text.slice(0, 200)}`, response.status);
  }
  if (!response.ok) {
    const value = parsed.value as { error?: string; message?: string } | undefined;
    throw new WebDriverError(`${method} ${path}: ${value?.error ?? response.status}: ${value?.message ?? text}`, response.status);
  }
  return parsed.value as T;
}

function stopProcess(child: ChildProcess): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const force = setTimeout(() => child.kill('SIGKILL'), 3000);
    child.once('exit', () => {
      clearTimeout(force);
      done();
    });
    child.kill('SIGTERM');
  });
}

export async function startDesktopSession(options: DesktopSessionOptions = {}): Promise<DesktopSession> {
  if (!existsSync(QUORVEL_BIN)) throw new Error(`host executable not built: ${QUORVEL_BIN} (run tools/build.sh)`);
  if (!existsSync(WEBDRIVER_BIN)) throw new Error(`${WEBDRIVER_BIN} missing (Debian package webkit2gtk-driver)`);
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    throw new Error('no display: run the desktop suites under xvfb-run');
  }
  const callTimeoutMs = options.callTimeoutMs ?? 20000;
  const startTimeoutMs = options.startTimeoutMs ?? 45000;
  let output = '';
  let driver: ChildProcess | undefined;
  let base = '';
  const fail = async (error: unknown): Promise<never> => {
    if (driver) await stopProcess(driver);
    throw new Error(`${error instanceof Error ? error.message : String(error)}\n--- driver and host output ---\n${output}`);
  };

  // The port is free when probed but another process may take it before the
  // driver binds it: a driver that exits before it answers is started again on
  // a new port.
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    base = `http://127.0.0.1:${port}`;
    const started = spawn(WEBDRIVER_BIN, [`--port=${port}`, '--host=127.0.0.1'], {
      env: { ...process.env, ...options.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    driver = started;
    started.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    started.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));

    // The driver answers /status once it listens.
    const readyBy = Date.now() + 30000;
    let ready = false;
    for (;;) {
      try {
        await call(base, 'GET', '/status', undefined, 5000);
        ready = true;
        break;
      } catch (error) {
        if (started.exitCode !== null && attempt < 3) break;
        if (started.exitCode !== null || Date.now() > readyBy) return fail(error);
        await sleep(100);
      }
    }
    if (ready) break;
  }

  let id: string;
  try {
    const created = await call<{ sessionId: string }>(
      base,
      'POST',
      '/session',
      {
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': { binary: QUORVEL_BIN, args: ['--automation', ...(options.args ?? [])] },
          },
        },
      },
      startTimeoutMs,
    );
    id = created.sessionId;
  } catch (error) {
    return fail(error);
  }

  let ended = false;
  const session = `/session/${id}`;
  return {
    id,
    execute: <T>(script: string, args: unknown[] = []) =>
      call<T>(base, 'POST', `${session}/execute/sync`, { script, args }, callTimeoutMs),
    executeAsync: <T>(script: string, args: unknown[] = []) =>
      call<T>(base, 'POST', `${session}/execute/async`, { script, args }, callTimeoutMs),
    title: () => call<string>(base, 'GET', `${session}/title`, undefined, callTimeoutMs),
    url: () => call<string>(base, 'GET', `${session}/url`, undefined, callTimeoutMs),
    navigate: async (url: string) => {
      await call(base, 'POST', `${session}/url`, { url }, callTimeoutMs);
    },
    command: <T>(method: string, path: string, body?: unknown) => call<T>(base, method, `${session}${path}`, body, callTimeoutMs),
    output: () => output,
    quit: async () => {
      if (ended) return;
      ended = true;
      try {
        await call(base, 'DELETE', session, undefined, 10000);
      } catch {
        // The driver is stopped below either way.
      }
      if (driver) await stopProcess(driver);
    },
  };
}

/** waitFor polls `probe` until it answers a value that is not undefined, or fails after `timeoutMs`. */
export async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, timeoutMs = 30000): Promise<T> {
  const until = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`);
    await sleep(100);
  }
}
