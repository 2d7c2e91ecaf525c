// Writes preferences onto the document: classes, data attributes and CSS
// variables of the root element. Each function applies one concern so that a
// setter can re-apply only its own effect.
import { EDITOR_FONT_PRESETS, UI_FONT_PRESETS, ensureWebFontStylesheet, findFontPreset, fontStackWithEmoji } from './fonts';
import { PALETTE_VARIABLES, getPalette } from './palettes';
import { getRadiusPreset } from './radii';
import type { FontSize, ResolvedTheme, ThemeChoice, UserPreferences } from './types';

export const DARK_QUERY = '(prefers-color-scheme: dark)';

export function systemPrefersDark(win: Window = window): boolean {
  return typeof win.matchMedia === 'function' && win.matchMedia(DARK_QUERY).matches;
}

export function resolveTheme(theme: ThemeChoice | string, systemDark: boolean): ResolvedTheme {
  if (theme === 'dark' || theme === 'light') return theme;
  return systemDark ? 'dark' : 'light';
}

export function applyResolvedTheme(root: HTMLElement, resolved: ResolvedTheme): void {
  root.classList.toggle('dark', resolved === 'dark');
  root.setAttribute('data-theme', resolved);
  root.style.colorScheme = resolved;
}

export function applyPalette(root: HTMLElement, paletteId: string, resolved: ResolvedTheme): void {
  const palette = getPalette(paletteId);
  const vars = resolved === 'dark' ? palette.dark : palette.light;
  // Clear first: a variable that only one mode sets (the section divider) must
  // not survive a switch to the other mode.
  for (const name of PALETTE_VARIABLES) root.style.removeProperty(name);
  for (const [name, value] of Object.entries(vars)) root.style.setProperty(name, value);
  root.setAttribute('data-palette', palette.id);
}

export function applyUiFont(root: HTMLElement, fontId: string): void {
  const preset = findFontPreset(UI_FONT_PRESETS, fontId);
  root.style.setProperty('--font-sans', fontStackWithEmoji(preset));
  if (preset.webFont) ensureWebFontStylesheet(root.ownerDocument, preset.webFont);
}

export function applyEditorFont(root: HTMLElement, fontId: string): void {
  const preset = findFontPreset(EDITOR_FONT_PRESETS, fontId);
  root.style.setProperty('--font-mono', fontStackWithEmoji(preset));
  if (preset.webFont) ensureWebFontStylesheet(root.ownerDocument, preset.webFont);
}

export function applyBorderRadius(root: HTMLElement, radiusId: string): void {
  const [sm, base, lg, xl] = getRadiusPreset(radiusId).values;
  root.style.setProperty('--radius-sm', sm);
  root.style.setProperty('--radius', base);
  root.style.setProperty('--radius-lg', lg);
  root.style.setProperty('--radius-xl', xl);
}

const FONT_SIZES: Record<FontSize, string> = { small: '14px', medium: '16px', large: '18px' };

export function applyFontSize(root: HTMLElement, size: string): void {
  const px = FONT_SIZES[size as FontSize] ?? FONT_SIZES.medium;
  root.style.setProperty('--font-size-base', px);
  root.style.setProperty('--font-size-editor', px);
  root.setAttribute('data-font-size', size in FONT_SIZES ? size : 'medium');
}

export function applyToolbarStyle(root: HTMLElement, style: string): void {
  root.setAttribute('data-toolbar-style', style);
}

export function applyLineNumbers(root: HTMLElement, show: boolean): void {
  root.setAttribute('data-line-numbers', String(show));
}

export function applySpellCheck(root: HTMLElement, enabled: boolean): void {
  root.setAttribute('data-spellcheck', String(enabled));
}

/** Applies every visual preference; returns the resolved theme. */
export function applyAll(root: HTMLElement, prefs: UserPreferences, systemDark: boolean): ResolvedTheme {
  const resolved = resolveTheme(prefs.theme, systemDark);
  applyResolvedTheme(root, resolved);
  applyPalette(root, prefs.palette, resolved);
  applyUiFont(root, prefs.uiFont);
  applyEditorFont(root, prefs.editorFont);
  applyBorderRadius(root, prefs.borderRadius);
  applyFontSize(root, prefs.fontSize);
  applyToolbarStyle(root, prefs.toolbarStyle);
  applyLineNumbers(root, prefs.showLineNumbers);
  applySpellCheck(root, prefs.spellCheck);
  return resolved;
}
