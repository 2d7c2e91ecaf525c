// One access layer for small values kept in browser local storage (tokens, flags,
// preferences). Private browsing modes and full quotas make local storage refuse
// writes; the layer then keeps values in memory so the session still works.

const PROBE_KEY = '__storage_test__';

export interface StorageAccess {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  // Whether the probe found working local storage (probes on first call).
  isPersistent(): boolean;
}

export interface JsonStorageAccess {
  get<T = unknown>(key: string): T | null;
  set(key: string, value: unknown): void;
  remove(key: string): void;
}

function platformLocalStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    // Reading the property itself throws when storage is disabled by policy.
    return null;
  }
}

// createStorageAccess builds an access layer over `backend` (the page's local storage
// by default, looked up lazily on first use).
export function createStorageAccess(backend?: () => Storage | null): StorageAccess {
  const resolveBackend = backend ?? platformLocalStorage;
  const memory = new Map<string, string>();
  let probed = false;
  let store: Storage | null = null;

  const ready = (): Storage | null => {
    if (probed) return store;
    probed = true;
    try {
      const candidate = resolveBackend();
      if (!candidate) throw new Error('no local storage');
      candidate.setItem(PROBE_KEY, PROBE_KEY);
      candidate.removeItem(PROBE_KEY);
      store = candidate;
    } catch {
      console.warn('⚠️ localStorage unavailable, using in-memory fallback');
      store = null;
    }
    return store;
  };

  return {
    getItem(key) {
      const s = ready();
      if (s) {
        try {
          const value = s.getItem(key);
          if (value !== null) return value;
        } catch {
          // fall through to the memory copy
        }
      }
      return memory.has(key) ? (memory.get(key) as string) : null;
    },
    setItem(key, value) {
      const s = ready();
      if (!s) {
        memory.set(key, value);
        return;
      }
      try {
        s.setItem(key, value);
        memory.delete(key);
      } catch {
        console.warn('⚠️ localStorage.setItem failed for', key, ', using memory');
        // Reads consult local storage first: drop the stored copy, or they would
        // return the value this write was meant to replace.
        try {
          s.removeItem(key);
        } catch {
          // nothing more to do
        }
        memory.set(key, value);
      }
    },
    removeItem(key) {
      memory.delete(key);
      const s = ready();
      if (!s) return;
      try {
        s.removeItem(key);
      } catch {
        // nothing stored there to remove
      }
    },
    isPersistent() {
      return ready() !== null;
    },
  };
}

export function createJsonStorageAccess(access: StorageAccess): JsonStorageAccess {
  return {
    get<T>(key: string): T | null {
      const text = access.getItem(key);
      if (text === null) return null;
      try {
        return JSON.parse(text) as T;
      } catch {
        console.warn('⚠️ Failed to parse JSON for key:', key);
        return null;
      }
    },
    set(key, value) {
      access.setItem(key, JSON.stringify(value));
    },
    remove(key) {
      access.removeItem(key);
    },
  };
}

export const safeStorage: StorageAccess = createStorageAccess();
export const safeJsonStorage: JsonStorageAccess = createJsonStorageAccess(safeStorage);
