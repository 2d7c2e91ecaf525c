import { ASSET_SCHEME } from '../../core/assets';

export const IMAGE_MIN_WIDTH = 100;
export const IMAGE_MAX_WIDTH = 1200;
/** Placeholder width when the image has no numeric width of its own. */
export const IMAGE_PLACEHOLDER_WIDTH = 320;
export const IMAGE_PLACEHOLDER_MIN_HEIGHT = 120;
export const IMAGE_PLACEHOLDER_TEXT = 'Image unavailable in this document';

export type ImageAlign = 'left' | 'center' | 'right';

export const IMAGE_ALIGNMENTS: readonly { align: ImageAlign; label: string }[] = [
  { align: 'left', label: 'Align left' },
  { align: 'center', label: 'Align center' },
  { align: 'right', label: 'Align right' },
];

export function normalizeAlign(value: unknown): ImageAlign {
  return value === 'left' || value === 'right' ? value : 'center';
}

/** Box styles of an aligned image: the sides float with room for the text that flows around them. */
export function alignmentStyle(align: ImageAlign): { float: string; margin: string } {
  switch (align) {
    case 'left':
      return { float: 'left', margin: '0.25rem 1.5rem 0.75rem 0' };
    case 'right':
      return { float: 'right', margin: '0.25rem 0 0.75rem 1.5rem' };
    default:
      return { float: 'none', margin: '1.5rem auto' };
  }
}

/**
 * Sources an <img> may load: inline images, web images and references to this document's assets.
 * Everything else (file paths, app-internal pages, script or other data URIs) is not shown.
 */
export function isDisplayableImageSource(src: unknown): src is string {
  if (typeof src !== 'string') return false;
  const value = src.trim();
  return value.startsWith('data:image/') || value.startsWith(ASSET_SCHEME) || /^https?:\/\//i.test(value);
}

export type ResizeEdge = 'east' | 'west';

export interface ImageSize {
  width: number;
  height: number | null;
}

/**
 * The size after dragging a corner handle by `dx` pixels: west handles grow the image leftwards,
 * the width stays within 100..1200 and the height keeps the aspect ratio the drag started with.
 */
export function resizedImage(start: ImageSize, dx: number, edge: ResizeEdge): ImageSize {
  const raw = start.width + (edge === 'west' ? -dx : dx);
  const width = Math.min(IMAGE_MAX_WIDTH, Math.max(IMAGE_MIN_WIDTH, raw));
  const height = start.height && start.width > 0 ? Math.round((width * start.height) / start.width) : null;
  return { width: Math.round(width), height };
}

/** A width or height attribute usable as pixels, or null. */
export function pixels(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? parseFloat(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
}
