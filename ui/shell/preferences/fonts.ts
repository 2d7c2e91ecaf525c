// Font presets and the bundled web fonts behind them. The fonts ship with the
// interface (no web-font service): the desktop window's policy only allows fonts
// from its own origin, and the program must look the same offline.

import inter_300 from '@fontsource/inter/files/inter-latin-300-normal.woff2?url';
import inter_400 from '@fontsource/inter/files/inter-latin-400-normal.woff2?url';
import inter_500 from '@fontsource/inter/files/inter-latin-500-normal.woff2?url';
import inter_600 from '@fontsource/inter/files/inter-latin-600-normal.woff2?url';
import inter_700 from '@fontsource/inter/files/inter-latin-700-normal.woff2?url';
import jetbrains_mono_300 from '@fontsource/jetbrains-mono/files/jetbrains-mono-latin-300-normal.woff2?url';
import jetbrains_mono_400 from '@fontsource/jetbrains-mono/files/jetbrains-mono-latin-400-normal.woff2?url';
import jetbrains_mono_500 from '@fontsource/jetbrains-mono/files/jetbrains-mono-latin-500-normal.woff2?url';
import jetbrains_mono_600 from '@fontsource/jetbrains-mono/files/jetbrains-mono-latin-600-normal.woff2?url';
import jetbrains_mono_700 from '@fontsource/jetbrains-mono/files/jetbrains-mono-latin-700-normal.woff2?url';
import space_grotesk_300 from '@fontsource/space-grotesk/files/space-grotesk-latin-300-normal.woff2?url';
import space_grotesk_400 from '@fontsource/space-grotesk/files/space-grotesk-latin-400-normal.woff2?url';
import space_grotesk_500 from '@fontsource/space-grotesk/files/space-grotesk-latin-500-normal.woff2?url';
import space_grotesk_600 from '@fontsource/space-grotesk/files/space-grotesk-latin-600-normal.woff2?url';
import space_grotesk_700 from '@fontsource/space-grotesk/files/space-grotesk-latin-700-normal.woff2?url';
import fira_code_300 from '@fontsource/fira-code/files/fira-code-latin-300-normal.woff2?url';
import fira_code_400 from '@fontsource/fira-code/files/fira-code-latin-400-normal.woff2?url';
import fira_code_500 from '@fontsource/fira-code/files/fira-code-latin-500-normal.woff2?url';
import fira_code_600 from '@fontsource/fira-code/files/fira-code-latin-600-normal.woff2?url';
import fira_code_700 from '@fontsource/fira-code/files/fira-code-latin-700-normal.woff2?url';
import cascadia_code_300 from '@fontsource/cascadia-code/files/cascadia-code-latin-300-normal.woff2?url';
import cascadia_code_400 from '@fontsource/cascadia-code/files/cascadia-code-latin-400-normal.woff2?url';
import cascadia_code_500 from '@fontsource/cascadia-code/files/cascadia-code-latin-500-normal.woff2?url';
import cascadia_code_600 from '@fontsource/cascadia-code/files/cascadia-code-latin-600-normal.woff2?url';
import cascadia_code_700 from '@fontsource/cascadia-code/files/cascadia-code-latin-700-normal.woff2?url';

export interface FontPreset {
  id: string;
  name: string;
  stack: string;
  /** Family name of the web font to load, or null for system fonts. */
  webFont: string | null;
}

export const EMOJI_FONTS = "'Apple Color Emoji', 'Segoe UI Emoji', 'Noto Color Emoji'";

export const UI_FONT_PRESETS: readonly FontPreset[] = [
  { id: 'inter', name: 'Inter', stack: "'Inter', 'SF Pro Display', 'Segoe UI', system-ui, sans-serif", webFont: 'Inter' },
  {
    id: 'jetbrains-mono',
    name: 'JetBrains Mono',
    stack: "'JetBrains Mono', 'SF Mono', 'Cascadia Code', Consolas, monospace",
    webFont: 'JetBrains Mono',
  },
  { id: 'space-grotesk', name: 'Space Grotesk', stack: "'Space Grotesk', 'Inter', system-ui, sans-serif", webFont: 'Space Grotesk' },
  {
    id: 'system',
    name: 'System',
    stack: "system-ui, -apple-system, 'Segoe UI', Roboto, 'Helvetica Neue', sans-serif",
    webFont: null,
  },
];

export const EDITOR_FONT_PRESETS: readonly FontPreset[] = [
  UI_FONT_PRESETS[1],
  { id: 'fira-code', name: 'Fira Code', stack: "'Fira Code', 'JetBrains Mono', Consolas, monospace", webFont: 'Fira Code' },
  {
    id: 'cascadia-code',
    name: 'Cascadia Code',
    stack: "'Cascadia Code', 'Cascadia Mono', Consolas, monospace",
    webFont: 'Cascadia Code',
  },
];

/** The preset with this id; unknown ids use the first preset of the list. */
export function findFontPreset(presets: readonly FontPreset[], id: string | undefined): FontPreset {
  return presets.find((p) => p.id === id) ?? presets[0];
}

/** The value of --font-sans / --font-mono for a preset. */
export function fontStackWithEmoji(preset: FontPreset): string {
  return `${preset.stack}, ${EMOJI_FONTS}`;
}

/** Element id of a web font's stylesheet: "gfont-" + family in lower case, spaces as "-". */
export function fontStylesheetId(family: string): string {
  return `gfont-${family.toLowerCase().replace(/ /g, '-')}`;
}

export const WEB_FONT_WEIGHTS = [300, 400, 500, 600, 700] as const;

// Latin subset, weights 300-700, as files emitted by the bundler next to the
// interface; each `?url` import is the address of the emitted file.
const FONT_FILES: Record<string, Record<number, string>> = {
  'Inter': { 300: inter_300, 400: inter_400, 500: inter_500, 600: inter_600, 700: inter_700 },
  'JetBrains Mono': { 300: jetbrains_mono_300, 400: jetbrains_mono_400, 500: jetbrains_mono_500, 600: jetbrains_mono_600, 700: jetbrains_mono_700 },
  'Space Grotesk': { 300: space_grotesk_300, 400: space_grotesk_400, 500: space_grotesk_500, 600: space_grotesk_600, 700: space_grotesk_700 },
  'Fira Code': { 300: fira_code_300, 400: fira_code_400, 500: fira_code_500, 600: fira_code_600, 700: fira_code_700 },
  'Cascadia Code': { 300: cascadia_code_300, 400: cascadia_code_400, 500: cascadia_code_500, 600: cascadia_code_600, 700: cascadia_code_700 },
};

function filesOf(family: string): { weight: number; url: string }[] {
  return Object.entries(FONT_FILES[family] ?? {}).map(([weight, url]) => ({ weight: Number(weight), url }));
}

/** The @font-face rules of a bundled family (weights 300-700, swap display). */
export function fontFaceCss(family: string): string {
  return filesOf(family)
    .map(
      ({ weight, url }) =>
        `@font-face{font-family:'${family}';font-style:normal;font-display:swap;font-weight:${weight};` +
        `src:url(${JSON.stringify(url)}) format('woff2');unicode-range:U+0000-00FF,U+0131,U+0152-0153,` +
        `U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD;}`,
    )
    .join('\n');
}

/**
 * Adds the stylesheet of a web font to the document head, once per family.
 * Returns the element (existing or new).
 */
export function ensureWebFontStylesheet(doc: Document, family: string): HTMLStyleElement {
  const id = fontStylesheetId(family);
  const existing = doc.getElementById(id);
  if (existing) return existing as HTMLStyleElement;
  const style = doc.createElement('style');
  style.id = id;
  style.dataset.fontFamily = family;
  style.textContent = fontFaceCss(family);
  doc.head.appendChild(style);
  return style;
}
