export type ScrollSyncMode = 'ratio' | 'heading-anchor';

export interface ScrollMetrics {
  scrollTop: number;
  /** scrollHeight − clientHeight. */
  range: number;
}

/** Proportional mapping of one pane's position onto the other. */
export function ratioTarget(source: ScrollMetrics, target: ScrollMetrics): number {
  if (source.range <= 0 || target.range <= 0) return 0;
  return (source.scrollTop / source.range) * target.range;
}

/**
 * Heading-anchor mapping: both panes are cut at their first n common anchors
 * (n = the smaller count) and the position inside the source segment is carried
 * to the matching target segment. Without anchors the panes map by ratio.
 */
export function anchorTarget(source: ScrollMetrics, sourceAnchors: readonly number[], target: ScrollMetrics, targetAnchors: readonly number[]): number {
  const n = Math.min(sourceAnchors.length, targetAnchors.length);
  if (n === 0) return ratioTarget(source, target);
  const points = (anchors: readonly number[], range: number) => {
    const used = anchors.slice(0, n);
    const end = range > 0 ? range : used[used.length - 1] + 100;
    return [0, ...used, Math.max(end, used[used.length - 1])];
  };
  const from = points(sourceAnchors, source.range);
  const to = points(targetAnchors, target.range);
  let segment = 0;
  for (let i = 0; i < from.length - 1; i++) if (from[i] <= source.scrollTop) segment = i;
  const start = from[segment];
  const length = from[segment + 1] - start;
  const fraction = length > 0 ? Math.min(1, Math.max(0, (source.scrollTop - start) / length)) : 0;
  const target0 = to[segment];
  const value = target0 + fraction * (to[segment + 1] - target0);
  return Math.min(Math.max(0, value), Math.max(0, target.range));
}

export const DEFAULT_LINE_HEIGHT = 21.45;
export const DEFAULT_CHAR_WIDTH = 7.8;
export const SOURCE_PADDING = { top: 16, left: 16, right: 16 };

export interface SourceLayout {
  lineHeight: number;
  charWidth: number;
  /** The text area's width, padding included. */
  width: number;
}

/**
 * Estimated tops of the heading lines in the source text area: each line takes
 * as many visual lines as its characters need at the measured width. Lines in
 * fenced code are never headings.
 */
export function sourceHeadingTops(text: string, layout: SourceLayout): number[] {
  const contentWidth = Math.max(1, layout.width - SOURCE_PADDING.left - SOURCE_PADDING.right);
  const tops: number[] = [];
  let y = SOURCE_PADDING.top;
  let fence: string | null = null;
  for (const line of text.split('\n')) {
    const marker = /^ {0,3}(`{3,}|~{3,})/.exec(line)?.[1];
    if (fence) {
      if (marker && marker[0] === fence[0] && marker.length >= fence.length) fence = null;
    } else if (marker) fence = marker;
    else if (/^#{1,6}\s/.test(line)) tops.push(y);
    const visualLines = line.length === 0 ? 1 : Math.max(1, Math.ceil((line.length * layout.charWidth) / contentWidth));
    y += visualLines * layout.lineHeight;
  }
  return tops;
}

const charWidthCache = new Map<string, number>();
const SAMPLE = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

/** The average character width of a font, measured once per font size and family. */
export function averageCharWidth(fontSize: string, fontFamily: string, measure?: (font: string, text: string) => number | null): number {
  const key = `${fontSize}|${fontFamily}`;
  const cached = charWidthCache.get(key);
  if (cached !== undefined) return cached;
  let width: number | null = null;
  try {
    width = (measure ?? canvasMeasure)(`${fontSize} ${fontFamily}`, SAMPLE);
  } catch {
    width = null;
  }
  const value = width && width > 0 ? width / SAMPLE.length : DEFAULT_CHAR_WIDTH;
  charWidthCache.set(key, value);
  return value;
}

function canvasMeasure(font: string, text: string): number | null {
  if (typeof document === 'undefined') return null;
  const context = document.createElement('canvas').getContext('2d');
  if (!context) return null;
  context.font = font;
  return context.measureText(text).width;
}

/** The tops of the visual pane's headings relative to its scroll container's content. */
export function visualHeadingTops(container: HTMLElement): number[] {
  const base = container.getBoundingClientRect().top - container.scrollTop;
  return [...container.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6')].map((h) => h.getBoundingClientRect().top - base);
}
