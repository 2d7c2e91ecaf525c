import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const REPO_ROOT = path.resolve(here, '../../..');
export const QUORVEL_BIN = process.env.QUORVEL_BIN ?? path.join(REPO_ROOT, 'host/build/quorvel');

export interface ServedInterface {
  url: string; // e.g. http://127.0.0.1:41234/
  process: ChildProcess;
  stop(): Promise<void>;
}

// The host prints this line once its listener is bound.
const READY = /Quorvel is serving the interface at (http:\/\/127\.0\.0\.1:\d+\/)/;

// startServedInterface runs `quorvel --serve --port 0` (the embedded interface over
// loopback HTTP) and resolves with its address.
export function startServedInterface(extraArgs: string[] = []): Promise<ServedInterface> {
  if (!existsSync(QUORVEL_BIN)) {
    return Promise.reject(new Error(`host executable not built: ${QUORVEL_BIN} (run tools/build.sh)`));
  }
  const child = spawn(QUORVEL_BIN, ['--serve', '--port', '0', ...extraArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let output = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`quorvel --serve did not report its address within 60 s:\n${output}`));
    }, 60000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = READY.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve({
          url: match[1],
          process: child,
          stop: () =>
            new Promise<void>((done) => {
              if (child.exitCode !== null) return done();
              child.once('exit', () => done());
              child.kill('SIGTERM');
            }),
        });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`quorvel --serve exited with ${code}:\n${output}`));
    });
  });
}
