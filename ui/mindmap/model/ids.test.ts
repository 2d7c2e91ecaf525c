import { describe, expect, it } from 'vitest';
import { createIdFactory } from './ids';

describe('createIdFactory', () => {
  it('never repeats an id within one millisecond or when the clock steps back', () => {
    const times = [1000, 1000, 1000, 999, 1000];
    let i = 0;
    const ids = createIdFactory({ now: () => times[Math.min(i++, times.length - 1)], random: () => 0.5 });
    const made = times.map(() => ids.next('node'));
    expect(made.slice(0, 3)).toEqual(['node-1000', 'node-1000-2', 'node-1000-3']);
    expect(new Set(made).size).toBe(made.length);
  });

  it('skips ids already on the canvas', () => {
    const ids = createIdFactory({ now: () => 5, random: () => 0 });
    expect(ids.next('milestone', (id) => id === 'milestone-5')).toBe('milestone-5-2');
  });

  it('random ids are unique even with a stuck random source', () => {
    const ids = createIdFactory({ now: () => 7, random: () => 0.1 });
    const a = ids.nextRandom('node');
    const b = ids.nextRandom('node');
    expect(a).toMatch(/^node-7-[0-9a-z]{9}$/);
    expect(b).not.toBe(a);
  });
});
