/** The reader's typography, reading aids and speeds, kept across restarts. */
export interface ReaderSettings {
  fontSize: number;
  lineHeight: number;
  fontFamily: ReaderFont;
  columnWidth: number;
  letterSpacing: number;
  colorTheme: ReaderTheme;
  bionicEnabled: boolean;
  bionicFixation: number;
  focusMode: FocusMode;
  rsvpWPM: number;
  ttsRate: number;
  ttsVoiceURI: string | null;
  autoScrollSpeed: number;
  rulerEnabled: boolean;
  rulerOpacity: number;
  centerFocus: boolean;
}

export type ReaderFont = 'sans' | 'serif' | 'mono' | 'dyslexia';
export type ReaderTheme = 'light' | 'sepia' | 'dark' | 'amoled';
export type FocusMode = 'off' | '1' | '3' | '5';

export const READER_SETTINGS_KEY = 'kavrinel-reader-settings';
export const READER_SETTINGS_VERSION = 0;

export const DEFAULT_READER_SETTINGS: Readonly<ReaderSettings> = Object.freeze({
  fontSize: 18,
  lineHeight: 1.8,
  fontFamily: 'sans',
  columnWidth: 680,
  letterSpacing: 0,
  colorTheme: 'dark',
  bionicEnabled: false,
  bionicFixation: 3,
  focusMode: 'off',
  rsvpWPM: 200,
  ttsRate: 1,
  ttsVoiceURI: null,
  autoScrollSpeed: 3,
  rulerEnabled: false,
  rulerOpacity: 0.6,
  centerFocus: true,
});

export interface Range {
  min: number;
  max: number;
  step: number;
}

/** The ranges the settings panel offers; stored values are brought back inside them. */
export const RANGES = {
  fontSize: { min: 14, max: 32, step: 1 },
  lineHeight: { min: 1.2, max: 2.4, step: 0.1 },
  columnWidth: { min: 480, max: 960, step: 40 },
  letterSpacing: { min: -0.5, max: 3, step: 0.5 },
  bionicFixation: { min: 1, max: 5, step: 1 },
  rsvpWPM: { min: 200, max: 900, step: 50 },
  ttsRate: { min: 0.5, max: 3, step: 0.25 },
  rulerOpacity: { min: 0.3, max: 0.9, step: 0.1 },
} as const satisfies Record<string, Range>;

/** The auto-pace player's own buttons and keys go lower than the panel's slider. */
export const PACE_RANGE = { min: 50, max: 900 } as const;
export const AUTO_SCROLL_RANGE = { min: 1, max: 10 } as const;

export const FONT_STACKS: Record<ReaderFont, string> = {
  sans: "-apple-system, BlinkMacSystemFont, 'SF Pro Text', 'Helvetica Neue', sans-serif",
  serif: "'Georgia', 'Times New Roman', serif",
  mono: "'SF Mono', 'Menlo', monospace",
  dyslexia: "'OpenDyslexic', 'Comic Sans MS', cursive",
};

export const THEMES: readonly { id: ReaderTheme; label: string; background: string; text: string }[] = [
  { id: 'light', label: 'Light', background: '#FFFFFF', text: '#1F2937' },
  { id: 'sepia', label: 'Sepia', background: '#F4ECD8', text: '#5B4636' },
  { id: 'dark', label: 'Dark', background: '#1c1c1e', text: '#E5E5E7' },
  { id: 'amoled', label: 'Black', background: '#000000', text: '#E0E0E0' },
];

export const FONTS: readonly { id: ReaderFont; label: string }[] = [
  { id: 'sans', label: 'Sans' },
  { id: 'serif', label: 'Serif' },
  { id: 'mono', label: 'Mono' },
  { id: 'dyslexia', label: 'Dyslexic' },
];

export const FOCUS_MODES: readonly { id: FocusMode; label: string }[] = [
  { id: 'off', label: 'Off' },
  { id: '1', label: '1 Line' },
  { id: '3', label: '3 Lines' },
  { id: '5', label: '5 Lines' },
];

/** Clamps to the range and rounds to its step (kept free of binary noise such as 1.7000000000000002). */
export function clampToRange(value: number, range: Pick<Range, 'min' | 'max'> & { step?: number }, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  let v = Math.min(range.max, Math.max(range.min, value));
  if (range.step) v = range.min + Math.round((v - range.min) / range.step) * range.step;
  return Number(Math.min(range.max, v).toFixed(4));
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function bool(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

/** Any stored value made into valid settings: unknown fields dropped, numbers clamped, bad values defaulted. */
export function normalizeSettings(input: unknown): ReaderSettings {
  const raw = input && typeof input === 'object' && !Array.isArray(input) ? (input as Record<string, unknown>) : {};
  const d = DEFAULT_READER_SETTINGS;
  const num = (key: keyof typeof RANGES) => clampToRange(raw[key] as number, RANGES[key], d[key]);
  return {
    fontSize: num('fontSize'),
    lineHeight: num('lineHeight'),
    fontFamily: oneOf(raw.fontFamily, ['sans', 'serif', 'mono', 'dyslexia'], d.fontFamily),
    columnWidth: num('columnWidth'),
    letterSpacing: num('letterSpacing'),
    colorTheme: oneOf(raw.colorTheme, ['light', 'sepia', 'dark', 'amoled'], d.colorTheme),
    bionicEnabled: bool(raw.bionicEnabled, d.bionicEnabled),
    bionicFixation: num('bionicFixation'),
    focusMode: oneOf(raw.focusMode, ['off', '1', '3', '5'], d.focusMode),
    // The player's buttons reach below the slider's minimum; such a speed is kept.
    rsvpWPM: clampToRange(raw.rsvpWPM as number, PACE_RANGE, d.rsvpWPM),
    ttsRate: num('ttsRate'),
    ttsVoiceURI: typeof raw.ttsVoiceURI === 'string' && raw.ttsVoiceURI !== '' ? raw.ttsVoiceURI : null,
    autoScrollSpeed: clampToRange(raw.autoScrollSpeed as number, AUTO_SCROLL_RANGE, d.autoScrollSpeed),
    rulerEnabled: bool(raw.rulerEnabled, d.rulerEnabled),
    rulerOpacity: num('rulerOpacity'),
    centerFocus: bool(raw.centerFocus, d.centerFocus),
  };
}

type Store = Pick<Storage, 'getItem' | 'setItem'>;

function storage(): Store | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored settings (`{state: {settings}, version}`), or the defaults when there are none or they cannot be read. */
export function loadReaderSettings(store: Store | null = storage()): ReaderSettings {
  try {
    const raw = store?.getItem(READER_SETTINGS_KEY);
    if (!raw) return { ...DEFAULT_READER_SETTINGS };
    const parsed = JSON.parse(raw) as { state?: { settings?: unknown } } | null;
    return normalizeSettings(parsed?.state?.settings);
  } catch {
    return { ...DEFAULT_READER_SETTINGS };
  }
}

export function saveReaderSettings(settings: ReaderSettings, store: Store | null = storage()): void {
  try {
    store?.setItem(READER_SETTINGS_KEY, JSON.stringify({ state: { settings }, version: READER_SETTINGS_VERSION }));
  } catch {
    // Storage full or blocked: the settings last for this session only.
  }
}
