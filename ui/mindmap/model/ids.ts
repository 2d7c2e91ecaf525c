/**
 * Ids for new canvas items: `<prefix>-<ms>` as the user sees them, but never
 * twice, even when two items are added within one millisecond or the clock
 * steps back.
 */
export interface IdSource {
  now(): number;
  random(): number;
}

const systemSource: IdSource = { now: () => Date.now(), random: () => Math.random() };

export function randomBase36(length: number, random: () => number = Math.random): string {
  let out = '';
  while (out.length < length) out += Math.floor(random() * 36).toString(36);
  return out;
}

export function createIdFactory(source: IdSource = systemSource) {
  const issued = new Set<string>();
  return {
    /** `<prefix>-<ms>`, suffixed `-<n>` when that id was issued already or is taken. */
    next(prefix: string, taken?: (id: string) => boolean): string {
      const base = `${prefix}-${source.now()}`;
      let id = base;
      for (let n = 2; issued.has(id) || taken?.(id); n++) id = `${base}-${n}`;
      issued.add(id);
      return id;
    },
    /** `<prefix>-<ms>-<9 random base-36 characters>`, unique likewise. */
    nextRandom(prefix: string, taken?: (id: string) => boolean): string {
      const base = `${prefix}-${source.now()}-${randomBase36(9, source.random)}`;
      let id = base;
      // A repeat is all but impossible with a real random source; a counter ends it without drawing again.
      for (let n = 2; issued.has(id) || taken?.(id); n++) id = `${base}-${n}`;
      issued.add(id);
      return id;
    },
  };
}

export type IdFactory = ReturnType<typeof createIdFactory>;

/** The factory the studio uses. */
export const canvasIds = createIdFactory();
