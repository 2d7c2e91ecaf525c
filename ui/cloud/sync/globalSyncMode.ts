// The global switch of everything that talks to the service about documents: kept in
// local storage so that every window of the profile follows one choice.

import type { DocumentRecord } from '../../data/records';
import { safeStorage, type StorageAccess } from '../../data/storage';
import { GLOBAL_SYNC_MODE_KEY } from '../../data/sync-context';

export type GlobalSyncMode = 'online' | 'offline';
export const GLOBAL_SYNC_MODE_EVENT = 'sync:global-mode-changed';

let storage: StorageAccess = safeStorage;

// Tests point the switch at their own storage.
export function setGlobalSyncModeStorage(next: StorageAccess): void {
  storage = next;
}

function events(): EventTarget | undefined {
  return typeof window !== 'undefined' ? window : undefined;
}

export function getGlobalSyncMode(): GlobalSyncMode {
  try {
    return storage.getItem(GLOBAL_SYNC_MODE_KEY) === 'offline' ? 'offline' : 'online';
  } catch {
    return 'online';
  }
}

export function setGlobalSyncMode(mode: GlobalSyncMode): void {
  try {
    storage.setItem(GLOBAL_SYNC_MODE_KEY, mode);
  } catch (error) {
    console.warn('⚠️ [syncPolicy] Failed to persist global sync mode:', error);
  }
  events()?.dispatchEvent(new CustomEvent(GLOBAL_SYNC_MODE_EVENT, { detail: { mode } }));
}

export function isGlobalSyncEnabled(): boolean {
  return getGlobalSyncMode() !== 'offline';
}

export function isDocumentSyncDisabled(record: Pick<DocumentRecord, 'syncStatus'>): boolean {
  return record.syncStatus === 'local';
}

// Calls `listener` with the mode whenever this window or another one changes it.
export function subscribeGlobalSyncMode(listener: (mode: GlobalSyncMode) => void): () => void {
  const target = events();
  if (!target) return () => {};
  const onChange = (event: Event) => {
    const mode = (event as CustomEvent<{ mode?: GlobalSyncMode }>).detail?.mode;
    listener(mode === 'offline' ? 'offline' : 'online');
  };
  const onStorage = (event: Event) => {
    if ((event as StorageEvent).key === GLOBAL_SYNC_MODE_KEY) listener(getGlobalSyncMode());
  };
  target.addEventListener(GLOBAL_SYNC_MODE_EVENT, onChange);
  target.addEventListener('storage', onStorage);
  return () => {
    target.removeEventListener(GLOBAL_SYNC_MODE_EVENT, onChange);
    target.removeEventListener('storage', onStorage);
  };
}
