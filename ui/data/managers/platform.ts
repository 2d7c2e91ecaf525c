/** The page's local storage, or null where there is none or it may not be touched. */
export function platformStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** randomBase36 gives `length` random base-36 characters (for readable, unique-enough ids). */
export function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}
