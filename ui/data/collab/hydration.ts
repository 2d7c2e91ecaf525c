import * as Y from 'yjs';
import { extractUuid } from '../ids';
import { markdownToHtml as defaultMarkdownToHtml } from '../../markdown/markdownToHtml';
import { snapshotBeforeReload, type ReloadSnapshotOptions } from '../history/reloadSnapshot';
import { base64ToBytes } from './base64';
import { ORIGIN_INITIAL_HYDRATION } from './origins';
import { yjsDocumentManager, type YjsDocumentManager } from './yjsDocumentManager';

/** How long hydration waits for a document's local database before deciding it is empty. */
export const HYDRATION_SYNC_WAIT_MS = 500;

export type MarkdownToHtml = (markdown: string) => string;

export interface YjsHydrationDeps {
  manager?: YjsDocumentManager;
  markdownToHtml?: MarkdownToHtml | null;
}

function waitFor(promise: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    promise.then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      () => {
        clearTimeout(timer);
        resolve();
      },
    );
  });
}

/**
 * Fills a collaborative document that has no content yet, once, from what the
 * library stored: its collaborative state when there is one, otherwise the
 * HTML of its Markdown in the "_init_markdown" hand-over text.
 */
export class YjsHydration {
  private readonly manager: YjsDocumentManager;
  private markdownToHtml: MarkdownToHtml | null;

  constructor(deps: YjsHydrationDeps = {}) {
    this.manager = deps.manager ?? yjsDocumentManager;
    this.markdownToHtml = deps.markdownToHtml === undefined ? defaultMarkdownToHtml : deps.markdownToHtml;
  }

  /** Replaces the Markdown converter (tests, alternative readers). */
  setMarkdownToHtml(convert: MarkdownToHtml): void {
    this.markdownToHtml = convert;
  }

  async hydrateDocument(
    documentId: string,
    markdown: string | null | undefined,
    yjsStateB64: string | null | undefined,
    isAuthenticated = false,
  ): Promise<void> {
    const id = extractUuid(documentId);
    let acquired = false;
    try {
      const entry = this.manager.getDocument(id, { enableWebSocket: false, isAuthenticated });
      acquired = true;
      const fragment = entry.ydoc.getXmlFragment('content');

      if (entry.websocketProvider) {
        if (fragment.length > 0) {
          console.log('✅ [YjsHydration] Skipping - provider active with content:', id);
          return;
        }
        console.log('⚠️ [YjsHydration] Provider active but fragment empty — hydrating from REST:', id);
      }

      if (!entry.isInitialized) await waitFor(entry.indexeddbProvider.whenSynced, HYDRATION_SYNC_WAIT_MS);

      if (!entry.isInitialized) {
        // A slow database is not an empty one: filling now could write the stored
        // Markdown or state over content it is about to load. Callers go on; the
        // fill waits for the database's answer (the editor waits for it too).
        const { ydoc } = entry;
        void entry.indexeddbProvider.whenSynced.then(() => {
          if (ydoc.isDestroyed) return;
          try {
            this.fill(id, ydoc, markdown, yjsStateB64);
          } catch (error) {
            console.error('❌ [YjsHydration] Failed:', id, error);
          }
        });
        return;
      }
      this.fill(id, entry.ydoc, markdown, yjsStateB64);
    } catch (error) {
      console.error('❌ [YjsHydration] Failed:', id, error);
    } finally {
      if (acquired) this.manager.releaseDocument(id);
    }
  }

  // Fills an empty document from the stored state, else from the Markdown; a
  // document that already has content (or a pending hand-over) is left alone.
  private fill(id: string, ydoc: Y.Doc, markdown: string | null | undefined, yjsStateB64: string | null | undefined): void {
    const fragment = ydoc.getXmlFragment('content');
    const handOver = ydoc.getText('_init_markdown');
    if (fragment.length > 0 || handOver.length > 0) return;

    if (yjsStateB64) {
      try {
        const update = base64ToBytes(yjsStateB64);
        // Decoding first keeps a damaged state from touching the document.
        Y.decodeUpdate(update);
        Y.applyUpdate(ydoc, update, ORIGIN_INITIAL_HYDRATION);
        return;
      } catch (error) {
        console.warn('⚠️ [YjsHydration] Binary failed, falling back to markdown:', id, error);
      }
    }

    if (!markdown) return;
    if (!this.markdownToHtml) throw new Error('No Markdown converter configured for hydration');
    const html = this.markdownToHtml(markdown);
    ydoc.transact(() => {
      if (handOver.length > 0) handOver.delete(0, handOver.length);
      handOver.insert(0, html);
    }, ORIGIN_INITIAL_HYDRATION);
  }

  snapshotBeforeReload(documentId: string, options: ReloadSnapshotOptions): void {
    snapshotBeforeReload(documentId, options, this.manager);
  }
}

export const yjsHydration = new YjsHydration();

export const hydrateDocument = (
  documentId: string,
  markdown: string | null | undefined,
  yjsStateB64: string | null | undefined,
  isAuthenticated = false,
): Promise<void> => yjsHydration.hydrateDocument(documentId, markdown, yjsStateB64, isAuthenticated);
