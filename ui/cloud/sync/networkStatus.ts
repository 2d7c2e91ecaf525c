// Follows the platform's online flag. Browsers miss some transitions (a sleeping
// laptop, a changed network), so the flag is also compared every 30 seconds.

export const NETWORK_POLL_MS = 30_000;

export interface NetworkPlatform {
  isOnline(): boolean;
  events: EventTarget | undefined;
}

const browserPlatform: NetworkPlatform = {
  isOnline: () => (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
  events: typeof window !== 'undefined' ? window : undefined,
};

export class NetworkStatusMonitor {
  private online: boolean;
  private readonly listeners = new Set<(online: boolean) => void>();
  private timer: ReturnType<typeof setInterval> | null = null;
  private started = false;

  constructor(private readonly platform: NetworkPlatform = browserPlatform) {
    this.online = platform.isOnline();
  }

  init(): void {
    if (this.started) return;
    this.started = true;
    this.online = this.platform.isOnline();
    this.platform.events?.addEventListener('online', this.onOnline);
    this.platform.events?.addEventListener('offline', this.onOffline);
    this.timer = setInterval(() => this.set(this.platform.isOnline()), NETWORK_POLL_MS);
    (this.timer as { unref?: () => void }).unref?.();
  }

  destroy(): void {
    this.started = false;
    this.platform.events?.removeEventListener('online', this.onOnline);
    this.platform.events?.removeEventListener('offline', this.onOffline);
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  isOnline(): boolean {
    return this.online;
  }

  onStatusChange(listener: (online: boolean) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private readonly onOnline = () => this.set(true);
  private readonly onOffline = () => this.set(false);

  private set(online: boolean): void {
    if (online === this.online) return;
    this.online = online;
    for (const listener of this.listeners) {
      try {
        listener(online);
      } catch (error) {
        console.error('❌ [NetworkStatus] Listener failed:', error);
      }
    }
  }
}

export const networkStatusMonitor = new NetworkStatusMonitor();
