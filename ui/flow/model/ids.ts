import { randomBase36 } from '../../mindmap/model/ids';

export interface Clock {
  now(): number;
  random(): number;
}

export const systemClock: Clock = { now: () => Date.now(), random: () => Math.random() };

/** `flow-<ms>-<5 random base-36 characters>`, drawn again while taken. */
export function newFlowId(clock: Clock = systemClock, taken: (id: string) => boolean = () => false): string {
  for (;;) {
    const id = `flow-${clock.now()}-${randomBase36(5, clock.random)}`;
    if (!taken(id)) return id;
  }
}

/** `base`, or `base-2`, `base-3`... : the first that is not taken. */
export function uniqueId(base: string, taken: (id: string) => boolean): string {
  let id = base;
  for (let n = 2; taken(id); n++) id = `${base}-${n}`;
  return id;
}
