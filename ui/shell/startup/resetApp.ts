interface ResetEnv {
  indexedDB: IDBFactory;
  localStorage: Storage;
  sessionStorage: Storage;
  reload(): void;
  log(...args: unknown[]): void;
}

function deleteDatabase(factory: IDBFactory, name: string): Promise<void> {
  return new Promise((resolve) => {
    const request = factory.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onerror = () => resolve();
    // Another tab holding the database open must not stall the reset forever.
    request.onblocked = () => resolve();
  });
}

/** Deletes every IndexedDB database, clears both storages and reloads the page. */
export async function resetApp(env?: Partial<ResetEnv>): Promise<void> {
  const e: ResetEnv = {
    indexedDB: env?.indexedDB ?? window.indexedDB,
    localStorage: env?.localStorage ?? window.localStorage,
    sessionStorage: env?.sessionStorage ?? window.sessionStorage,
    reload: env?.reload ?? (() => window.location.reload()),
    log: env?.log ?? ((...args) => console.log(...args)),
  };
  e.log('🧨 [resetApp] Resetting Quorvel...');
  const databases = typeof e.indexedDB.databases === 'function' ? await e.indexedDB.databases() : [];
  for (const { name } of databases) {
    if (!name) continue;
    await deleteDatabase(e.indexedDB, name);
    e.log(`🗑️ [resetApp] Deleted IndexedDB database "${name}"`);
  }
  e.localStorage.clear();
  e.log('🗑️ [resetApp] Cleared local storage');
  e.sessionStorage.clear();
  e.log('🗑️ [resetApp] Cleared session storage');
  e.log('🔄 [resetApp] Reloading...');
  e.reload();
}
