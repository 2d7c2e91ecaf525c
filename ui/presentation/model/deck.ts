// Reading a stored deck. Decks arrive from documents (shared, imported, synced) and
// from local storage, so they are untrusted: every field is checked and bounded, and
// what does not fit is dropped or replaced by a safe default.
import { safeReviver } from '../../ai/json/jsonInText';
import { presentationId, slideId, isPresentationKeyId } from './ids';
import { isSafeBackground, isSafeColor, isSafeFont, isSafeImageUrl } from './safeValues';
import { DEFAULT_THEME, isFullThemeId } from './themes';
import {
  BLOCK_TYPES,
  SLIDE_LAYOUTS,
  type BasicTheme,
  type BlockType,
  type Presentation,
  type PresentationMetadata,
  type Slide,
  type SlideBlock,
  type SlideContent,
  type SlideLayout,
} from './types';

export const DECK_LIMITS = {
  slides: 200,
  title: 300,
  body: 20_000,
  bullets: 20,
  bullet: 500,
  notes: 10_000,
  diagram: 20_000,
  blocks: 12,
  blockItems: 12,
  blockText: 500,
} as const;

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

function bounded(value: unknown, max: number): string | undefined {
  return typeof value === 'string' ? value.slice(0, max) : undefined;
}

function readBlock(value: unknown): SlideBlock | null {
  if (!isRecord(value) || !(BLOCK_TYPES as readonly unknown[]).includes(value.type)) return null;
  const items = Array.isArray(value.items) ? value.items : [];
  return {
    type: value.type as BlockType,
    items: items
      .filter(isRecord)
      .slice(0, DECK_LIMITS.blockItems)
      .map((item) => ({ title: bounded(item.title, DECK_LIMITS.blockText) ?? '', text: bounded(item.text, DECK_LIMITS.blockText) ?? '' })),
  };
}

function readContent(value: unknown): SlideContent {
  if (!isRecord(value)) return {};
  const content: SlideContent = {};
  const title = bounded(value.title, DECK_LIMITS.title);
  if (title !== undefined) content.title = title;
  const subtitle = bounded(value.subtitle, DECK_LIMITS.title);
  if (subtitle !== undefined) content.subtitle = subtitle;
  const body = bounded(value.body, DECK_LIMITS.body);
  if (body !== undefined) content.body = body;
  if (Array.isArray(value.bullets)) {
    content.bullets = value.bullets
      .filter((b): b is string => typeof b === 'string')
      .slice(0, DECK_LIMITS.bullets)
      .map((b) => b.slice(0, DECK_LIMITS.bullet));
  }
  if (isRecord(value.diagram) && typeof value.diagram.code === 'string') {
    content.diagram = { type: value.diagram.type === 'mindmap' ? 'mindmap' : 'mermaid', code: value.diagram.code.slice(0, DECK_LIMITS.diagram) };
  }
  if (isRecord(value.image) && isSafeImageUrl(value.image.url)) {
    content.image = { url: value.image.url, alt: bounded(value.image.alt, DECK_LIMITS.title) ?? '' };
  }
  if (Array.isArray(value.blocks)) {
    content.blocks = value.blocks
      .slice(0, DECK_LIMITS.blocks)
      .map(readBlock)
      .filter((b): b is SlideBlock => b !== null);
  }
  return content;
}

function readSlide(value: unknown, order: number, seen: Set<string>): Slide | null {
  if (!isRecord(value)) return null;
  let id = typeof value.id === 'string' && isPresentationKeyId(value.id) && !seen.has(value.id) ? value.id : slideId();
  while (seen.has(id)) id = slideId();
  seen.add(id);
  const layout: SlideLayout = typeof value.layout === 'string' && SLIDE_LAYOUTS.includes(value.layout) ? (value.layout as SlideLayout) : 'content';
  const slide: Slide = { id, order, layout, content: readContent(value.content) };
  const notes = bounded(value.speakerNotes, DECK_LIMITS.notes);
  if (notes !== undefined) slide.speakerNotes = notes;
  if (value.transition === 'fade' || value.transition === 'slide') slide.transition = value.transition;
  if (isRecord(value.background) && isSafeBackground(value.background.value)) {
    slide.background = { type: value.background.type === 'solid' ? 'solid' : 'gradient', value: value.background.value };
  }
  return slide;
}

export function readTheme(value: unknown): BasicTheme {
  if (!isRecord(value)) return { ...DEFAULT_THEME, colors: { ...DEFAULT_THEME.colors }, fonts: { ...DEFAULT_THEME.fonts } };
  const colors = isRecord(value.colors) ? value.colors : {};
  const fonts = isRecord(value.fonts) ? value.fonts : {};
  const color = (key: keyof BasicTheme['colors']) => {
    const given = colors[key];
    // The background may be a gradient; the other colours are plain colours.
    const ok = key === 'background' ? isSafeBackground(given) : isSafeColor(given);
    return ok ? (given as string) : DEFAULT_THEME.colors[key];
  };
  const theme: BasicTheme = {
    name: bounded(value.name, 60)?.trim() || DEFAULT_THEME.name,
    colors: { primary: color('primary'), secondary: color('secondary'), background: color('background'), text: color('text'), accent: color('accent') },
    fonts: { heading: isSafeFont(fonts.heading) ? fonts.heading : 'Inter', body: isSafeFont(fonts.body) ? fonts.body : 'Inter' },
    spacing: value.spacing === 'compact' || value.spacing === 'spacious' ? value.spacing : 'normal',
  };
  if (typeof value.id === 'string' && /^[a-z0-9-]{1,60}$/.test(value.id)) theme.id = value.id;
  return theme;
}

function readMetadata(value: unknown): PresentationMetadata {
  const meta = isRecord(value) ? value : {};
  const now = new Date().toISOString();
  const out: PresentationMetadata = {
    createdFrom: meta.createdFrom === 'both' ? 'both' : 'editor',
    generatedBy: meta.generatedBy === 'ai' ? 'ai' : 'user',
    createdAt: bounded(meta.createdAt, 40) ?? now,
    updatedAt: bounded(meta.updatedAt, 40) ?? now,
  };
  for (const key of ['sourceDocumentId', 'sourceMindmapId'] as const) {
    const id = meta[key];
    if (typeof id === 'string' && isPresentationKeyId(id)) out[key] = id;
  }
  if (isFullThemeId(meta.themeId)) out.themeId = meta.themeId;
  if (meta.background === 'gradient' || meta.background === 'solid') out.background = meta.background;
  return out;
}

export type DeckReadResult = { ok: true; presentation: Presentation; dropped: number } | { ok: false; error: string };

/**
 * A deck from stored JSON text or an already parsed value. `fallbackId` names the
 * deck when it carries no usable id (a new document's first deck has none).
 */
export function readPresentation(input: unknown, fallbackId?: string): DeckReadResult {
  let value = input;
  if (typeof input === 'string') {
    try {
      value = JSON.parse(input, safeReviver);
    } catch {
      return { ok: false, error: 'The presentation could not be read.' };
    }
  }
  if (!isRecord(value)) return { ok: false, error: 'The presentation could not be read.' };
  const given = Array.isArray(value.slides) ? value.slides : [];
  const seen = new Set<string>();
  const slides = given
    .slice(0, DECK_LIMITS.slides)
    .map((s, i) => readSlide(s, i, seen))
    .filter((s): s is Slide => s !== null)
    .map((s, i) => ({ ...s, order: i }));
  const id = typeof value.id === 'string' && isPresentationKeyId(value.id) ? value.id : fallbackId && isPresentationKeyId(fallbackId) ? fallbackId : presentationId();
  const presentation: Presentation = {
    id,
    title: bounded(value.title, DECK_LIMITS.title) ?? 'Untitled Presentation',
    slides,
    theme: readTheme(value.theme),
    metadata: readMetadata(value.metadata),
  };
  return { ok: true, presentation, dropped: given.length - slides.length };
}
