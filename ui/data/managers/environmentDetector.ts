import { platformStorage, randomBase36 } from './platform';

export type Platform = 'DESKTOP' | 'MOBILE' | 'WEB';
export type NetworkState = 'ONLINE' | 'OFFLINE';
export type AuthState = 'AUTHENTICATED' | 'GUEST';

export interface Environment {
  platform: Platform;
  network: NetworkState;
  auth: AuthState;
  userId?: string;
  deviceId: string;
}

export const DEVICE_ID_KEY = 'device_id';
export const AUTH_TOKEN_KEY = 'auth_token';
export const USER_KEY = 'user';

type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem'>;

export interface EnvironmentDetectorDeps {
  storage?: KeyValueStorage | null;
  /** The desktop-mode presence test of the desktop bridge. */
  isDesktopMode?: () => boolean;
  userAgent?: () => string;
  isOnline?: () => boolean;
  eventTarget?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
}

export function createDeviceId(now = Date.now()): string {
  return `device_${now}_${randomBase36(9)}`;
}

type EnvironmentListener = (environment: Environment) => void;

/** Which platform, network and account the page runs with, kept current by platform events. */
export class EnvironmentDetector {
  private readonly storage: KeyValueStorage | null;
  private readonly deps: Required<Omit<EnvironmentDetectorDeps, 'storage'>>;
  private environment: Environment | null = null;
  private readonly listeners = new Set<EnvironmentListener>();
  private memoryDeviceId: string | null = null;
  private listening = false;

  constructor(deps: EnvironmentDetectorDeps = {}) {
    this.storage = deps.storage === undefined ? platformStorage() : deps.storage;
    this.deps = {
      // The host never exposes the framework's global API object, so unless the
      // bridge says otherwise the page is not in desktop mode.
      isDesktopMode: deps.isDesktopMode ?? (() => false),
      userAgent: deps.userAgent ?? (() => (typeof navigator === 'undefined' ? '' : navigator.userAgent)),
      isOnline: deps.isOnline ?? (() => (typeof navigator === 'undefined' ? true : navigator.onLine !== false)),
      eventTarget: deps.eventTarget === undefined ? (typeof window === 'undefined' ? null : window) : deps.eventTarget,
    };
  }

  getDeviceId(): string {
    try {
      const stored = this.storage?.getItem(DEVICE_ID_KEY);
      if (stored) return stored;
      const created = createDeviceId();
      if (!this.storage) throw new Error('local storage unavailable');
      this.storage.setItem(DEVICE_ID_KEY, created);
      return created;
    } catch {
      // Without storage the id lives as long as the page.
      this.memoryDeviceId ??= createDeviceId();
      return this.memoryDeviceId;
    }
  }

  private readPlatform(): Platform {
    if (this.deps.isDesktopMode()) return 'DESKTOP';
    return /Android|iPhone|iPad|iPod/i.test(this.deps.userAgent()) ? 'MOBILE' : 'WEB';
  }

  private readAuth(): { auth: AuthState; userId?: string } {
    let token: string | null = null;
    let userId: string | undefined;
    try {
      token = this.storage?.getItem(AUTH_TOKEN_KEY) ?? null;
      const user = this.storage?.getItem(USER_KEY);
      if (user) {
        const parsed = JSON.parse(user) as { id?: unknown };
        if (typeof parsed?.id === 'string') userId = parsed.id;
      }
    } catch {
      // An unreadable user record leaves the id unknown.
    }
    return { auth: token ? 'AUTHENTICATED' : 'GUEST', userId };
  }

  detect(): Environment {
    const { auth, userId } = this.readAuth();
    this.environment = {
      platform: this.readPlatform(),
      network: this.deps.isOnline() ? 'ONLINE' : 'OFFLINE',
      auth,
      userId,
      deviceId: this.getDeviceId(),
    };
    this.listen();
    return { ...this.environment };
  }

  getEnvironment(): Environment | null {
    return this.environment ? { ...this.environment } : null;
  }

  isCloudSyncAllowed(): boolean {
    return this.environment?.network === 'ONLINE' && this.environment.auth === 'AUTHENTICATED';
  }

  getStorageKey(documentId: string): string {
    const env = this.environment;
    if (!env) return `yjs_${documentId}`;
    if (env.auth === 'AUTHENTICATED') return `yjs_user_${env.userId}_${documentId}`;
    return `yjs_guest_${env.deviceId}_${documentId}`;
  }

  subscribe(listener: EnvironmentListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private update(change: Partial<Environment>): void {
    if (!this.environment) return;
    this.environment = { ...this.environment, ...change };
    const snapshot = { ...this.environment };
    for (const listener of [...this.listeners]) listener(snapshot);
  }

  private readonly onOnline = () => this.update({ network: 'ONLINE' });
  private readonly onOffline = () => this.update({ network: 'OFFLINE' });
  private readonly onStorage = (event: Event) => {
    const key = (event as StorageEvent).key;
    if (key === AUTH_TOKEN_KEY || key === USER_KEY || key === null) this.update(this.readAuth());
  };

  private listen(): void {
    if (this.listening || !this.deps.eventTarget) return;
    this.listening = true;
    this.deps.eventTarget.addEventListener('online', this.onOnline);
    this.deps.eventTarget.addEventListener('offline', this.onOffline);
    this.deps.eventTarget.addEventListener('storage', this.onStorage);
  }

  destroy(): void {
    if (this.listening && this.deps.eventTarget) {
      this.deps.eventTarget.removeEventListener('online', this.onOnline);
      this.deps.eventTarget.removeEventListener('offline', this.onOffline);
      this.deps.eventTarget.removeEventListener('storage', this.onStorage);
    }
    this.listening = false;
    this.listeners.clear();
  }
}
