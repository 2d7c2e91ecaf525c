/**
 * Where Word and spreadsheet files are parsed. In the page, each file gets its
 * own module worker (from its own file: the window's policy allows scripts of
 * its origin, not `blob:`), at most two at a time; a worker is ended once it
 * has answered or after 20 seconds, so a hostile file can neither hang nor
 * slow the page.
 */
import type { ConvertAnswer, ConvertRequest } from './jobs';

export type ConvertRunner = (request: ConvertRequest) => Promise<ConvertAnswer>;

export const CONVERT_TIMEOUT_MS = 20_000;
export const CONVERT_CONCURRENCY = 2;
export const TIMEOUT_MESSAGE = 'The converter did not finish in time';

export interface WorkerLike {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

/** Limits how many tasks run at once; the rest wait in call order. */
export function createLimiter(size: number) {
  let running = 0;
  const waiting: (() => void)[] = [];
  return async function run<T>(task: () => Promise<T>): Promise<T> {
    if (running >= size) await new Promise<void>((resolve) => waiting.push(resolve));
    running++;
    try {
      return await task();
    } finally {
      running--;
      waiting.shift()?.();
    }
  };
}

export function createWorkerRunner(
  spawn: () => WorkerLike = () => new Worker(new URL('./convert.worker.ts', import.meta.url), { type: 'module' }),
  timeoutMs = CONVERT_TIMEOUT_MS,
  concurrency = CONVERT_CONCURRENCY,
): ConvertRunner {
  const limit = createLimiter(concurrency);
  return (request) =>
    limit(
      () =>
        new Promise<ConvertAnswer>((resolve) => {
          let worker: WorkerLike;
          try {
            worker = spawn();
          } catch (error) {
            resolve({ ok: false, error: error instanceof Error ? error.message : 'The converter could not start' });
            return;
          }
          const finish = (answer: ConvertAnswer) => {
            clearTimeout(timer);
            worker.onmessage = null;
            worker.onerror = null;
            worker.terminate();
            resolve(answer);
          };
          const timer = setTimeout(() => finish({ ok: false, error: TIMEOUT_MESSAGE }), timeoutMs);
          worker.onmessage = (event) => finish(event.data as ConvertAnswer);
          worker.onerror = (event) => {
            event.preventDefault?.();
            finish({ ok: false, error: event.message || 'The converter stopped' });
          };
          worker.postMessage(request, [request.bytes]);
        }),
    );
}

/** Parses in this thread (tests and benchmarks; the page uses workers). */
export const inProcessRunner: ConvertRunner = async (request) => (await import('./jobs')).runConvertJob(request);

let shared: ConvertRunner | null = null;

/** The page's runner: workers where the platform has them. */
export function defaultRunner(): ConvertRunner {
  shared ??= typeof Worker === 'function' ? createWorkerRunner() : inProcessRunner;
  return shared;
}
