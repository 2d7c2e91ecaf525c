import { sanitizeHtml } from '../../markdown/sanitize';
import { ASSET_SCHEME } from '../core/assets';
import { collectHeadings, speechSegments, wrapWords, type ReaderHeading, type SpeechSegment } from './readerText';

/** A stored picture is used only when it is one, and nothing but one: collaborators write that map. */
const WELL_FORMED_PICTURE = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]+={0,2}$/i;

export function isWellFormedPicture(value: unknown): value is string {
  return typeof value === 'string' && WELL_FORMED_PICTURE.test(value);
}

export interface PreparedContent {
  /** Detached, inert until placed into the page. */
  root: HTMLElement;
  wordCount: number;
  headings: ReaderHeading[];
}

export interface PrepareOptions {
  /** The stored picture behind an asset key, if any. */
  asset?: (key: string) => string | null | undefined;
  bionic: boolean;
  fixation: number;
}

/**
 * Turns document HTML into the reader's content. Everything happens in an inert document
 * (nothing loads or runs there): asset references are resolved on the parsed images, the
 * result goes through the shared sanitiser, and only then are words wrapped for the reading
 * aids, on text nodes. Images the user does not allow from other hosts stay unloaded.
 */
export function prepareReaderContent(html: string, options: PrepareOptions): PreparedContent {
  const inert = document.implementation.createHTMLDocument('');
  let resolved = html;
  if (options.asset && html.includes(ASSET_SCHEME)) {
    const parsed = new DOMParser().parseFromString(html, 'text/html');
    parsed.querySelectorAll('img[src]').forEach((img) => {
      const src = (img.getAttribute('src') ?? '').trim();
      if (!src.startsWith(ASSET_SCHEME)) return;
      const value = options.asset?.(src.slice(ASSET_SCHEME.length));
      if (isWellFormedPicture(value)) img.setAttribute('src', value);
    });
    resolved = parsed.body.innerHTML;
  }
  const root = inert.createElement('div');
  root.innerHTML = sanitizeHtml(resolved);
  const wordCount = wrapWords(root, { bionic: options.bionic, fixation: options.fixation });
  const headings = collectHeadings(root);
  return { root, wordCount, headings };
}

export type { ReaderHeading, SpeechSegment };
export { speechSegments };
