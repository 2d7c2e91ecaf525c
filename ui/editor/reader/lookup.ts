/** Word look-up in an English dictionary service (its address is a user setting, which can be off). */

export const LOOKUP_PATH = '/api/v2/entries/en/';
export const LOOKUP_TIMEOUT_MS = 5000;
export const NO_DEFINITION = 'No definition found';
export const LOOKING_UP = 'Looking up...';

export interface Definition {
  definition: string;
  example?: string;
}

export interface Meaning {
  partOfSpeech: string;
  definitions: Definition[];
}

export interface LookupResult {
  word: string;
  phonetic: string;
  meanings: Meaning[];
}

/** What a look-up may ask: `host` is the service's origin ("https://dictionary.example"); empty or disabled asks nothing. */
export interface LookupConfig {
  enabled: boolean;
  host: string;
}

/** Only words made of Latin letters are looked up. */
export function isLookupWord(word: string): boolean {
  return /^[A-Za-z]+$/.test(word);
}

export function lookupUrl(host: string, word: string): string | null {
  let origin: URL;
  try {
    origin = new URL(host);
  } catch {
    return null;
  }
  if (origin.protocol !== 'https:' && origin.protocol !== 'http:') return null;
  return `${origin.origin}${LOOKUP_PATH}${encodeURIComponent(word.toLowerCase())}`;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The first entry's word, phonetic and up to two meanings of up to two definitions each; null when there is none. */
export function parseEntries(body: unknown): LookupResult | null {
  if (!Array.isArray(body) || body.length === 0) return null;
  const entry = body[0] as Record<string, unknown> | null;
  if (!entry || typeof entry !== 'object') return null;
  const phonetics = Array.isArray(entry.phonetics) ? (entry.phonetics as Record<string, unknown>[]) : [];
  const phonetic = text(entry.phonetic) || text(phonetics.find((p) => p && text(p.text))?.text);
  const meanings: Meaning[] = [];
  for (const m of Array.isArray(entry.meanings) ? (entry.meanings as Record<string, unknown>[]) : []) {
    if (meanings.length === 2) break;
    if (!m || typeof m !== 'object') continue;
    const definitions: Definition[] = [];
    for (const d of Array.isArray(m.definitions) ? (m.definitions as Record<string, unknown>[]) : []) {
      if (definitions.length === 2) break;
      const definition = d && typeof d === 'object' ? text(d.definition) : '';
      if (!definition) continue;
      const example = text(d.example);
      definitions.push(example ? { definition, example } : { definition });
    }
    if (definitions.length > 0) meanings.push({ partOfSpeech: text(m.partOfSpeech), definitions });
  }
  if (meanings.length === 0) return null;
  return { word: text(entry.word), phonetic, meanings };
}

export interface Lookup {
  /** The definition, or null for "No definition found". */
  (word: string): Promise<LookupResult | null>;
}

export interface LookupDependencies {
  fetch?: typeof fetch;
  online?: () => boolean;
  timeoutMs?: number;
}

/**
 * A look-up with its own cache for the page's life. Only definite answers are cached (a
 * definition, or the service saying it has none); a network failure, a time-out or a
 * server error is asked again next time. Offline or switched off, nothing is requested.
 */
export function createLookup(config: LookupConfig, deps: LookupDependencies = {}): Lookup {
  const cache = new Map<string, LookupResult | null>();
  const doFetch = deps.fetch ?? ((...args: Parameters<typeof fetch>) => fetch(...args));
  const online = deps.online ?? (() => typeof navigator === 'undefined' || navigator.onLine !== false);
  const timeoutMs = deps.timeoutMs ?? LOOKUP_TIMEOUT_MS;
  return async (word: string) => {
    const key = word.toLowerCase();
    if (!config.enabled || !isLookupWord(word)) return null;
    if (cache.has(key)) return cache.get(key) ?? null;
    const url = lookupUrl(config.host, key);
    if (!url || !online()) return null;
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    try {
      const response = await doFetch(url, { signal: controller.signal, credentials: 'omit', headers: { accept: 'application/json' } });
      if (response.status === 404) {
        cache.set(key, null);
        return null;
      }
      if (!response.ok) return null;
      const result = parseEntries(await response.json());
      cache.set(key, result);
      return result;
    } catch {
      return null;
    } finally {
      clearTimeout(timer);
    }
  };
}

/** Where the look-up card goes for a double-click at (x, y): kept inside the window. */
export function lookupPosition(x: number, y: number, width: number, height: number): { left: number; top: number } {
  return { left: Math.max(0, Math.min(x, width - 340)), top: Math.max(0, Math.min(y + 10, height - 260)) };
}
