import { afterEach, describe, expect, it, vi } from 'vitest';
import { createLookup, isLookupWord, lookupPosition, lookupUrl, parseEntries } from './lookup';

const ENTRY = [
  {
    word: 'serene',
    phonetic: '',
    phonetics: [{ audio: 'x' }, { text: '/səˈriːn/' }],
    meanings: [
      { partOfSpeech: 'adjective', definitions: [{ definition: 'Calm and peaceful.', example: 'a serene lake' }, { definition: 'Unclouded.' }, { definition: 'Third.' }] },
      { partOfSpeech: 'noun', definitions: [{ definition: 'A serene condition.' }] },
      { partOfSpeech: 'verb', definitions: [{ definition: 'To make serene.' }] },
    ],
  },
];

function respond(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });
}

const config = { enabled: true, host: 'http://127.0.0.1:9999' };

describe('word look-up', () => {
  afterEach(() => vi.useRealTimers());

  it('reads the phonetic, two meanings and two definitions each', () => {
    expect(parseEntries(ENTRY)).toEqual({
      word: 'serene',
      phonetic: '/səˈriːn/',
      meanings: [
        { partOfSpeech: 'adjective', definitions: [{ definition: 'Calm and peaceful.', example: 'a serene lake' }, { definition: 'Unclouded.' }] },
        { partOfSpeech: 'noun', definitions: [{ definition: 'A serene condition.' }] },
      ],
    });
    expect(parseEntries([{ word: 'x', phonetic: '/x/', meanings: [] }])).toBeNull();
    expect(parseEntries({ title: 'No Definitions Found' })).toBeNull();
    expect(parseEntries([null])).toBeNull();
  });

  it.each([
    ['Serene', 'http://127.0.0.1:9999/api/v2/entries/en/serene'],
    ['ABC', 'http://127.0.0.1:9999/api/v2/entries/en/abc'],
  ])('asks for %s at %s', (word, url) => {
    expect(lookupUrl(config.host, word)).toBe(url);
  });

  it('refuses hosts that are not web addresses, and words that are not Latin letters', () => {
    expect(lookupUrl('javascript:alert(1)', 'x')).toBeNull();
    expect(lookupUrl('', 'x')).toBeNull();
    expect(['word', 'Word', "don't", 'naïve', 'a1', '', 'two words'].map(isLookupWord)).toEqual([true, true, false, false, false, false, false]);
  });

  it('caches definitions and "no definition" answers, never failures', async () => {
    const fetch = vi.fn<typeof globalThis.fetch>();
    const lookup = createLookup(config, { fetch });
    fetch.mockResolvedValueOnce(respond(200, ENTRY));
    expect((await lookup('Serene'))?.word).toBe('serene');
    expect((await lookup('serene'))?.word).toBe('serene');
    expect(fetch).toHaveBeenCalledTimes(1);

    fetch.mockResolvedValueOnce(respond(404, { title: 'No Definitions Found' }));
    expect(await lookup('qwzx')).toBeNull();
    expect(await lookup('qwzx')).toBeNull();
    expect(fetch).toHaveBeenCalledTimes(2);

    fetch.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    expect(await lookup('calm')).toBeNull();
    fetch.mockResolvedValueOnce(respond(503, {}));
    expect(await lookup('calm')).toBeNull();
    fetch.mockResolvedValueOnce(respond(200, ENTRY));
    expect(await lookup('calm')).not.toBeNull();
    expect(fetch).toHaveBeenCalledTimes(5);
  });

  it('asks nothing offline, switched off, without a host or for a word that is not one', async () => {
    const fetch = vi.fn<typeof globalThis.fetch>();
    expect(await createLookup(config, { fetch, online: () => false })('word')).toBeNull();
    expect(await createLookup({ ...config, enabled: false }, { fetch })('word')).toBeNull();
    expect(await createLookup({ enabled: true, host: '' }, { fetch })('word')).toBeNull();
    expect(await createLookup(config, { fetch })('<img>')).toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });

  it('gives up after five seconds and asks again next time', async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    const fetch = vi.fn<typeof globalThis.fetch>((_url, init) => {
      signal = init?.signal ?? undefined;
      return new Promise((_resolve, reject) => signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))));
    });
    const lookup = createLookup(config, { fetch });
    const pending = lookup('slow');
    await vi.advanceTimersByTimeAsync(4999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(signal?.aborted).toBe(true);
    expect(await pending).toBeNull();
    void lookup('slow');
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('keeps the card inside the window', () => {
    expect(lookupPosition(100, 100, 1200, 800)).toEqual({ left: 100, top: 110 });
    expect(lookupPosition(1100, 700, 1200, 800)).toEqual({ left: 860, top: 540 });
  });
});
