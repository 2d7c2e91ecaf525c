/**
 * Which addresses a document may use, and for what. A link may lead to the
 * web (http, https), to a mail program (mailto), to a place in the page
 * ("#…") or to one of the app's own document routes; nothing else. An image
 * may be inline (data:image/…), one of the document's stored pictures (the
 * exact asset reference form) or a picture on the web — the last only while
 * the user lets remote images load.
 */

/** The one form of a stored-picture reference: the scheme, "img/", a key. */
export const ASSET_REFERENCE = /^kavrinel:\/\/img\/[a-z0-9]+-[a-z0-9]+$/;

// Browsers ignore control characters and white space inside a scheme ("java\tscript:").
// eslint-disable-next-line no-control-regex -- control characters are exactly what browsers ignore in URLs
const IGNORED = /[\u0000-\u0020\u007F-\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000\uFEFF]/g;

function compact(value: string): string {
  return value.replace(IGNORED, '');
}

// The app's own document pages; ".." is never part of one.
const DOCUMENT_ROUTE = /^\/workspace(?:\/doc\/[\w.~%-]+(?:\/(?:edit|mindmap|slides|present))?)?\/?(?:[?#][^\s]*)?$/;

/** isAllowedLinkTarget tells whether a link may point at `href`. */
export function isAllowedLinkTarget(href: string | null | undefined): boolean {
  if (typeof href !== 'string') return false;
  const value = compact(href);
  if (value === '') return false;
  if (value.startsWith('#')) return true;
  if (/^https?:\/\/[^/\\]/i.test(value)) return true;
  if (/^mailto:/i.test(value)) return true;
  return DOCUMENT_ROUTE.test(value) && !value.includes('..');
}

/** isRemoteImageSource tells whether showing an image at `src` reaches a host outside the page. */
export function isRemoteImageSource(src: string): boolean {
  const value = compact(src);
  return /^https?:/i.test(value) || value.startsWith('//') || value.startsWith('\\\\');
}

/**
 * isAllowedImageSource tells whether an image may load `src`. `remote` says
 * whether pictures on the web may load (the user's preference).
 */
export function isAllowedImageSource(src: string | null | undefined, remote = remoteImagesAllowed()): boolean {
  if (typeof src !== 'string') return false;
  const value = compact(src);
  if (/^data:image\/(?:png|gif|jpe?g|webp|avif|bmp|svg\+xml)[;,]/i.test(value)) return true;
  if (ASSET_REFERENCE.test(value)) return true;
  if (/^https?:\/\/[^/\\]/i.test(value)) return remote;
  // A path on the page's own origin (no scheme, not "//host").
  return value !== '' && !/^[a-z][a-z0-9+.-]*:/i.test(value) && !/^[/\\]{2}/.test(value) && !value.includes('\\');
}

let remoteImages = true;
const listeners = new Set<(allowed: boolean) => void>();

/** remoteImagesAllowed answers the "Load remote images" preference in effect. */
export function remoteImagesAllowed(): boolean {
  return remoteImages;
}

/** setRemoteImagesAllowed applies the preference; image views listening redraw. */
export function setRemoteImagesAllowed(allowed: boolean): void {
  if (allowed === remoteImages) return;
  remoteImages = allowed;
  for (const listener of [...listeners]) listener(allowed);
}

/** onRemoteImagesChange calls `listener` after each change of the preference; returns the unsubscribe. */
export function onRemoteImagesChange(listener: (allowed: boolean) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
