/** Link and embed targets the editor accepts: web pages and mail addresses only. */
export function isSafeLinkUrl(value: string | null | undefined): boolean {
  if (!value) return false;
  const trimmed = value.trim();
  // Relative targets and in-page anchors cannot name a scheme, so they are harmless.
  if (/^(#|\/(?!\/)|\.\.?\/)/.test(trimmed)) return true;
  // Browsers ignore control characters and white space inside a scheme ("java\tscript:").
  const compact = Array.from(trimmed).filter((ch) => ch.charCodeAt(0) > 0x20).join('');
  const scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(compact);
  if (!scheme) return !compact.startsWith('//');
  return ['http', 'https', 'mailto'].includes(scheme[1].toLowerCase());
}

export function isSafeEmbedUrl(value: string | null | undefined): boolean {
  if (!value) return false;
  return /^https?:\/\//i.test(value.trim()) && isSafeLinkUrl(value);
}

export const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;
export const VIMEO_ID = /^\d{8,}$/;
export const GIST_ID = /^[\w-]+(\/[\w-]+)?$/;
