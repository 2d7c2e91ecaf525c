import * as Y from 'yjs';

export const ASSET_SCHEME = 'kavrinel://img/';
export const ASSETS_MAP = 'assets';

/** 32-bit FNV-1a over UTF-16 code units, base 36, then "-" and the length in base 36. */
export function assetKey(uri: string): string {
  let h = 2166136261;
  for (let i = 0; i < uri.length; i++) {
    h ^= uri.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return `${(h >>> 0).toString(36)}-${uri.length.toString(36)}`;
}

export function isDataImageUri(src: string | null | undefined): src is string {
  return typeof src === 'string' && src.startsWith('data:image/');
}

export function assetsOf(ydoc: Y.Doc): Y.Map<string> {
  return ydoc.getMap<string>(ASSETS_MAP);
}

/** Stores an inline image once and returns its reference. */
export function storeImageAsset(ydoc: Y.Doc, uri: string): string {
  if (!isDataImageUri(uri)) throw new Error('storeImageAsset expects a data:image/* URI');
  const key = assetKey(uri);
  const assets = assetsOf(ydoc);
  if (assets.get(key) !== uri) assets.set(key, uri);
  return ASSET_SCHEME + key;
}

/** A data URI becomes a reference; any other source is kept as it is. */
export function toAssetSource(ydoc: Y.Doc, src: string): string {
  return isDataImageUri(src) ? storeImageAsset(ydoc, src) : src;
}

/** The stored image behind a reference, or null when it is not (yet) in the document. */
export function resolveAssetSource(ydoc: Y.Doc, src: string): string | null {
  if (!src.startsWith(ASSET_SCHEME)) return src;
  return assetsOf(ydoc).get(src.slice(ASSET_SCHEME.length)) ?? null;
}

/** Replaces every reference in outgoing HTML by its image; missing ones stay. */
export function resolveAssetsInHtml(ydoc: Y.Doc, html: string): string {
  const assets = assetsOf(ydoc);
  return html.replace(/kavrinel:\/\/img\/([a-z0-9]+-[a-z0-9]+)/g, (whole, key: string) => assets.get(key) ?? whole);
}

/** Stores the data URIs of incoming HTML's images and points the images at them. */
export function storeAssetsInHtml(ydoc: Y.Doc, html: string): string {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  let changed = false;
  doc.querySelectorAll('img').forEach((img) => {
    const src = img.getAttribute('src');
    if (isDataImageUri(src)) {
      img.setAttribute('src', storeImageAsset(ydoc, src));
      changed = true;
    }
  });
  return changed ? doc.body.innerHTML : html;
}
