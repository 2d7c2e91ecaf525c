// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PALETTES, PALETTE_VARIABLES, getPalette } from './palettes';
import { PREFERENCES_STORAGE_KEY, createPreferencesStore, stopFollowingSystemTheme } from './preferencesStore';
import { DEFAULT_PREFERENCES } from './types';
import { fontStylesheetId } from './fonts';
import { aiService } from '../../ai';

// A controllable stand-in for the operating system's colour-scheme query.
function installSystemScheme(initialDark: boolean) {
  let dark = initialDark;
  const listeners = new Set<(e: MediaQueryListEvent) => void>();
  window.matchMedia = vi.fn((query: string) => ({
    get matches() {
      return query.includes('dark') ? dark : false;
    },
    media: query,
    addEventListener: (_: string, fn: (e: MediaQueryListEvent) => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: (e: MediaQueryListEvent) => void) => listeners.delete(fn),
  })) as unknown as typeof window.matchMedia;
  return {
    setDark(next: boolean) {
      dark = next;
      for (const fn of listeners) fn({ matches: next } as MediaQueryListEvent);
    },
  };
}

const root = () => document.documentElement;
const cssVar = (name: string) => root().style.getPropertyValue(name);

beforeEach(() => {
  localStorage.clear();
  root().className = '';
  root().removeAttribute('style');
  document.head.innerHTML = '';
});
afterEach(() => stopFollowingSystemTheme());

describe('palettes', () => {
  it('give every palette the same full variable set in both modes, as HSL triples', () => {
    const colourLike = /^\d{1,3} \d{1,3}% \d{1,3}%( \/ [\d.]+)?$/;
    for (const palette of PALETTES) {
      expect(Object.keys(palette.light).sort()).toEqual([...PALETTE_VARIABLES].sort());
      // The section divider is a light-mode variable only.
      expect(Object.keys(palette.dark).sort()).toEqual(PALETTE_VARIABLES.filter((v) => v !== '--section-divider').sort());
      for (const name of ['--background', '--foreground', '--primary', '--accent', '--border', '--overlay-6', '--sidebar-ring']) {
        expect(palette.light[name], `${palette.id} light ${name}`).toMatch(colourLike);
        expect(palette.dark[name], `${palette.id} dark ${name}`).toMatch(colourLike);
      }
    }
  });

  it('use black overlays in light mode and white ones in dark mode at the alpha of their name', () => {
    const p = getPalette('observatory');
    expect(p.light['--overlay-6']).toBe('0 0% 0% / 0.06');
    expect(p.dark['--overlay-6']).toBe('0 0% 100% / 0.06');
    expect(p.dark['--overlay-20']).toBe('0 0% 100% / 0.2');
  });

  it('derive the original palette from its brand colours', () => {
    const p = getPalette('original');
    expect(p.light['--primary']).toBe('233 37% 17%');
    expect(p.light['--background']).toBe('0 0% 98%');
    expect(p.dark['--background']).toBe('235 46% 11%');
    expect(p.light['--shadow-sm']).toContain('233 37% 17%');
  });
});

describe('preferences store', () => {
  it('starts from the defaults and persists { state, version } under its key', () => {
    installSystemScheme(false);
    const store = createPreferencesStore();
    expect(store.getState().theme).toBe('system');
    store.getState().setPalette('quorvel');
    const stored = JSON.parse(localStorage.getItem(PREFERENCES_STORAGE_KEY)!);
    expect(stored.version).toBe(0);
    expect(stored.state).toEqual({ ...DEFAULT_PREFERENCES, palette: 'quorvel' });
    expect(stored.state.resolvedTheme).toBeUndefined();
  });

  it('merges stored fields over the defaults', () => {
    installSystemScheme(false);
    localStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify({ state: { theme: 'dark', uiFont: 'system' }, version: 0 }));
    const state = createPreferencesStore().getState();
    expect(state.theme).toBe('dark');
    expect(state.uiFont).toBe('system');
    expect(state.editorFont).toBe('jetbrains-mono');
  });

  it('keeps the defaults when the stored version differs (and logs an error)', () => {
    installSystemScheme(false);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify({ state: { theme: 'dark' }, version: 3 }));
    expect(createPreferencesStore().getState().theme).toBe('system');
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });

  it('keeps the defaults when the stored entry cannot be parsed', () => {
    installSystemScheme(false);
    localStorage.setItem(PREFERENCES_STORAGE_KEY, '{not json');
    expect(createPreferencesStore().getState().palette).toBe('original');
  });

  it('shows the "original" palette for an unknown stored palette id', () => {
    installSystemScheme(false);
    localStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify({ state: { palette: 'neon-dream', theme: 'light' }, version: 0 }));
    createPreferencesStore().getState().initialize();
    expect(root().getAttribute('data-palette')).toBe('original');
    expect(cssVar('--primary')).toBe(getPalette('original').light['--primary']);
  });

  it('follows the operating system at once while the theme is "system"', () => {
    const os = installSystemScheme(false);
    const store = createPreferencesStore();
    store.getState().updatePreferences({ palette: 'observatory' });
    store.getState().initialize();
    expect(root().classList.contains('dark')).toBe(false);
    expect(cssVar('--background')).toBe(getPalette('observatory').light['--background']);
    expect(cssVar('--section-divider')).not.toBe('');

    os.setDark(true);
    expect(store.getState().resolvedTheme).toBe('dark');
    expect(root().classList.contains('dark')).toBe(true);
    expect(root().getAttribute('data-theme')).toBe('dark');
    expect(cssVar('--background')).toBe(getPalette('observatory').dark['--background']);
    expect(cssVar('--section-divider')).toBe('');

    os.setDark(false);
    expect(root().classList.contains('dark')).toBe(false);
    expect(cssVar('--background')).toBe(getPalette('observatory').light['--background']);
  });

  it('ignores the operating system while an explicit theme is chosen', () => {
    const os = installSystemScheme(false);
    const store = createPreferencesStore();
    store.getState().initialize();
    store.getState().setTheme('light');
    os.setDark(true);
    expect(root().classList.contains('dark')).toBe(false);
    store.getState().setTheme('dark');
    expect(root().classList.contains('dark')).toBe(true);
  });

  it('adds one stylesheet per web font however often it is chosen', () => {
    installSystemScheme(false);
    const store = createPreferencesStore();
    store.getState().initialize();
    store.getState().setUiFont('space-grotesk');
    store.getState().setUiFont('inter');
    store.getState().setUiFont('space-grotesk');
    store.getState().setEditorFont('jetbrains-mono');
    store.getState().setUiFont('jetbrains-mono');
    const ids = [...document.head.querySelectorAll('[id^="gfont-"]')].map((el) => el.id).sort();
    expect(ids).toEqual(['gfont-inter', 'gfont-jetbrains-mono', 'gfont-space-grotesk']);
    expect(document.getElementById(fontStylesheetId('Space Grotesk'))!.textContent).toMatch(/font-weight:700/);
    expect(document.getElementById('gfont-inter')!.textContent).toMatch(/font-display:swap/);
  });

  it('writes font stacks with the emoji fonts and falls back to the first preset', () => {
    installSystemScheme(false);
    const store = createPreferencesStore();
    store.getState().updatePreferences({ uiFont: 'system', editorFont: 'comic-mono' });
    expect(cssVar('--font-sans')).toBe(
      "system-ui, -apple-system, 'Segoe UI', Roboto, 'Helvetica Neue', sans-serif, 'Apple Color Emoji', 'Segoe UI Emoji', 'Noto Color Emoji'",
    );
    expect(cssVar('--font-mono').startsWith("'JetBrains Mono'")).toBe(true);
    expect(document.getElementById('gfont-system')).toBeNull();
  });

  it.each([
    ['sharp', ['0.125rem', '0.25rem', '0.375rem', '0.5rem']],
    ['moderate', ['0.375rem', '0.5rem', '0.75rem', '1rem']],
    ['soft', ['0.5rem', '0.75rem', '1rem', '1.5rem']],
    ['bubbly', ['0.375rem', '0.5rem', '0.75rem', '1rem']],
  ])('radius preset %s', (id, values) => {
    installSystemScheme(false);
    createPreferencesStore().getState().setBorderRadius(id);
    expect(['--radius-sm', '--radius', '--radius-lg', '--radius-xl'].map(cssVar)).toEqual(values);
  });

  it('sets font size and the other root attributes', () => {
    installSystemScheme(false);
    const store = createPreferencesStore();
    store.getState().initialize();
    expect(root().getAttribute('data-font-size')).toBe('medium');
    expect(root().getAttribute('data-toolbar-style')).toBe('fixed');
    expect(root().getAttribute('data-line-numbers')).toBe('false');
    expect(root().getAttribute('data-spellcheck')).toBe('true');
    store.getState().setFontSize('large');
    expect(cssVar('--font-size-base')).toBe('18px');
    expect(cssVar('--font-size-editor')).toBe('18px');
    store.getState().setShowLineNumbers(true);
    expect(root().getAttribute('data-line-numbers')).toBe('true');
  });

  it('mirrors a chosen provider at start-up but never a key; clear keys move to the encrypted store', async () => {
    installSystemScheme(false);
    localStorage.setItem(
      PREFERENCES_STORAGE_KEY,
      JSON.stringify({ state: { aiProvider: 'kavrinel', anthropicApiKey: 'sk-ant-clear-1234', openaiApiKey: 'sk-openai-clear' }, version: 0 }),
    );
    localStorage.setItem('api_key_openai', 'sk-openai-clear');
    const store = createPreferencesStore();
    store.getState().initialize();
    expect(localStorage.getItem('ai_provider')).toBe('kavrinel');
    expect(localStorage.getItem('api_key_anthropic')).toBeNull();
    await vi.waitFor(() => expect(store.getState().anthropicApiKey).toBe(''));
    expect(store.getState().openaiApiKey).toBe('');
    expect(localStorage.getItem('api_key_openai')).toBeNull();
    for (let i = 0; i < localStorage.length; i++) {
      const value = localStorage.getItem(localStorage.key(i)!)!;
      expect(value).not.toContain('sk-ant-clear-1234');
      expect(value).not.toContain('sk-openai-clear');
    }
    expect(localStorage.getItem('quorvel_user_ai_key')).toMatch(/^enc:v1:/);
    expect(await aiService.getUserAIKey()).toBe('sk-ant-clear-1234');
    await aiService.setUserAIKey(null);
  });

  it('choosing Off writes none, and it holds across a restart; an untouched default writes nothing', () => {
    installSystemScheme(false);
    createPreferencesStore().getState().initialize();
    expect(localStorage.getItem('ai_provider')).toBeNull();
    const store = createPreferencesStore();
    store.getState().setPreference('aiProvider', 'kavrinel');
    expect(localStorage.getItem('ai_provider')).toBe('kavrinel');
    store.getState().setPreference('aiProvider', 'none');
    expect(localStorage.getItem('ai_provider')).toBe('none');
    createPreferencesStore().getState().initialize();
    expect(localStorage.getItem('ai_provider')).toBe('none');
  });

  it('resetToDefaults restores and applies the defaults', () => {
    installSystemScheme(false);
    const store = createPreferencesStore();
    store.getState().updatePreferences({ theme: 'dark', palette: 'linear', borderRadius: 'soft' });
    expect(root().classList.contains('dark')).toBe(true);
    store.getState().resetToDefaults();
    expect(store.getState().palette).toBe('original');
    expect(root().classList.contains('dark')).toBe(false);
    expect(cssVar('--radius')).toBe('0.5rem');
  });
});
