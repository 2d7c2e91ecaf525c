import { describe, expect, it, vi } from 'vitest';
import {
  ALL_STATES,
  ALLOWED_TRANSITIONS,
  ConnectionStateMachine,
  HISTORY_LIMIT,
  backoffDelay,
  type ConnectionState,
} from './connectionStateMachine';
import { SyncError } from './errors';

// Drives a fresh machine into `state` along allowed transitions.
const PATHS: Record<ConnectionState, ConnectionState[]> = {
  INITIALIZING: [],
  DISCONNECTED: ['DISCONNECTED'],
  CONNECTING: ['CONNECTING'],
  CONNECTED: ['CONNECTING', 'CONNECTED'],
  SYNCING: ['CONNECTING', 'CONNECTED', 'SYNCING'],
  SYNCED: ['CONNECTING', 'CONNECTED', 'SYNCING', 'SYNCED'],
  ERROR: ['ERROR'],
  FATAL: ['FATAL'],
};

function machineIn(state: ConnectionState): ConnectionStateMachine {
  const machine = new ConnectionStateMachine();
  for (const step of PATHS[state]) machine.transition(step);
  expect(machine.getState()).toBe(state);
  return machine;
}

const TABLE: [ConnectionState, ConnectionState, boolean][] = [];
for (const from of ALL_STATES) {
  for (const to of ALL_STATES) TABLE.push([from, to, ALLOWED_TRANSITIONS[from].includes(to)]);
}

describe('ConnectionStateMachine', () => {
  it('has the expected number of allowed transitions', () => {
    expect(TABLE.filter(([, , ok]) => ok)).toHaveLength(4 + 2 + 4 + 4 + 4 + 4 + 3 + 0);
  });

  it.each(TABLE)('%s -> %s allowed: %s', (from, to, allowed) => {
    const machine = machineIn(from);
    if (allowed) {
      machine.transition(to);
      expect(machine.getState()).toBe(to);
    } else {
      let thrown: unknown;
      try {
        machine.transition(to);
      } catch (error) {
        thrown = error;
      }
      expect(thrown).toBeInstanceOf(SyncError);
      expect((thrown as SyncError).code).toBe('FATAL_ERROR');
      expect((thrown as SyncError).message).toBe(`Invalid state transition: ${from} -> ${to}`);
      expect(machine.getState()).toBe(from);
    }
  });

  it('FATAL refuses every transition', () => {
    const machine = machineIn('FATAL');
    for (const to of ALL_STATES) expect(() => machine.transition(to)).toThrow(SyncError);
  });

  it('counts errors, schedules the next retry and ends in FATAL', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
    const machine = new ConnectionStateMachine(3, () => 0.5);
    machine.transition('CONNECTING');
    machine.error(new Error('a'));
    expect(machine.getState()).toBe('ERROR');
    expect(machine.getRecord().nextRetry).toBe(1_000_000 + 2000);
    expect(machine.canRetry()).toBe(true);
    machine.transition('CONNECTING');
    machine.error(new Error('b'));
    expect(machine.getRetryCount()).toBe(2);
    machine.transition('CONNECTING');
    machine.error(new Error('c'));
    expect(machine.getState()).toBe('FATAL');
    expect(machine.canRetry()).toBe(false);
    vi.useRealTimers();
  });

  it('resets the retry counter on CONNECTED', () => {
    const machine = new ConnectionStateMachine();
    machine.transition('CONNECTING');
    machine.error(new Error('x'));
    machine.transition('CONNECTING');
    machine.transition('CONNECTED');
    expect(machine.getRetryCount()).toBe(0);
  });

  it.each([
    [0, 0, 900],
    [0, 0.999999, 1099],
    [1, 0.5, 2000],
    [4, 0.5, 16000],
    [5, 0.5, 30000],
    [10, 0, 27000],
  ])('back-off for retry %i with random %f is %i ms', (retry, random, expected) => {
    expect(backoffDelay(retry, () => random)).toBe(expected);
  });

  it('calls a new subscriber at once and keeps the last 100 records', () => {
    const machine = new ConnectionStateMachine(1000);
    const seen: ConnectionState[] = [];
    machine.subscribe((record) => seen.push(record.state));
    expect(seen).toEqual(['INITIALIZING']);
    machine.transition('CONNECTING');
    for (let i = 0; i < 120; i++) {
      machine.transition(i % 2 ? 'CONNECTING' : 'DISCONNECTED');
    }
    expect(seen).toHaveLength(122);
    expect(machine.getHistory()).toHaveLength(HISTORY_LIMIT);
  });
});
