// Deck and slide ids: a prefix, the time in milliseconds and nine random base-36
// characters, so two slides added in one millisecond still differ.

export interface IdClock {
  now(): number;
  random(): number;
}

const systemClock: IdClock = { now: () => Date.now(), random: () => Math.random() };

function randomPart(random: () => number): string {
  let out = '';
  while (out.length < 9) out += Math.floor(random() * 36).toString(36);
  return out.slice(0, 9);
}

export function presentationId(clock: IdClock = systemClock): string {
  return `pres-${clock.now()}-${randomPart(clock.random)}`;
}

export function slideId(clock: IdClock = systemClock): string {
  return `slide-${clock.now()}-${randomPart(clock.random)}`;
}

/** Ids that are safe inside a route and a storage key: the shapes above, or a document id. */
export function isPresentationKeyId(id: string): boolean {
  return /^[A-Za-z0-9_-]{1,80}$/.test(id);
}
