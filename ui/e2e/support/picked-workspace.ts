import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktopSession, type DesktopSession } from './desktop';

// Runs a host command from the page; answers { ok, value } or { ok: false, error }.
export const INVOKE = `
  const [cmd, args, done] = arguments;
  window.__QUORVEL_IPC__.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: String(error) }),
  );`;

export type Answer = { ok: boolean; value?: unknown; error?: string };

// startSessionWithPickedFolder starts the desktop window in a private home `dir`
// whose native folder dialog answers `workspace`: a test-only stand-in
// (../desktop/fixtures/fake_folder_picker.c) is compiled and preloaded into the
// host, so the executable itself carries no way around the dialog.
export function startSessionWithPickedFolder(dir: string, workspace: string): Promise<DesktopSession> {
  const shim = path.join(dir, 'fake_folder_picker.so');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'], { encoding: 'utf8' }).trim().split(/\s+/);
  const source = fileURLToPath(new URL('../desktop/fixtures/fake_folder_picker.c', import.meta.url));
  execFileSync('cc', ['-shared', '-fPIC', '-o', shim, source, ...flags]);
  return startDesktopSession({
    env: {
      HOME: dir,
      XDG_DATA_HOME: path.join(dir, 'data'),
      XDG_CACHE_HOME: path.join(dir, 'cache'),
      XDG_CONFIG_HOME: path.join(dir, 'config'),
      LD_PRELOAD: shim,
      QUORVEL_E2E_PICKED_FOLDER: workspace,
    },
  });
}
