import type { ResolvedTheme } from './types';

/** One palette: identity, four preview colours and a full variable set per mode. */
export interface Palette {
  id: string;
  name: string;
  description: string;
  preview: { primary: string; accent: string; lightBackground: string; darkBackground: string };
  light: Record<string, string>;
  dark: Record<string, string>;
}

// Only a handful of seed colours differ between palettes; everything else is
// derived from them so that the four palettes stay consistent with each other.
interface PaletteSeed {
  id: string;
  name: string;
  description: string;
  preview: Palette['preview'];
  /** Hue and saturation of the neutral greys (surfaces, borders, muted text). */
  neutral: [number, number];
  /** Dark-mode neutral hue and saturation (taken from the dark background). */
  neutralDark: [number, number];
  /** Text drawn on the accent colour (bright accents need dark text). */
  accentForeground: 'dark' | 'light';
  /** Primary colour used in dark mode, where the deep brand colour would vanish. */
  darkPrimary: string;
  darkPrimaryForeground: 'dark' | 'light';
}

type Hsl = [number, number, number];

export function hexToHsl(hex: string): Hsl {
  const value = hex.replace('#', '');
  const r = parseInt(value.slice(0, 2), 16) / 255;
  const g = parseInt(value.slice(2, 4), 16) / 255;
  const b = parseInt(value.slice(4, 6), 16) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return [Math.round(h), Math.round(s * 100), Math.round(l * 100)];
}

const triple = ([h, s, l]: Hsl, alpha?: number) =>
  alpha === undefined ? `${h} ${s}% ${l}%` : `${h} ${s}% ${l}% / ${alpha}`;
const clamp = (n: number) => Math.max(0, Math.min(100, Math.round(n)));
const withL = ([h, s]: Hsl, l: number): Hsl => [h, s, clamp(l)];
const withSL = ([h]: Hsl, s: number, l: number): Hsl => [h, clamp(s), clamp(l)];

const DARK_TEXT: Hsl = [230, 30, 10];
const WHITE: Hsl = [0, 0, 100];
const OVERLAY_ALPHAS = [2, 3, 4, 5, 6, 8, 10, 12, 16, 20];

// Status colours are shared by every palette so that meaning never changes with taste.
const STATUS = {
  light: { success: [142, 64, 36], creative: [268, 60, 55], warning: [36, 92, 48], destructive: [0, 72, 50] },
  dark: { success: [142, 60, 48], creative: [268, 70, 68], warning: [38, 92, 55], destructive: [0, 70, 58] },
} satisfies Record<ResolvedTheme, Record<string, Hsl>>;

function gradient(from: Hsl, to: Hsl): string {
  return `linear-gradient(135deg, hsl(${triple(from)}) 0%, hsl(${triple(to)}) 100%)`;
}

function buildLight(seed: PaletteSeed): Record<string, string> {
  const primary = hexToHsl(seed.preview.primary);
  const accent = hexToHsl(seed.preview.accent);
  const bg = hexToHsl(seed.preview.lightBackground);
  const [nh, ns] = seed.neutral;
  const n = (l: number): Hsl => [nh, ns, l];
  const fg = withSL(primary, Math.min(primary[1], 40), 12);
  const accentFg = seed.accentForeground === 'dark' ? fg : WHITE;
  const shadowTint = (a: number) => `hsl(${triple(primary, a)})`;
  const vars: Record<string, string> = {
    '--bg-primary': triple(bg),
    '--bg-secondary': triple(n(95)),
    '--background': triple(bg),
    '--surface-primary': triple(WHITE),
    '--surface-secondary': triple(n(96)),
    '--surface-tertiary': triple(n(93)),
    '--surface-glass': triple(WHITE, 0.72),
    '--surface-glass-hover': triple(WHITE, 0.88),
    '--foreground': triple(fg),
    '--text-primary': triple(fg),
    '--text-secondary': triple(withSL(primary, 14, 32)),
    '--text-tertiary': triple(n(46)),
    '--text-muted': triple(n(58)),
    '--card': triple(WHITE),
    '--card-hover': triple(n(97)),
    '--card-foreground': triple(fg),
    '--popover': triple(WHITE),
    '--popover-foreground': triple(fg),
    '--primary': triple(primary),
    '--primary-foreground': triple(WHITE),
    '--primary-muted': triple(withSL(primary, Math.min(primary[1] + 10, 60), 94)),
    '--secondary': triple(n(94)),
    '--secondary-foreground': triple(fg),
    '--muted': triple(n(95)),
    '--muted-foreground': triple(n(44)),
    '--accent': triple(accent),
    '--accent-foreground': triple(accentFg),
    '--border': triple(n(89)),
    '--border-subtle': triple(n(93)),
    '--border-accent': triple(accent, 0.45),
    '--input': triple(n(87)),
    '--ring': triple(withL(primary, Math.max(primary[2], 35))),
    '--sidebar-background': triple(n(97)),
    '--sidebar-foreground': triple(withSL(primary, 14, 26)),
    '--sidebar-primary': triple(primary),
    '--sidebar-primary-foreground': triple(WHITE),
    '--sidebar-accent': triple(n(93)),
    '--sidebar-accent-foreground': triple(fg),
    '--sidebar-border': triple(n(90)),
    '--sidebar-ring': triple(accent),
    '--gradient-primary': gradient(primary, withL(primary, primary[2] + 18)),
    '--gradient-secondary': gradient(n(97), n(92)),
    '--gradient-success': gradient(STATUS.light.success, withL(STATUS.light.success, 46)),
    '--gradient-creative': gradient(STATUS.light.creative, withL(STATUS.light.creative, 65)),
    '--gradient-warning': gradient(STATUS.light.warning, withL(STATUS.light.warning, 58)),
    '--glass-bg': triple(WHITE, 0.7),
    '--glass-border': triple(n(80), 0.5),
    '--glass-shadow': `0 8px 32px ${shadowTint(0.08)}`,
    '--glass-glow': `0 0 0 1px ${`hsl(${triple(accent, 0.18)})`}`,
    '--shadow-glow': `0 0 24px hsl(${triple(accent, 0.25)})`,
    '--shadow-warm': `0 8px 24px hsl(${triple(accent, 0.18)})`,
    '--cta-primary': triple(primary),
    '--cta-primary-hover': triple(withL(primary, primary[2] + 8)),
    '--cta-primary-foreground': triple(WHITE),
    '--cta-secondary': triple(n(94)),
    '--cta-secondary-foreground': triple(fg),
    '--section-divider': triple(n(90)),
    '--apple-blue': triple(primary),
    '--apple-blue-light': triple(withL(primary, primary[2] + 20)),
    '--apple-blue-dark': triple(withL(primary, primary[2] - 6)),
    '--apple-blue-muted': triple(withSL(primary, 30, 92)),
    '--warm-orange': triple([24, 88, 54]),
    '--warm-pink': triple([338, 72, 60]),
    '--sage-green': triple([150, 24, 46]),
    '--shadow-sm': `0 1px 2px 0 ${shadowTint(0.05)}`,
    '--shadow': `0 1px 3px 0 ${shadowTint(0.08)}, 0 1px 2px -1px ${shadowTint(0.08)}`,
    '--shadow-md': `0 4px 8px -2px ${shadowTint(0.08)}, 0 2px 4px -2px ${shadowTint(0.06)}`,
    '--shadow-lg': `0 12px 24px -6px ${shadowTint(0.12)}, 0 4px 8px -4px ${shadowTint(0.06)}`,
    '--shadow-xl': `0 24px 48px -12px ${shadowTint(0.18)}`,
  };
  for (const [name, value] of Object.entries(STATUS.light)) {
    vars[`--${name}`] = triple(value);
    vars[`--${name}-foreground`] = triple(name === 'warning' ? DARK_TEXT : WHITE);
  }
  for (const a of OVERLAY_ALPHAS) vars[`--overlay-${a}`] = triple([0, 0, 0], a / 100);
  return vars;
}

function buildDark(seed: PaletteSeed): Record<string, string> {
  const accent = hexToHsl(seed.preview.accent);
  const bg = hexToHsl(seed.preview.darkBackground);
  const primary = hexToHsl(seed.darkPrimary);
  const [nh, ns] = seed.neutralDark;
  const n = (l: number): Hsl => [nh, ns, l];
  const fg: Hsl = [nh, Math.min(ns, 20), 95];
  const primaryFg = seed.darkPrimaryForeground === 'dark' ? withL(bg, 8) : WHITE;
  const accentFg = seed.accentForeground === 'dark' ? withL(bg, 8) : WHITE;
  const shadow = (a: number) => `hsl(${triple([0, 0, 0], a)})`;
  const vars: Record<string, string> = {
    '--bg-primary': triple(bg),
    '--bg-secondary': triple(withL(bg, bg[2] + 3)),
    '--background': triple(bg),
    '--surface-primary': triple(withL(bg, bg[2] + 4)),
    '--surface-secondary': triple(withL(bg, bg[2] + 7)),
    '--surface-tertiary': triple(withL(bg, bg[2] + 11)),
    '--surface-glass': triple(withL(bg, bg[2] + 5), 0.72),
    '--surface-glass-hover': triple(withL(bg, bg[2] + 8), 0.88),
    '--foreground': triple(fg),
    '--text-primary': triple(fg),
    '--text-secondary': triple(n(76)),
    '--text-tertiary': triple(n(60)),
    '--text-muted': triple(n(48)),
    '--card': triple(withL(bg, bg[2] + 4)),
    '--card-hover': triple(withL(bg, bg[2] + 7)),
    '--card-foreground': triple(fg),
    '--popover': triple(withL(bg, bg[2] + 5)),
    '--popover-foreground': triple(fg),
    '--primary': triple(primary),
    '--primary-foreground': triple(primaryFg),
    '--primary-muted': triple(primary, 0.16),
    '--secondary': triple(withL(bg, bg[2] + 9)),
    '--secondary-foreground': triple(fg),
    '--muted': triple(withL(bg, bg[2] + 8)),
    '--muted-foreground': triple(n(62)),
    '--accent': triple(accent),
    '--accent-foreground': triple(accentFg),
    '--border': triple(withL(bg, bg[2] + 12)),
    '--border-subtle': triple(withL(bg, bg[2] + 8)),
    '--border-accent': triple(accent, 0.45),
    '--input': triple(withL(bg, bg[2] + 14)),
    '--ring': triple(primary),
    '--sidebar-background': triple(withL(bg, Math.max(bg[2] - 2, 3))),
    '--sidebar-foreground': triple(n(80)),
    '--sidebar-primary': triple(primary),
    '--sidebar-primary-foreground': triple(primaryFg),
    '--sidebar-accent': triple(withL(bg, bg[2] + 8)),
    '--sidebar-accent-foreground': triple(fg),
    '--sidebar-border': triple(withL(bg, bg[2] + 9)),
    '--sidebar-ring': triple(accent),
    '--gradient-primary': gradient(primary, withL(primary, primary[2] - 14)),
    '--gradient-secondary': gradient(withL(bg, bg[2] + 8), withL(bg, bg[2] + 3)),
    '--gradient-success': gradient(STATUS.dark.success, withL(STATUS.dark.success, 38)),
    '--gradient-creative': gradient(STATUS.dark.creative, withL(STATUS.dark.creative, 55)),
    '--gradient-warning': gradient(STATUS.dark.warning, withL(STATUS.dark.warning, 45)),
    '--glass-bg': triple(withL(bg, bg[2] + 5), 0.6),
    '--glass-border': triple([0, 0, 100], 0.08),
    '--glass-shadow': `0 8px 32px ${shadow(0.4)}`,
    '--glass-glow': `0 0 0 1px hsl(${triple(accent, 0.22)})`,
    '--shadow-glow': `0 0 28px hsl(${triple(accent, 0.3)})`,
    '--shadow-warm': `0 8px 24px hsl(${triple(accent, 0.22)})`,
    '--cta-primary': triple(primary),
    '--cta-primary-hover': triple(withL(primary, primary[2] + 6)),
    '--cta-primary-foreground': triple(primaryFg),
    '--cta-secondary': triple(withL(bg, bg[2] + 9)),
    '--cta-secondary-foreground': triple(fg),
    '--apple-blue': triple(primary),
    '--apple-blue-light': triple(withL(primary, primary[2] + 12)),
    '--apple-blue-dark': triple(withL(primary, primary[2] - 12)),
    '--apple-blue-muted': triple(primary, 0.2),
    '--warm-orange': triple([24, 90, 60]),
    '--warm-pink': triple([338, 80, 68]),
    '--sage-green': triple([150, 28, 58]),
    '--shadow-sm': `0 1px 2px 0 ${shadow(0.3)}`,
    '--shadow': `0 1px 3px 0 ${shadow(0.4)}, 0 1px 2px -1px ${shadow(0.4)}`,
    '--shadow-md': `0 4px 8px -2px ${shadow(0.45)}, 0 2px 4px -2px ${shadow(0.35)}`,
    '--shadow-lg': `0 12px 24px -6px ${shadow(0.5)}, 0 4px 8px -4px ${shadow(0.35)}`,
    '--shadow-xl': `0 24px 48px -12px ${shadow(0.6)}`,
  };
  for (const [name, value] of Object.entries(STATUS.dark)) {
    vars[`--${name}`] = triple(value);
    vars[`--${name}-foreground`] = triple(name === 'warning' ? DARK_TEXT : WHITE);
  }
  for (const a of OVERLAY_ALPHAS) vars[`--overlay-${a}`] = triple([0, 0, 100], a / 100);
  return vars;
}

const SEEDS: PaletteSeed[] = [
  {
    id: 'original',
    name: 'Quorvel Original',
    description: 'Deep Indigo + Electric Green',
    preview: { primary: '#1B1F3B', accent: '#00E676', lightBackground: '#FAFAFA', darkBackground: '#0F1129' },
    neutral: [230, 12],
    neutralDark: [233, 20],
    accentForeground: 'dark',
    darkPrimary: '#00E676',
    darkPrimaryForeground: 'dark',
  },
  {
    id: 'quorvel',
    name: 'The Quorvel',
    description: 'Slate Navy + Burnished Copper',
    preview: { primary: '#1C2A3A', accent: '#D4723C', lightBackground: '#FAFAF8', darkBackground: '#111A24' },
    neutral: [40, 8],
    neutralDark: [212, 18],
    accentForeground: 'light',
    darkPrimary: '#E08A57',
    darkPrimaryForeground: 'dark',
  },
  {
    id: 'observatory',
    name: 'The Observatory',
    description: 'Deep Teal + Signal Gold',
    preview: { primary: '#0D3B3E', accent: '#E6A817', lightBackground: '#F7FAFA', darkBackground: '#091E20' },
    neutral: [184, 14],
    neutralDark: [185, 22],
    accentForeground: 'dark',
    darkPrimary: '#E6A817',
    darkPrimaryForeground: 'dark',
  },
  {
    id: 'linear',
    name: 'Graphite',
    description: 'Dark silver, monochrome',
    preview: { primary: '#2E2E33', accent: '#B3B3B3', lightBackground: '#F6F6F7', darkBackground: '#09090B' },
    neutral: [240, 5],
    neutralDark: [240, 5],
    accentForeground: 'dark',
    darkPrimary: '#E4E4E7',
    darkPrimaryForeground: 'dark',
  },
];

export const PALETTES: readonly Palette[] = SEEDS.map((seed) => ({
  id: seed.id,
  name: seed.name,
  description: seed.description,
  preview: seed.preview,
  light: buildLight(seed),
  dark: buildDark(seed),
}));

export const DEFAULT_PALETTE_ID = 'original';

/** The palette with this id; unknown ids fall back to "original". */
export function getPalette(id: string | undefined): Palette {
  return PALETTES.find((p) => p.id === id) ?? PALETTES.find((p) => p.id === DEFAULT_PALETTE_ID)!;
}

/** Every variable a palette sets, in both modes (the dark set has no section divider). */
export const PALETTE_VARIABLES = Object.keys(PALETTES[0].light);
