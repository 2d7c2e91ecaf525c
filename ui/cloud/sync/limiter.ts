// At most a few sync requests leave at once, whatever starts them (pushes, pulls,
// batches, backups): a reconnect with a long queue must not flood the service.

export const MAX_SYNC_REQUESTS_IN_FLIGHT = 4;

export class RequestLimiter {
  private active = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly limit: number = MAX_SYNC_REQUESTS_IN_FLIGHT) {}

  async run<T>(work: () => Promise<T>): Promise<T> {
    // A finished request hands its slot straight to the next waiter, so a newcomer
    // cannot slip in between and exceed the limit.
    if (this.active >= this.limit) await new Promise<void>((resolve) => this.waiting.push(resolve));
    else this.active++;
    try {
      return await work();
    } finally {
      const next = this.waiting.shift();
      if (next) next();
      else this.active--;
    }
  }

  get inFlight(): number {
    return this.active;
  }
}

export const syncRequestLimiter = new RequestLimiter();

// Exponential back-off with ±20 % jitter, so clients that failed together do not retry together.
export function backoffDelay(attempt: number, baseMs: number, maxMs: number, random: () => number = Math.random): number {
  const d = Math.min(baseMs * 2 ** attempt, maxMs);
  return Math.floor(d * (1 + (random() * 0.4 - 0.2)));
}
