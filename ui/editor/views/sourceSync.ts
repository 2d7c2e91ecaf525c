import type { Editor } from '@tiptap/core';
import { applySourceChange, parseSource, sourceOfEditor, type ParsedSource } from './sourceApply';

export const SOURCE_APPLY_DELAY_MS = 300;

export interface SourceSyncOptions {
  editor: Editor;
  /** Raised while the source is written into the editor, so the page does not echo it back. */
  setProgrammatic: (on: boolean) => void;
  delayMs?: number;
  /** Told after each application how many pieces had to be kept as plain text. */
  onApplied?: (parsed: ParsedSource) => void;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

/**
 * Keeps the Markdown source and the editor in step: typing in the source reaches
 * the editor one pause after the last keystroke, and a pending change is applied
 * (never dropped) whenever the page leaves the source.
 */
export class SourceSync {
  /** The text the source view shows. */
  source = '';
  private baseline: { source: string; parsed: ParsedSource | null } = { source: '', parsed: null };
  private timer: unknown = null;
  private readonly options: Required<Pick<SourceSyncOptions, 'delayMs' | 'setTimer' | 'clearTimer'>> & SourceSyncOptions;

  constructor(options: SourceSyncOptions) {
    this.options = {
      delayMs: SOURCE_APPLY_DELAY_MS,
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
      ...options,
    };
  }

  /** True while the source holds a change the editor has not received. */
  get pending(): boolean {
    return this.source !== this.baseline.source;
  }

  /** A keystroke in the source: (re)starts the one pending timer. */
  input(text: string): void {
    this.source = text;
    this.stopTimer();
    this.timer = this.options.setTimer(() => {
      this.timer = null;
      this.flush();
    }, this.options.delayMs);
  }

  /** Applies a pending change now; returns whether the editor was changed. */
  flush(): boolean {
    this.stopTimer();
    const { editor } = this.options;
    if (!this.pending || editor.isDestroyed) return false;
    const previous = this.baseline.parsed ?? parseSource(this.baseline.source, editor.schema);
    this.options.setProgrammatic(true);
    let parsed: ParsedSource;
    try {
      parsed = applySourceChange(editor, previous, this.source);
    } finally {
      this.options.setProgrammatic(false);
    }
    this.baseline = { source: this.source, parsed };
    this.options.onApplied?.(parsed);
    return true;
  }

  /** Sets the source from the editor's document (after a pending change has been applied). */
  regenerate(): string {
    if (this.options.editor.isDestroyed) return this.source;
    this.source = sourceOfEditor(this.options.editor);
    this.baseline = { source: this.source, parsed: null };
    return this.source;
  }

  dispose(): void {
    this.flush();
  }

  private stopTimer(): void {
    if (this.timer !== null) this.options.clearTimer(this.timer);
    this.timer = null;
  }
}
