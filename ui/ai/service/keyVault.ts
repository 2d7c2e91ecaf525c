// The user's own model key at rest. Local storage holds only AES-GCM ciphertext; the
// wrapping key is a non-extractable CryptoKey kept in IndexedDB, so a copy of local
// storage alone (a backup, a sync tool, a dump) does not reveal the key. It does not
// protect against script running in the page or a copy of the whole profile.
// Where no CryptoKey can be stored, the key lives in memory for this run only: it is
// never written in clear.

import { safeStorage, type StorageAccess } from '../../data/storage';

export const USER_KEY_ENTRY = 'quorvel_user_ai_key';
export const LEGACY_KEY_ENTRY = 'api_key_anthropic';
const CIPHER_PREFIX = 'enc:v1:';
const DB_NAME = 'quorvel-ai-vault';
const STORE = 'keys';
const WRAPPING_KEY_ID = 'user-ai-key';

// Where the wrapping key comes from: IndexedDB normally; tests and hosts may give their own.
export interface WrappingKeySource {
  // The key, created on first use; null when none can be kept on this device.
  get(): Promise<CryptoKey | null>;
}

export type VaultMode = 'encrypted' | 'memory';

function toBase64(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

function requestToPromise<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

function openVault(factory: IDBFactory): Promise<IDBDatabase> {
  const req = factory.open(DB_NAME, 1);
  req.onupgradeneeded = () => {
    if (!req.result.objectStoreNames.contains(STORE)) req.result.createObjectStore(STORE);
  };
  return requestToPromise(req);
}

// A non-extractable AES-GCM key in IndexedDB. Storing it is the check: an engine that
// cannot clone a CryptoKey into IndexedDB rejects the put, and the source answers null.
export function indexedDbWrappingKey(factory: IDBFactory | undefined = globalThis.indexedDB, subtle: SubtleCrypto | undefined = globalThis.crypto?.subtle): WrappingKeySource {
  let pending: Promise<CryptoKey | null> | null = null;
  const load = async (): Promise<CryptoKey | null> => {
    if (!factory || !subtle) return null;
    const db = await openVault(factory);
    try {
      const existing = await requestToPromise(db.transaction(STORE, 'readonly').objectStore(STORE).get(WRAPPING_KEY_ID));
      if (existing && typeof existing === 'object' && (existing as CryptoKey).type === 'secret') return existing as CryptoKey;
      const key = await subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      const tx = db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).put(key, WRAPPING_KEY_ID);
      await new Promise<void>((resolve, reject) => {
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error ?? new Error('IndexedDB write failed'));
        tx.onabort = () => reject(tx.error ?? new Error('IndexedDB write aborted'));
      });
      return key;
    } finally {
      db.close();
    }
  };
  return {
    get() {
      pending ??= load().catch((error: unknown) => {
        console.warn('⚠️ [AIKey] No key store on this device; the API key is kept for this session only:', (error as Error)?.name ?? 'error');
        return null;
      });
      return pending;
    },
  };
}

export interface KeyVaultOptions {
  storage?: StorageAccess;
  wrappingKey?: WrappingKeySource;
  subtle?: SubtleCrypto;
}

/** KeyVault keeps the user's AI key: ciphertext in local storage, plain text only in memory. */
export class KeyVault {
  private readonly storage: StorageAccess;
  private readonly wrappingKey: WrappingKeySource;
  private readonly subtle: SubtleCrypto | undefined;
  // The memory-only key when nothing can be kept encrypted.
  private sessionKey: string | null = null;
  private modeSeen: VaultMode | null = null;

  constructor(options: KeyVaultOptions = {}) {
    this.storage = options.storage ?? safeStorage;
    this.subtle = options.subtle ?? globalThis.crypto?.subtle;
    this.wrappingKey = options.wrappingKey ?? indexedDbWrappingKey(undefined, this.subtle);
  }

  /** How the key is kept on this device; known after the first read or write. */
  async mode(): Promise<VaultMode> {
    if (!this.modeSeen) this.modeSeen = (await this.wrappingKey.get()) && this.subtle ? 'encrypted' : 'memory';
    return this.modeSeen;
  }

  /** The stored key, or null. A clear copy found at rest is encrypted and erased on the way. */
  async read(): Promise<string | null> {
    const stored = this.storage.getItem(USER_KEY_ENTRY);
    if (stored?.startsWith(CIPHER_PREFIX)) {
      const plain = await this.decrypt(stored.slice(CIPHER_PREFIX.length));
      if (plain) return plain;
      // Ciphertext that no longer opens (the key store was cleared): it is useless.
      this.storage.removeItem(USER_KEY_ENTRY);
      return this.sessionKey;
    }
    const clear = stored?.trim() || this.storage.getItem(LEGACY_KEY_ENTRY)?.trim() || '';
    if (clear) {
      await this.write(clear);
      return clear;
    }
    return this.sessionKey;
  }

  /** Keeps `key` (trimmed); an empty one removes every copy. */
  async write(key: string | null | undefined): Promise<void> {
    const value = key?.trim() ?? '';
    this.storage.removeItem(LEGACY_KEY_ENTRY);
    if (!value) {
      this.storage.removeItem(USER_KEY_ENTRY);
      this.sessionKey = null;
      return;
    }
    const sealed = await this.encrypt(value);
    if (sealed) {
      this.storage.setItem(USER_KEY_ENTRY, CIPHER_PREFIX + sealed);
      this.sessionKey = null;
    } else {
      this.storage.removeItem(USER_KEY_ENTRY);
      this.sessionKey = value;
    }
  }

  /** Takes over a clear copy kept elsewhere (an old preference field); its owner erases it. */
  async adopt(clearKey: string): Promise<void> {
    if (!clearKey.trim()) return;
    if (await this.read()) return;
    await this.write(clearKey);
  }

  private async encrypt(value: string): Promise<string | null> {
    const key = await this.wrappingKey.get();
    if (!key || !this.subtle) {
      this.modeSeen = 'memory';
      return null;
    }
    this.modeSeen = 'encrypted';
    const iv = globalThis.crypto.getRandomValues(new Uint8Array(12));
    const cipher = await this.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(value));
    return `${toBase64(iv)}:${toBase64(new Uint8Array(cipher))}`;
  }

  private async decrypt(sealed: string): Promise<string | null> {
    const key = await this.wrappingKey.get();
    if (!key || !this.subtle) return null;
    const [iv, data] = sealed.split(':');
    if (!iv || !data) return null;
    try {
      const plain = await this.subtle.decrypt({ name: 'AES-GCM', iv: fromBase64(iv) }, key, fromBase64(data));
      return new TextDecoder().decode(plain).trim() || null;
    } catch {
      return null;
    }
  }
}

/** The last four characters, for "saved key ending …abcd". */
export function keyEnding(key: string): string {
  return key.trim().slice(-4);
}
