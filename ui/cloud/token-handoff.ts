// Which access token the tabs of this origin stored last, kept where a tab that takes
// the refresh lock is sure to read what the previous holder wrote.
//
// Local storage is shared by every tab, but in Chromium each renderer process reads
// its own copy, updated some time after another process writes. A tab that gets the
// refresh lock right after another tab renewed the tokens can still read the old
// ones and would renew again. IndexedDB transactions are ordered across processes:
// the lock holder commits the new token's fingerprint before it lets go, and the next
// holder, finding a fingerprint its own copy of local storage does not match yet,
// waits for that copy to catch up instead of renewing a second time.
//
// Only a fingerprint (SHA-256) and an expiry are kept here, never a token.

export interface HandoffRecord {
  fingerprint: string;
  // Epoch milliseconds after which the token is of no use to anyone.
  expiresAt: number;
}

export interface TokenHandoff {
  read(): Promise<HandoffRecord | null>;
  // null forgets the record (sign-out).
  write(record: HandoffRecord | null): Promise<void>;
}

const DATABASE = 'quorvel-token-handoff';
const STORE = 'handoff';
const KEY = 'latest';

export async function tokenFingerprint(token: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(token));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

function isRecord(value: unknown): value is HandoffRecord {
  const v = value as HandoffRecord | null;
  return !!v && typeof v === 'object' && typeof v.fingerprint === 'string' && typeof v.expiresAt === 'number';
}

// The handoff in an IndexedDB database of its own (the library's database has a fixed
// schema that this has no place in). Null where the page has no IndexedDB.
export function indexedDbHandoff(factory: IDBFactory | undefined = typeof indexedDB === 'undefined' ? undefined : indexedDB): TokenHandoff | null {
  if (!factory) return null;
  let opening: Promise<IDBDatabase> | null = null;

  const open = (): Promise<IDBDatabase> => {
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const request = factory.open(DATABASE, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => {
        const db = request.result;
        // Let a reset of the application delete the database; the next use reopens it.
        db.onversionchange = () => {
          db.close();
          opening = null;
        };
        resolve(db);
      };
      request.onerror = () => {
        opening = null;
        reject(request.error ?? new Error('IndexedDB open failed'));
      };
      request.onblocked = () => {
        opening = null;
        reject(new Error('IndexedDB open blocked'));
      };
    });
    return opening;
  };

  const run = async <T,>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest | null): Promise<T | undefined> => {
    const db = await open();
    return new Promise<T | undefined>((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = work(transaction.objectStore(STORE));
      // Resolve on commit, not on the request: the next lock holder must see the write.
      transaction.oncomplete = () => resolve(request?.result as T | undefined);
      transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB transaction failed'));
      transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB transaction aborted'));
    });
  };

  return {
    async read() {
      const value = await run<unknown>('readonly', (store) => store.get(KEY));
      return isRecord(value) ? value : null;
    },
    async write(record) {
      await run('readwrite', (store) => (record ? store.put(record, KEY) : store.delete(KEY)));
    },
  };
}
