import { editorJsonToMarkdown } from '../../markdown/editorJsonToMarkdown';
import { yjsToEditorJson } from '../../markdown/yjs';
import type { YjsDocumentManager } from './yjsDocumentManager';

/** How long an idle callback may wait for the page to go quiet before it runs anyway. */
export const IDLE_TIMEOUT_MS = 2000;

/** Runs work when the page is idle; `cancel` takes what `request` returned. */
export interface IdleScheduler {
  request(run: () => void): unknown;
  cancel(handle: unknown): void;
}

/** The browser's idle callbacks, or a zero-delay timer where the engine has none. */
export function browserIdleScheduler(): IdleScheduler {
  if (typeof requestIdleCallback === 'function' && typeof cancelIdleCallback === 'function') {
    return {
      request: (run) => requestIdleCallback(() => run(), { timeout: IDLE_TIMEOUT_MS }),
      cancel: (handle) => cancelIdleCallback(handle as number),
    };
  }
  return {
    request: (run) => setTimeout(run, 0),
    cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}

/** Where the Markdown of an edited document goes. */
export interface ContentSink {
  /** The library id that holds the document (keyed by its bare id), or null to leave it alone. */
  target(bareId: string): string | null;
  save(id: string, markdown: string): void;
}

/**
 * Keeps the library's Markdown of each document in step with its collaborative
 * state. A keystroke only cancels pending work: the Markdown is computed once
 * per pause in local editing (when the dirty mark fires), in an idle callback,
 * because on a large document the conversion takes far longer than a frame.
 * Remote, pulled and hydrated changes never reach it (they do not mark dirty).
 */
export class ContentAutoSave {
  // One slot per document with a save waiting for idle time.
  private readonly pending = new Map<string, { handle: unknown }>();
  private readonly unsubscribe: () => void;

  constructor(
    private readonly manager: YjsDocumentManager,
    private readonly sink: ContentSink,
    private readonly idle: IdleScheduler = browserIdleScheduler(),
  ) {
    this.unsubscribe = manager.watchLocalEdits({
      edited: (id) => this.cancel(id),
      paused: (id) => this.schedule(id),
    });
  }

  private cancel(id: string): void {
    const slot = this.pending.get(id);
    if (!slot) return;
    this.pending.delete(id);
    this.idle.cancel(slot.handle);
  }

  private schedule(id: string): void {
    this.cancel(id);
    const slot: { handle: unknown } = { handle: undefined };
    this.pending.set(id, slot);
    slot.handle = this.idle.request(() => {
      // A run that was cancelled or replaced (schedulers may still call it) does nothing.
      if (this.pending.get(id) !== slot) return;
      this.pending.delete(id);
      this.save(id);
    });
  }

  private save(id: string): void {
    const entry = this.manager.getDocumentInstance(id);
    if (!entry || entry.ydoc.isDestroyed) return;
    const target = this.sink.target(id);
    if (!target) return;
    let markdown: string;
    try {
      markdown = editorJsonToMarkdown(yjsToEditorJson(entry.ydoc));
    } catch (error) {
      // The stored Markdown stays as it was rather than taking a broken conversion.
      console.warn('⚠️ [ContentAutoSave] Markdown conversion failed for', id, error);
      return;
    }
    this.sink.save(target, markdown);
  }

  dispose(): void {
    this.unsubscribe();
    for (const id of [...this.pending.keys()]) this.cancel(id);
  }
}
