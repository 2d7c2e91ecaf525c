// React views of the sync layer: the global switch and a document's backup status.

import { useCallback, useEffect, useState } from 'react';
import { yjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { failedSnapshotStore } from '../backup/failedSnapshotStore';
import type { SnapshotManager, SnapshotStatus } from '../backup/snapshotManager';
import { getGlobalSyncMode, setGlobalSyncMode, subscribeGlobalSyncMode, type GlobalSyncMode } from './globalSyncMode';
import { networkStatusMonitor } from './networkStatus';

export function useGlobalSyncMode() {
  const [syncMode, setMode] = useState<GlobalSyncMode>(() => getGlobalSyncMode());
  useEffect(() => subscribeGlobalSyncMode(setMode), []);
  const setSyncMode = useCallback((mode: GlobalSyncMode) => setGlobalSyncMode(mode), []);
  const toggleSyncMode = useCallback(() => setGlobalSyncMode(getGlobalSyncMode() === 'offline' ? 'online' : 'offline'), []);
  return { syncMode, setSyncMode, toggleSyncMode, isOnlineMode: syncMode === 'online', isOfflineMode: syncMode === 'offline' };
}

export const STATUS_POLL_MS = 2000;
export const QUEUE_POLL_MS = 5000;

export interface DocumentSyncStatus extends SnapshotStatus {
  cloudEnabled: boolean;
  pendingCount: number;
  isOnline: boolean;
}

function schedulerStatus(documentId: string): { status: SnapshotStatus; cloudEnabled: boolean } {
  const scheduler = yjsDocumentManager.getDocumentInstance(documentId)?.snapshotManager as SnapshotManager | null | undefined;
  if (!scheduler || typeof scheduler.getSyncStatus !== 'function') return { status: { lastSyncedAt: null, lastSyncSuccess: true, isBackingUp: false }, cloudEnabled: false };
  return { status: scheduler.getSyncStatus(), cloudEnabled: true };
}

export function useSyncStatus(documentId: string): DocumentSyncStatus {
  const [state, setState] = useState(() => schedulerStatus(documentId));
  const [pendingCount, setPendingCount] = useState(0);
  const [isOnline, setOnline] = useState(() => networkStatusMonitor.isOnline());
  useEffect(() => {
    setState(schedulerStatus(documentId));
    const timer = setInterval(() => setState(schedulerStatus(documentId)), STATUS_POLL_MS);
    return () => clearInterval(timer);
  }, [documentId]);
  useEffect(() => {
    let alive = true;
    const read = () => void failedSnapshotStore.getPendingCount().then((n) => alive && setPendingCount(n), () => undefined);
    read();
    const timer = setInterval(read, QUEUE_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);
  useEffect(() => networkStatusMonitor.onStatusChange(setOnline), []);
  return { ...state.status, cloudEnabled: state.cloudEnabled, pendingCount, isOnline };
}
