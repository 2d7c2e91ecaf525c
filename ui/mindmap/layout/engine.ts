import type { ElkNode } from './layoutGraph';

/** The one call of the layout engine used here. */
export interface LayoutEngine {
  layout(graph: ElkNode): Promise<ElkNode>;
  dispose(): void;
}

/**
 * The engine in a module worker served from the app's own origin: the
 * window's policy refuses `blob:` workers and string evaluation, and the
 * worker's own message protocol is the engine's.
 */
export async function createWorkerEngine(): Promise<LayoutEngine> {
  const { default: ELK } = await import('elkjs/lib/elk-api.js');
  const elk = new ELK({ workerFactory: () => new Worker(new URL('./elk.worker.ts', import.meta.url), { type: 'module' }) });
  return {
    layout: (graph) => elk.layout(graph as never) as unknown as Promise<ElkNode>,
    dispose: () => elk.terminateWorker(),
  };
}

/** The engine on the calling thread, for tests and benchmarks under Node. */
export async function createInlineEngine(): Promise<LayoutEngine> {
  const { default: ELK } = await import('elkjs/lib/elk.bundled.js');
  const elk = new ELK();
  return { layout: (graph) => elk.layout(graph as never) as unknown as Promise<ElkNode>, dispose: () => undefined };
}
