import { isSafeLinkUrl, VIMEO_ID, YOUTUBE_ID } from '../../../editor/core/safeUrl';
import { isDisplayableImageSource } from '../../../editor/blocks/image/imageModel';
import { getEmbedHosts } from '../../../markdown/sanitize/embedHosts';
import { readFlowColor } from '../../model/reader';

/**
 * What node data may become on the page. Node data is as untrusted as any
 * file: addresses are checked here before an element is given them.
 */

export const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
export const num = (v: unknown, fallback = 0): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/** A link target the editor would accept, else undefined. */
export function safeLink(v: unknown): string | undefined {
  const url = str(v).trim();
  return url && isSafeLinkUrl(url) ? url : undefined;
}

/** http(s), inline `data:image/` pictures and asset references. */
export function safeImage(v: unknown): string | undefined {
  const src = str(v).trim();
  return src && isDisplayableImageSource(src) ? src : undefined;
}

export function safeColor(v: unknown, fallback: string): string {
  return readFlowColor(v) ?? fallback;
}

const YOUTUBE_URL = /^https?:\/\/(?:www\.|m\.)?(?:youtube\.com\/(?:watch\?(?:.*&)?v=|embed\/|shorts\/)|youtu\.be\/)([^&?#/]+)/i;
const VIMEO_URL = /^https?:\/\/(?:www\.|player\.)?vimeo\.com\/(?:video\/)?([^&?#/]+)/i;

/**
 * The player address for an embed node: a YouTube or Vimeo id (given alone
 * or inside an address of that site) matching the editor's id patterns, on
 * the configured player host. Anything else gives no frame at all.
 */
export function embedSource(url: unknown, type: unknown): string | undefined {
  const raw = str(url).trim();
  if (!raw) return undefined;
  const hosts = getEmbedHosts();
  const youtube = YOUTUBE_URL.exec(raw)?.[1] ?? (type !== 'vimeo' ? raw : undefined);
  if (type !== 'vimeo' && youtube && YOUTUBE_ID.test(youtube)) return hosts.youtubeEmbed + youtube;
  const vimeo = VIMEO_URL.exec(raw)?.[1] ?? (type === 'vimeo' ? raw : undefined);
  if (vimeo && VIMEO_ID.test(vimeo)) return hosts.vimeoPlayer + vimeo;
  return undefined;
}
