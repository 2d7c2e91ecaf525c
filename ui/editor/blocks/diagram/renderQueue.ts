import { sanitizeDiagramSvg } from '../../../markdown/sanitize';
import { loadDiagramEngine } from './renderer';
import { secureDiagramSource, teachLabelPurifier } from './secureDiagramSource';

// The renderer measures text in scratch elements it adds to the page and keeps
// global state while it draws, so two renders at once corrupt each other:
// every render waits for the one before it.
let tail: Promise<unknown> = Promise.resolve();

/** removeRenderLeftovers takes out what a failed render left in the page. */
export function removeRenderLeftovers(id: string): void {
  const drawn = document.getElementById(id);
  (drawn?.closest('.mermaid') ?? drawn)?.remove();
  document.getElementById(`d${id}`)?.remove();
}

/**
 * renderDiagram draws `text` (already cleaned) as SVG under the render id
 * `id`, after every render requested before it. `pictures` are the Markdown
 * image addresses of the document the diagram belongs to: image shapes may
 * show those and no others. What could load from outside is taken out of the
 * text before drawing, and the SVG is purified before it is returned. A
 * failure removes the render's leftovers and rejects with the renderer's error.
 */
export function renderDiagram(id: string, text: string, pictures: ReadonlySet<string> = new Set()): Promise<string> {
  const run = tail.then(async () => {
    try {
      const engine = await loadDiagramEngine();
      teachLabelPurifier();
      const { svg } = await engine.render(id, secureDiagramSource(text, pictures));
      return sanitizeDiagramSvg(svg);
    } catch (error) {
      removeRenderLeftovers(id);
      throw error;
    }
  });
  tail = run.catch(() => undefined);
  return run;
}

/** newRenderId gives "<prefix>-<epoch ms>-<random below 1000000>". */
export function newRenderId(prefix: string): string {
  return `${prefix}-${Date.now()}-${Math.floor(Math.random() * 1000000)}`;
}

const MODULE_LOAD_FAILURE = /failed to fetch dynamically imported module|error loading dynamically imported module|importing a module script failed/i;

/** isModuleLoadFailure tells a renderer that could not be loaded (stale chunks after an update) from a diagram that is wrong. */
export function isModuleLoadFailure(error: unknown): boolean {
  return MODULE_LOAD_FAILURE.test(errorMessage(error));
}

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof (error as { message?: unknown }).message === 'string') return (error as { message: string }).message;
  return '';
}
