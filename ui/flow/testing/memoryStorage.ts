/** A `Storage` in memory that can be made to refuse writes, as a full browser storage does. */
export class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  full = false;

  get length(): number {
    return this.items.size;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.full) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    this.items.set(key, String(value));
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  clear(): void {
    this.items.clear();
  }
  keys(): string[] {
    return [...this.items.keys()];
  }
}

/** A clock stepping by `step` ms from `start`, with a repeatable random source. */
export function steppingClock(start = 1_700_000_000_000, step = 1) {
  let t = start - step;
  let seed = 1;
  return {
    now: () => (t += step),
    random: () => {
      seed = (seed * 16807) % 2147483647;
      return (seed - 1) / 2147483646;
    },
  };
}
