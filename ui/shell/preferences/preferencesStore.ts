import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import {
  DARK_QUERY,
  applyAll,
  applyBorderRadius,
  applyEditorFont,
  applyFontSize,
  applyLineNumbers,
  applyPalette,
  applyResolvedTheme,
  applySpellCheck,
  applyToolbarStyle,
  applyUiFont,
  resolveTheme,
  systemPrefersDark,
} from './applyPreferences';
import { setRemoteImagesAllowed } from '../../markdown/sanitize';
import { aiService } from '../../ai';
import { DEFAULT_PREFERENCES, PREFERENCE_FIELDS, type ResolvedTheme, type ThemeChoice, type UserPreferences } from './types';

export const PREFERENCES_STORAGE_KEY = 'kavrinel-user-preferences';
export const PREFERENCES_VERSION = 0;

// Key fields an earlier version kept in clear among the preferences (and mirrored to
// local storage). Keys are never mirrored now: the AI key store keeps the Anthropic one
// encrypted, and the clear copies are erased.
const CLEAR_KEY_FIELDS = ['openaiApiKey', 'anthropicApiKey', 'googleApiKey'] as const;
const CLEAR_KEY_ENTRIES = ['api_key_openai', 'api_key_gemini'];

export interface PreferencesState extends UserPreferences {
  /** Memory only: the theme actually shown. */
  resolvedTheme: ResolvedTheme;
  initialize(): void;
  updatePreferences(partial: Partial<UserPreferences>): void;
  resetToDefaults(): void;
  setTheme(theme: ThemeChoice): void;
  setPalette(palette: string): void;
  setUiFont(font: string): void;
  setEditorFont(font: string): void;
  setBorderRadius(radius: string): void;
  setFontSize(size: UserPreferences['fontSize']): void;
  setToolbarStyle(style: string): void;
  setShowLineNumbers(show: boolean): void;
  setSpellCheck(enabled: boolean): void;
  setWorkspaceViewMode(mode: UserPreferences['workspaceViewMode']): void;
  /** Any field without a visual effect of its own (editor chrome, AI settings, ...). */
  setPreference<K extends keyof UserPreferences>(key: K, value: UserPreferences[K]): void;
}

function pickPreferences(state: UserPreferences): UserPreferences {
  const out = {} as Record<string, unknown>;
  for (const key of PREFERENCE_FIELDS) out[key] = state[key];
  return out as unknown as UserPreferences;
}

function root(): HTMLElement | null {
  return typeof document === 'undefined' ? null : document.documentElement;
}

function systemDark(): boolean {
  return typeof window !== 'undefined' && systemPrefersDark(window);
}

// `atStartUp`: a provider still at its default (`none`) is not written, so someone who
// never chose leaves the AI entry as it is; a choice made in Settings is written as
// made, `none` included, so that Off stops requests.
function mirrorAiSettings(prefs: UserPreferences, atStartUp: boolean): void {
  if (typeof localStorage === 'undefined') return;
  if (!prefs.aiProvider) return;
  if (atStartUp && prefs.aiProvider === 'none') return;
  localStorage.setItem('ai_provider', prefs.aiProvider);
}

// Hands a clear Anthropic key left in the preferences to the key store, then erases
// every clear copy the preferences held or mirrored.
function retireClearKeys(get: () => UserPreferences, set: (partial: Partial<UserPreferences>) => void): void {
  const anthropic = get().anthropicApiKey;
  const erase = () => {
    if (CLEAR_KEY_FIELDS.some((field) => get()[field])) set({ openaiApiKey: '', anthropicApiKey: '', googleApiKey: '' });
    if (typeof localStorage !== 'undefined') for (const entry of CLEAR_KEY_ENTRIES) localStorage.removeItem(entry);
  };
  if (anthropic) void aiService.adoptClearKey(anthropic).then(erase);
  else erase();
}

// One listener for the operating system's colour scheme, whatever the number of
// initialize() calls; it only acts while the choice is "system".
let stopFollowingSystem: (() => void) | null = null;

function followSystemTheme(get: () => PreferencesState, set: (partial: Partial<PreferencesState>) => void): void {
  if (stopFollowingSystem || typeof window === 'undefined' || typeof window.matchMedia !== 'function') return;
  const query = window.matchMedia(DARK_QUERY);
  const onChange = (event: MediaQueryListEvent) => {
    const state = get();
    if (state.theme !== 'system') return;
    const resolved: ResolvedTheme = event.matches ? 'dark' : 'light';
    const el = root();
    if (el) {
      applyResolvedTheme(el, resolved);
      applyPalette(el, state.palette, resolved);
    }
    set({ resolvedTheme: resolved });
  };
  query.addEventListener('change', onChange);
  stopFollowingSystem = () => query.removeEventListener('change', onChange);
}

/** For tests: forget the operating-system listener so a fresh window can be followed. */
export function stopFollowingSystemTheme(): void {
  stopFollowingSystem?.();
  stopFollowingSystem = null;
}

export function createPreferencesStore() {
  return create<PreferencesState>()(
    persist(
      (set, get) => {
        const applyEverything = () => {
          const el = root();
          const prefs = pickPreferences(get());
          const resolved = el ? applyAll(el, prefs, systemDark()) : resolveTheme(prefs.theme, systemDark());
          set({ resolvedTheme: resolved });
        };
        const withRoot = (fn: (el: HTMLElement) => void) => {
          const el = root();
          if (el) fn(el);
        };
        return {
          ...DEFAULT_PREFERENCES,
          resolvedTheme: 'light',
          initialize() {
            applyEverything();
            mirrorAiSettings(pickPreferences(get()), true);
            retireClearKeys(get, set);
            followSystemTheme(get, set);
          },
          updatePreferences(partial) {
            set(partial);
            applyEverything();
          },
          resetToDefaults() {
            set({ ...DEFAULT_PREFERENCES });
            applyEverything();
          },
          setTheme(theme) {
            const resolved = resolveTheme(theme, systemDark());
            set({ theme, resolvedTheme: resolved });
            withRoot((el) => {
              applyResolvedTheme(el, resolved);
              applyPalette(el, get().palette, resolved);
            });
          },
          setPalette(palette) {
            set({ palette });
            withRoot((el) => applyPalette(el, palette, get().resolvedTheme));
          },
          setUiFont(uiFont) {
            set({ uiFont });
            withRoot((el) => applyUiFont(el, uiFont));
          },
          setEditorFont(editorFont) {
            set({ editorFont });
            withRoot((el) => applyEditorFont(el, editorFont));
          },
          setBorderRadius(borderRadius) {
            set({ borderRadius });
            withRoot((el) => applyBorderRadius(el, borderRadius));
          },
          setFontSize(fontSize) {
            set({ fontSize });
            withRoot((el) => applyFontSize(el, fontSize));
          },
          setToolbarStyle(toolbarStyle) {
            set({ toolbarStyle });
            withRoot((el) => applyToolbarStyle(el, toolbarStyle));
          },
          setShowLineNumbers(showLineNumbers) {
            set({ showLineNumbers });
            withRoot((el) => applyLineNumbers(el, showLineNumbers));
          },
          setSpellCheck(spellCheck) {
            set({ spellCheck });
            withRoot((el) => applySpellCheck(el, spellCheck));
          },
          setWorkspaceViewMode(workspaceViewMode) {
            set({ workspaceViewMode });
          },
          setPreference(key, value) {
            set({ [key]: value } as Partial<PreferencesState>);
            if (key === 'aiProvider') mirrorAiSettings(pickPreferences(get()), false);
          },
        };
      },
      {
        name: PREFERENCES_STORAGE_KEY,
        version: PREFERENCES_VERSION,
        storage: createJSONStorage(() => localStorage),
        partialize: (state) => pickPreferences(state),
      },
    ),
  );
}

/** The application's preference store, read from local storage when the script loads. */
export const usePreferencesStore = createPreferencesStore();

// Every view that shows pictures (editor, preview, reader, exports) asks the
// sanitising layer, which cannot see this store; it is told at once and on each change.
setRemoteImagesAllowed(usePreferencesStore.getState().loadRemoteImages);
usePreferencesStore.subscribe((state) => setRemoteImagesAllowed(state.loadRemoteImages));
