import { describe, expect, it } from 'vitest';
import { DEFAULT_READER_SETTINGS, loadReaderSettings, normalizeSettings, READER_SETTINGS_KEY, saveReaderSettings } from './settings';

function memoryStore(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  };
}

describe('reader settings', () => {
  it('are stored as {state: {settings}, version} and read back', () => {
    const store = memoryStore();
    const changed = { ...DEFAULT_READER_SETTINGS, fontSize: 24, colorTheme: 'sepia' as const, ttsVoiceURI: 'voice-1' };
    saveReaderSettings(changed, store);
    const raw = JSON.parse(store.data.get(READER_SETTINGS_KEY)!);
    expect(raw).toEqual({ state: { settings: changed }, version: 0 });
    expect(loadReaderSettings(store)).toEqual(changed);
  });

  it.each([
    ['nothing stored', undefined],
    ['not JSON', '{oops'],
    ['no state', '{"version":0}'],
    ['settings not an object', '{"state":{"settings":[1,2]}}'],
  ])('fall back to the defaults when %s', (_name, raw) => {
    const store = memoryStore(raw === undefined ? {} : { [READER_SETTINGS_KEY]: raw });
    expect(loadReaderSettings(store)).toEqual(DEFAULT_READER_SETTINGS);
  });

  it.each([
    ['fontSize', 99, 32],
    ['fontSize', 2, 14],
    ['fontSize', 'big', 18],
    ['lineHeight', 1.73, 1.7],
    ['columnWidth', 490, 480],
    ['columnWidth', 500, 520],
    ['columnWidth', 5000, 960],
    ['letterSpacing', -4, -0.5],
    ['bionicFixation', 0, 1],
    ['rsvpWPM', 75, 75],
    ['rsvpWPM', 10, 50],
    ['rsvpWPM', 5000, 900],
    ['ttsRate', 0.1, 0.5],
    ['ttsRate', 1.3, 1.25],
    ['rulerOpacity', 1, 0.9],
    ['rulerOpacity', Number.NaN, 0.6],
    ['fontFamily', 'comic', 'sans'],
    ['colorTheme', 'amoled', 'amoled'],
    ['colorTheme', 'neon', 'dark'],
    ['focusMode', '2', 'off'],
    ['bionicEnabled', 'yes', false],
    ['ttsVoiceURI', 42, null],
    ['ttsVoiceURI', '', null],
  ])('a stored %s of %j becomes %j', (field, stored, expected) => {
    expect(normalizeSettings({ [field]: stored })[field as keyof typeof DEFAULT_READER_SETTINGS]).toEqual(expected);
  });

  it('drop fields they do not know', () => {
    expect(Object.keys(normalizeSettings({ extra: 1 }))).toEqual(Object.keys(DEFAULT_READER_SETTINGS));
  });

  it('survive a store that refuses writes', () => {
    const store = { getItem: () => null, setItem: () => { throw new Error('QuotaExceededError'); } };
    expect(() => saveReaderSettings(DEFAULT_READER_SETTINGS, store)).not.toThrow();
  });
});
