// Two kinds of theme: the small basic theme a deck stores, and the full themes the
// generation dialog offers, whose tokens the presenter draws with. A full theme is
// reduced to a basic one for storage, and a basic one can be widened back.
import type { BasicTheme, SpacingMode } from './types';

export const DEFAULT_THEME: BasicTheme = {
  name: 'Modern',
  colors: { primary: '#6366f1', secondary: '#8b5cf6', background: '#ffffff', text: '#1f2937', accent: '#f59e0b' },
  fonts: { heading: 'Inter', body: 'Inter' },
  spacing: 'normal',
};

function basic(name: string, primary: string, secondary: string, background: string, text: string, accent: string, heading = 'Inter', body = 'Inter'): BasicTheme {
  return { name, colors: { primary, secondary, background, text, accent }, fonts: { heading, body }, spacing: 'normal' };
}

export const BASIC_THEMES: Readonly<Record<string, BasicTheme>> = {
  modern: DEFAULT_THEME,
  professional: basic('Professional', '#1e40af', '#3b82f6', '#ffffff', '#1f2937', '#0ea5e9'),
  minimal: basic('Minimal', '#111827', '#6b7280', '#ffffff', '#111827', '#3b82f6'),
  dark: basic('Dark', '#818cf8', '#a78bfa', '#111827', '#f9fafb', '#fbbf24'),
  vibrant: basic('Vibrant', '#ec4899', '#8b5cf6', '#fdf4ff', '#1f2937', '#f59e0b', 'Poppins', 'Inter'),
  corporate: basic('Corporate', '#0f172a', '#334155', '#f8fafc', '#0f172a', '#0ea5e9'),
};

export interface ColorScale {
  main: string;
  light: string;
  dark: string;
  contrast: string;
}

export interface FontToken {
  family: string;
  fallback: string;
  weight: number;
}

export interface LayoutZone {
  name: string;
  padding: string;
  align: 'left' | 'center' | 'right';
}

export interface FullTheme {
  id: string;
  name: string;
  description: string;
  category: 'professional' | 'creative' | 'elegant';
  colors: {
    primary: ColorScale;
    secondary: ColorScale;
    background: { default: string; paper: string; overlay: string };
    text: { primary: string; secondary: string; disabled: string };
    gradients: { primary: string; secondary: string; background: string };
    opacity: { full: 1; high: 0.8; medium: 0.6; low: 0.4; faint: 0.2 };
  };
  typography: {
    heading: FontToken;
    body: FontToken;
    sizes: Record<'xs' | 'sm' | 'base' | 'lg' | 'xl' | '2xl' | '3xl' | '4xl' | '5xl' | '6xl', string>;
    lineHeights: { tight: 1.1; snug: 1.4; normal: 1.6; relaxed: 2 };
    letterSpacing: { tight: string; normal: string; wide: string };
  };
  spacing: {
    unit: 8;
    padding: Record<SpacingMode, string>;
    gap: Record<SpacingMode, string>;
  };
  visual: {
    shadows: { sm: string; md: string; lg: string };
    borders: { radius: string; width: string; color: string };
    overlays: { dark: string; light: string };
  };
  layouts: Record<string, { zones: LayoutZone[]; position: 'center' | 'top' | 'split' }>;
  images: { style: 'cover' | 'contain'; radius: string; overlay: string; filter: string };
  animations: { slideTransition: 'fade'; elementAnimation: 'fadeIn'; duration: 300 };
  spacingMode: SpacingMode;
}

const SIZES: FullTheme['typography']['sizes'] = {
  xs: '0.75rem',
  sm: '0.875rem',
  base: '1rem',
  lg: '1.125rem',
  xl: '1.25rem',
  '2xl': '1.5rem',
  '3xl': '1.875rem',
  '4xl': '2.25rem',
  '5xl': '3rem',
  '6xl': '3.75rem',
};

const LAYOUTS: FullTheme['layouts'] = {
  title: { zones: [{ name: 'title', padding: '3rem', align: 'center' }], position: 'center' },
  section: { zones: [{ name: 'title', padding: '3rem', align: 'center' }], position: 'center' },
  content: {
    zones: [
      { name: 'title', padding: '2rem 3rem 1rem', align: 'left' },
      { name: 'body', padding: '0 3rem 2rem', align: 'left' },
    ],
    position: 'top',
  },
  bullets: {
    zones: [
      { name: 'title', padding: '2rem 3rem 1rem', align: 'left' },
      { name: 'list', padding: '0 3rem 2rem', align: 'left' },
    ],
    position: 'top',
  },
  diagram: {
    zones: [
      { name: 'title', padding: '1.5rem 3rem 0.5rem', align: 'center' },
      { name: 'diagram', padding: '1rem 2rem', align: 'center' },
    ],
    position: 'top',
  },
  mindmap: {
    zones: [
      { name: 'title', padding: '1.5rem 3rem 0.5rem', align: 'center' },
      { name: 'diagram', padding: '1rem 2rem', align: 'center' },
    ],
    position: 'top',
  },
  'two-column': {
    zones: [
      { name: 'left', padding: '2rem', align: 'left' },
      { name: 'right', padding: '2rem', align: 'left' },
    ],
    position: 'split',
  },
};

interface ThemeSeed {
  id: string;
  name: string;
  description: string;
  category: FullTheme['category'];
  primary: ColorScale;
  secondary: ColorScale;
  background: string;
  paper: string;
  text: string;
  textSecondary: string;
  heading: string;
  dark: boolean;
}

function fullTheme(seed: ThemeSeed): FullTheme {
  const fallback = 'system-ui, -apple-system, sans-serif';
  return {
    id: seed.id,
    name: seed.name,
    description: seed.description,
    category: seed.category,
    colors: {
      primary: seed.primary,
      secondary: seed.secondary,
      background: { default: seed.background, paper: seed.paper, overlay: seed.dark ? 'rgba(15, 23, 42, 0.6)' : 'rgba(255, 255, 255, 0.7)' },
      text: { primary: seed.text, secondary: seed.textSecondary, disabled: seed.dark ? '#64748B' : '#9CA3AF' },
      gradients: {
        primary: `linear-gradient(135deg, ${seed.primary.main} 0%, ${seed.primary.dark} 100%)`,
        secondary: `linear-gradient(135deg, ${seed.secondary.main} 0%, ${seed.secondary.dark} 100%)`,
        background: seed.background,
      },
      opacity: { full: 1, high: 0.8, medium: 0.6, low: 0.4, faint: 0.2 },
    },
    typography: {
      heading: { family: seed.heading, fallback, weight: 700 },
      body: { family: 'Inter', fallback, weight: 400 },
      sizes: SIZES,
      lineHeights: { tight: 1.1, snug: 1.4, normal: 1.6, relaxed: 2 },
      letterSpacing: { tight: '-0.025em', normal: '0em', wide: '0.05em' },
    },
    spacing: {
      unit: 8,
      padding: { compact: '1.5rem', normal: '3rem', spacious: '4.5rem' },
      gap: { compact: '1rem', normal: '1.5rem', spacious: '2rem' },
    },
    visual: {
      shadows: {
        sm: '0 1px 2px rgba(0, 0, 0, 0.08)',
        md: '0 4px 12px rgba(0, 0, 0, 0.12)',
        lg: '0 12px 32px rgba(0, 0, 0, 0.18)',
      },
      borders: { radius: '12px', width: '1px', color: seed.dark ? 'rgba(255, 255, 255, 0.15)' : 'rgba(0, 0, 0, 0.1)' },
      overlays: { dark: 'rgba(0, 0, 0, 0.5)', light: 'rgba(255, 255, 255, 0.5)' },
    },
    layouts: LAYOUTS,
    images: { style: 'cover', radius: '12px', overlay: seed.dark ? 'rgba(0, 0, 0, 0.3)' : 'rgba(0, 0, 0, 0)', filter: 'none' },
    animations: { slideTransition: 'fade', elementAnimation: 'fadeIn', duration: 300 },
    spacingMode: 'normal',
  };
}

const scale = (main: string, light: string, dark: string, contrast = '#FFFFFF'): ColorScale => ({ main, light, dark, contrast });

/** The full themes in the order the generation dialog offers them. */
export const FULL_THEMES: readonly FullTheme[] = [
  fullTheme({
    id: 'vanilla',
    name: 'Vanilla',
    description: 'Clean and timeless on plain white',
    category: 'professional',
    primary: scale('#1F2937', '#4B5563', '#111827'),
    secondary: scale('#6B7280', '#9CA3AF', '#4B5563'),
    background: '#FFFFFF',
    paper: '#FFFFFF',
    text: '#1F2937',
    textSecondary: '#6B7280',
    heading: 'Inter',
    dark: false,
  }),
  fullTheme({
    id: 'tranquil',
    name: 'Tranquil',
    description: 'Calm sky blues',
    category: 'creative',
    primary: scale('#3B82F6', '#93C5FD', '#1D4ED8'),
    secondary: scale('#06B6D4', '#67E8F9', '#0E7490'),
    background: 'linear-gradient(135deg, #E0F2FE 0%, #BAE6FD 100%)',
    paper: '#F0F9FF',
    text: '#1E40AF',
    textSecondary: '#3B82F6',
    heading: 'Inter',
    dark: false,
  }),
  fullTheme({
    id: 'terracotta',
    name: 'Terracotta',
    description: 'Warm golds and earth',
    category: 'creative',
    primary: scale('#D97706', '#FCD34D', '#B45309'),
    secondary: scale('#92400E', '#D97706', '#78350F'),
    background: 'linear-gradient(135deg, #FEF3C7 0%, #FDE68A 100%)',
    paper: '#FFFBEB',
    text: '#78350F',
    textSecondary: '#92400E',
    heading: 'Poppins',
    dark: false,
  }),
  fullTheme({
    id: 'alien',
    name: 'Alien',
    description: 'Neon greens on dark slate',
    category: 'creative',
    primary: scale('#10B981', '#6EE7B7', '#047857'),
    secondary: scale('#22C55E', '#86EFAC', '#15803D'),
    background: 'linear-gradient(135deg, #0F172A 0%, #1E293B 100%)',
    paper: '#0F172A',
    text: '#FFFFFF',
    textSecondary: '#A7F3D0',
    heading: 'Inter',
    dark: true,
  }),
  fullTheme({
    id: 'velvet-tides',
    name: 'Velvet Tides',
    description: 'Pinks over deep indigo',
    category: 'elegant',
    primary: scale('#EC4899', '#F9A8D4', '#BE185D'),
    secondary: scale('#F43F5E', '#FDA4AF', '#BE123C'),
    background: 'linear-gradient(135deg, #312E81 0%, #4338CA 100%)',
    paper: '#312E81',
    text: '#FFFFFF',
    textSecondary: '#E0E7FF',
    heading: 'Inter',
    dark: true,
  }),
  fullTheme({
    id: 'aurora',
    name: 'Aurora',
    description: 'Violet light on dark slate',
    category: 'elegant',
    primary: scale('#8B5CF6', '#C4B5FD', '#6D28D9'),
    secondary: scale('#6366F1', '#A5B4FC', '#4338CA'),
    background: 'linear-gradient(135deg, #0F172A 0%, #334155 100%)',
    paper: '#1E293B',
    text: '#FFFFFF',
    textSecondary: '#CBD5E1',
    heading: 'Inter',
    dark: true,
  }),
  fullTheme({
    id: 'night-sky',
    name: 'Night Sky',
    description: 'Indigo stars on a dark sky',
    category: 'elegant',
    primary: scale('#6366F1', '#A5B4FC', '#4338CA'),
    secondary: scale('#8B5CF6', '#C4B5FD', '#6D28D9'),
    background: 'linear-gradient(135deg, #020617 0%, #1E293B 100%)',
    paper: '#0F172A',
    text: '#F8FAFC',
    textSecondary: '#CBD5E1',
    heading: 'Inter',
    dark: true,
  }),
  fullTheme({
    id: 'oasis',
    name: 'Oasis',
    description: 'Sand gold with fresh green',
    category: 'creative',
    primary: scale('#F59E0B', '#FCD34D', '#B45309'),
    secondary: scale('#10B981', '#6EE7B7', '#047857'),
    background: 'linear-gradient(135deg, #FFFBEB 0%, #FEF3C7 100%)',
    paper: '#FFFBEB',
    text: '#78350F',
    textSecondary: '#92400E',
    heading: 'Poppins',
    dark: false,
  }),
  fullTheme({
    id: 'modern-beautiful',
    name: 'Modern',
    description: 'Purple gradient, bold and bright',
    category: 'professional',
    primary: scale('#8B5CF6', '#C4B5FD', '#6D28D9'),
    secondary: scale('#EC4899', '#F9A8D4', '#BE185D'),
    background: 'linear-gradient(135deg, #667eea 0%, #764ba2 100%)',
    paper: '#667EEA',
    text: '#FFFFFF',
    textSecondary: '#EDE9FE',
    heading: 'Inter',
    dark: true,
  }),
];

const FULL_BY_ID = new Map(FULL_THEMES.map((theme) => [theme.id, theme]));
export const FALLBACK_FULL_THEME_ID = 'night-sky';

export function isFullThemeId(id: unknown): id is string {
  return typeof id === 'string' && FULL_BY_ID.has(id);
}

/** The full theme with this id; an unknown id gives Night Sky. */
export function resolveFullTheme(id: unknown): FullTheme {
  return (isFullThemeId(id) ? FULL_BY_ID.get(id) : undefined) ?? FULL_BY_ID.get(FALLBACK_FULL_THEME_ID)!;
}

/** The basic theme by name (any case); an unknown name gives Modern. */
export function resolveBasicTheme(name: unknown): BasicTheme {
  const key = typeof name === 'string' ? name.trim().toLowerCase() : '';
  const found = Object.prototype.hasOwnProperty.call(BASIC_THEMES, key) ? BASIC_THEMES[key] : undefined;
  return cloneBasic(found ?? DEFAULT_THEME);
}

export function cloneBasic(theme: BasicTheme): BasicTheme {
  return { ...theme, colors: { ...theme.colors }, fonts: { ...theme.fonts } };
}

/** The basic theme a deck stores for a full theme. */
export function reduceTheme(theme: FullTheme): BasicTheme {
  return {
    name: theme.name,
    colors: {
      primary: theme.colors.primary.main,
      secondary: theme.colors.secondary.main,
      background: theme.colors.background.default,
      text: theme.colors.text.primary,
      accent: theme.colors.primary.light,
    },
    fonts: { heading: theme.typography.heading.family, body: theme.typography.body.family },
    spacing: theme.spacingMode ?? 'normal',
    id: theme.id,
  };
}

/** A theme id from the dialog, or a basic theme's name, as the basic theme to generate with. */
export function themeForSetting(setting: unknown): BasicTheme {
  return isFullThemeId(setting) ? reduceTheme(resolveFullTheme(setting)) : resolveBasicTheme(setting);
}

/** The first solid colour of a background (the colour itself, or a gradient's first stop). */
export function solidColorOf(background: string): string {
  const match = /#[0-9a-f]{3,8}\b|rgba?\([^)]*\)|hsla?\([^)]*\)/i.exec(background);
  return match ? match[0] : '#ffffff';
}

/** A full theme drawn from a basic one, for decks whose theme names no full theme. */
export function widenTheme(theme: BasicTheme): FullTheme {
  const { primary, secondary, background, text, accent } = theme.colors;
  const dark = isDarkColor(solidColorOf(background));
  const widened = fullTheme({
    id: theme.id ?? slugOf(theme.name),
    name: theme.name,
    description: 'Drawn from the deck\u2019s own colours',
    category: 'professional',
    primary: scale(primary, accent, primary),
    secondary: scale(secondary, secondary, secondary),
    background,
    paper: solidColorOf(background),
    text,
    textSecondary: text,
    heading: theme.fonts.heading,
    dark,
  });
  widened.typography.body.family = theme.fonts.body;
  widened.spacingMode = theme.spacing;
  return widened;
}

export function slugOf(name: string): string {
  return name.trim().toLowerCase().replace(/\s+/g, '-');
}

/**
 * The full theme a deck is drawn with: the one its metadata names, else its
 * theme's id, else its theme's name as an id; otherwise one widened from its
 * basic theme.
 */
export function renderingTheme(deck: { theme: BasicTheme; metadata?: { themeId?: string } }): FullTheme {
  for (const candidate of [deck.metadata?.themeId, deck.theme.id, slugOf(deck.theme.name)]) {
    if (isFullThemeId(candidate)) return resolveFullTheme(candidate);
  }
  return widenTheme(deck.theme);
}

function isDarkColor(color: string): boolean {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})/i.exec(color)?.[1];
  if (!hex) return false;
  const full = hex.length === 3 ? hex.replace(/./g, (c) => c + c) : hex;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16));
  return 0.299 * r + 0.587 * g + 0.114 * b < 128;
}
