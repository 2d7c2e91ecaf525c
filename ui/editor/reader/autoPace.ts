import { PACE_RANGE } from './settings';

/** Word-by-word highlighting at a chosen pace. */
export interface PaceState {
  active: boolean;
  paused: boolean;
  /** -1 before the first word. */
  index: number;
  count: number;
}

export const IDLE_PACE: PaceState = { active: false, paused: true, index: -1, count: 0 };

export function stepMs(wpm: number): number {
  return 60000 / wpm;
}

export function clampPace(wpm: number): number {
  return Math.min(PACE_RANGE.max, Math.max(PACE_RANGE.min, wpm));
}

/** One tick: the next word, pausing on the last. */
export function advance(state: PaceState): PaceState {
  if (state.paused || state.count === 0) return state;
  const index = Math.min(state.count - 1, state.index + 1);
  return { ...state, index, paused: index >= state.count - 1 };
}

/** Play from the first word when none is current (or the end was reached), else resume. */
export function playPause(state: PaceState): PaceState {
  if (state.count === 0) return state;
  if (!state.paused) return { ...state, paused: true };
  const atEnd = state.index >= state.count - 1;
  return { ...state, active: true, paused: false, index: state.index < 0 || atEnd ? 0 : state.index };
}

export function skipWords(state: PaceState, by: number): PaceState {
  if (state.count === 0) return state;
  return { ...state, index: Math.min(state.count - 1, Math.max(0, state.index + by)) };
}

export function resetPace(state: PaceState): PaceState {
  return { ...state, paused: true, index: -1 };
}

/** Share of the words reached, for the player's bar. */
export function paceProgress(state: PaceState): number {
  return state.count === 0 || state.index < 0 ? 0 : (state.index + 1) / state.count;
}

/**
 * The scroll glide towards the line being read: 18 % of what is left each frame,
 * nothing once within half a pixel.
 */
export function glideStep(current: number, target: number): number {
  const left = target - current;
  if (Math.abs(left) < 0.5) return target;
  return current + left * 0.18;
}
