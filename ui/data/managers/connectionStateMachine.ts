import { SyncError } from './errors';

export type ConnectionState =
  | 'INITIALIZING'
  | 'DISCONNECTED'
  | 'CONNECTING'
  | 'CONNECTED'
  | 'SYNCING'
  | 'SYNCED'
  | 'ERROR'
  | 'FATAL';

export const ALLOWED_TRANSITIONS: Readonly<Record<ConnectionState, readonly ConnectionState[]>> = {
  INITIALIZING: ['DISCONNECTED', 'CONNECTING', 'ERROR', 'FATAL'],
  DISCONNECTED: ['CONNECTING', 'FATAL'],
  CONNECTING: ['CONNECTED', 'DISCONNECTED', 'ERROR', 'FATAL'],
  CONNECTED: ['SYNCING', 'DISCONNECTED', 'ERROR', 'FATAL'],
  SYNCING: ['SYNCED', 'ERROR', 'DISCONNECTED', 'FATAL'],
  SYNCED: ['SYNCING', 'DISCONNECTED', 'ERROR', 'FATAL'],
  ERROR: ['CONNECTING', 'DISCONNECTED', 'FATAL'],
  FATAL: [],
};

export const ALL_STATES = Object.keys(ALLOWED_TRANSITIONS) as ConnectionState[];

export interface StateRecord {
  state: ConnectionState;
  timestamp: number;
  error?: Error;
  retryCount: number;
  nextRetry?: number;
}

export const HISTORY_LIMIT = 100;
export const DEFAULT_MAX_RETRIES = 5;

/** Exponential back-off with ±10 % jitter, capped at 30 s. */
export function backoffDelay(retryCount: number, random: () => number = Math.random): number {
  const base = Math.min(1000 * 2 ** retryCount, 30000);
  return Math.floor(base + base * 0.2 * (random() - 0.5));
}

type StateListener = (record: StateRecord) => void;

export class ConnectionStateMachine {
  private current: StateRecord;
  private readonly history: StateRecord[] = [];
  private readonly listeners = new Set<StateListener>();
  private retryCount = 0;
  readonly maxRetries: number;
  private readonly random: () => number;

  constructor(maxRetries = DEFAULT_MAX_RETRIES, random: () => number = Math.random) {
    this.maxRetries = maxRetries;
    this.random = random;
    this.current = { state: 'INITIALIZING', timestamp: Date.now(), retryCount: 0 };
    this.history.push(this.current);
  }

  getState(): ConnectionState {
    return this.current.state;
  }

  getRecord(): StateRecord {
    return { ...this.current };
  }

  getHistory(): StateRecord[] {
    return this.history.map((record) => ({ ...record }));
  }

  getRetryCount(): number {
    return this.retryCount;
  }

  canTransition(to: ConnectionState): boolean {
    return ALLOWED_TRANSITIONS[this.current.state].includes(to);
  }

  transition(to: ConnectionState, details: { error?: Error; nextRetry?: number } = {}): void {
    const from = this.current.state;
    if (!this.canTransition(to)) {
      throw new SyncError('FATAL_ERROR', `Invalid state transition: ${from} -> ${to}`, false);
    }
    if (to === 'CONNECTED') this.retryCount = 0;
    this.current = { state: to, timestamp: Date.now(), error: details.error, retryCount: this.retryCount, nextRetry: details.nextRetry };
    this.history.push(this.current);
    if (this.history.length > HISTORY_LIMIT) this.history.splice(0, this.history.length - HISTORY_LIMIT);
    for (const listener of [...this.listeners]) {
      try {
        listener(this.getRecord());
      } catch (error) {
        console.error('❌ [ConnectionStateMachine] Listener failed:', error);
      }
    }
  }

  /** Counts a failure: FATAL once the retries are used up, else ERROR with the next retry time. */
  error(error: Error): void {
    this.retryCount += 1;
    if (this.retryCount >= this.maxRetries) {
      this.transition('FATAL', { error });
      return;
    }
    this.transition('ERROR', { error, nextRetry: Date.now() + backoffDelay(this.retryCount, this.random) });
  }

  canRetry(): boolean {
    return this.current.state === 'ERROR' && this.retryCount < this.maxRetries;
  }

  getBackoffDelay(): number {
    return backoffDelay(this.retryCount, this.random);
  }

  subscribe(listener: StateListener): () => void {
    this.listeners.add(listener);
    listener(this.getRecord());
    return () => this.listeners.delete(listener);
  }

  reset(): void {
    this.retryCount = 0;
    this.current = { state: 'INITIALIZING', timestamp: Date.now(), retryCount: 0 };
    this.history.length = 0;
    this.history.push(this.current);
  }
}
