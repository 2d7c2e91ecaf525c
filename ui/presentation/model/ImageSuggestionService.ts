// Picture suggestions for a slide. Pictures are addressed by a numeric seed only, so
// no word of the document ever leaves the machine; without a photo service (the
// default) the pictures are drawn here from the theme's colours.
import { resolveFullTheme, solidColorOf, type FullTheme } from './themes';

const STOP_WORDS = new Set(
  (
    'about above after again against also because been before being below between both could does doing down during each from further have having here ' +
    'hers herself himself into itself just more most myself only other ought ours ourselves over same should some such than that their theirs them ' +
    'themselves then there these they this those through under until very were what when where which while whom with would your yours yourself yourselves ' +
    'will shall can may might must into onto upon like make made many much need needs want wants well come came goes going slide slides'
  ).split(/\s+/),
);

const THEME_PHRASES: Readonly<Record<string, string>> = {
  'night-sky': 'night sky stars galaxy',
  oasis: 'oasis desert nature',
  'velvet-tides': 'ocean waves sunset',
  vanilla: 'minimal white aesthetic',
  tranquil: 'peaceful nature zen',
  terracotta: 'desert warm earth',
  alien: 'space nebula cosmic',
  aurora: 'aurora borealis northern lights',
  modern: 'modern architecture minimal',
};

export interface ImageSuggestion {
  id: string;
  url: string;
  thumbnail: string;
  seed: number;
  alt: string;
}

export interface ImageSuggestionOptions {
  /** The photo service's address (seed, width and height are appended); empty draws pictures locally. */
  photoServiceBase?: string;
  now?: () => number;
}

/** The three most frequent words of more than three letters that are not stop words. */
export function keywordsOf(text: string): string[] {
  const counts = new Map<string, number>();
  for (const word of String(text ?? '').toLowerCase().replace(/[^\p{L}\p{N}\s]/gu, ' ').split(/\s+/)) {
    if (word.length <= 3 || STOP_WORDS.has(word)) continue;
    counts.set(word, (counts.get(word) ?? 0) + 1);
  }
  // Map order is first appearance, and the sort is stable: ties keep that order.
  return [...counts.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 3)
    .map(([word]) => word);
}

export function themePhrase(themeId: string): string {
  return Object.prototype.hasOwnProperty.call(THEME_PHRASES, themeId) ? THEME_PHRASES[themeId] : 'abstract gradient';
}

export function codeSum(query: string): number {
  let sum = 0;
  for (let i = 0; i < query.length; i++) sum += query.charCodeAt(i);
  return sum;
}

export function pictureSeed(query: string, index: number): number {
  return (codeSum(query) + 100 * index) % 1000;
}

function localPicture(theme: FullTheme, seed: number, width: number, height: number): string {
  const a = theme.colors.primary.main;
  const b = theme.colors.secondary.main;
  const ground = solidColorOf(theme.colors.background.default);
  const angle = (seed * 37) % 360;
  const cx = 10 + ((seed * 7) % 80);
  const cy = 10 + ((seed * 13) % 80);
  const r = 15 + (seed % 30);
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 100 100" preserveAspectRatio="none">` +
    `<defs><linearGradient id="g" gradientTransform="rotate(${angle} 0.5 0.5)"><stop offset="0" stop-color="${a}"/><stop offset="1" stop-color="${b}"/></linearGradient></defs>` +
    `<rect width="100" height="100" fill="${ground}"/><rect width="100" height="100" fill="url(#g)" opacity="0.85"/>` +
    `<circle cx="${cx}" cy="${cy}" r="${r}" fill="${ground}" opacity="0.35"/></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

export class ImageSuggestionService {
  private readonly base: string;
  private readonly now: () => number;

  constructor(options: ImageSuggestionOptions = {}) {
    this.base = (options.photoServiceBase ?? '').trim().replace(/\/+$/, '');
    this.now = options.now ?? (() => Date.now());
  }

  private pictures(query: string, count: number, themeId: string): ImageSuggestion[] {
    const sum = codeSum(query);
    const ms = this.now();
    const theme = resolveFullTheme(themeId);
    return Array.from({ length: count }, (_, i) => {
      const seed = pictureSeed(query, i);
      const remote = this.base !== '' && /^https:\/\//i.test(this.base);
      return {
        id: `picsum-${sum}-${ms}-${i}`,
        seed,
        url: remote ? `${this.base}/seed/${seed}/1200/800` : localPicture(theme, seed, 1200, 800),
        thumbnail: remote ? `${this.base}/seed/${seed}/400/300` : localPicture(theme, seed, 400, 300),
        alt: `${query} ${i + 1}`,
      };
    });
  }

  /** Twelve pictures for a slide's text (its keywords, or "presentation" without any). */
  suggestForText(text: string, themeId = ''): ImageSuggestion[] {
    const words = keywordsOf(text);
    return this.pictures(words.length > 0 ? words.join(' ') : 'presentation', 12, themeId);
  }

  /** Six pictures in a theme's mood, for its preview. */
  suggestForTheme(themeId: string): ImageSuggestion[] {
    return this.pictures(themePhrase(themeId), 6, themeId);
  }
}
