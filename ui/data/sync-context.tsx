// The sync context runs the sign-in work of the library (WorkspaceService.onLogin,
// then the batch sync of offline changes) once per sign-in and tells the views when
// the library is ready to be read.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { accountSource as defaultAccountSource, type AccountSource } from '../cloud/session-store';
import { safeStorage } from './storage';
import { workspaceService as defaultWorkspaceService, type WorkspaceService } from './workspace-service';

// Totals of one workspace's batch sync.
export interface BatchSyncTotals {
  total?: number;
  successful?: number;
  failed?: number;
}

// Seams for work that other modules own. The document sync registers the batch sync
// (loaded on demand at sign-in); the backup queue registers its sign-out clean-up.
export interface SyncHooks {
  // Runs the batch sync of every workspace; results by workspace id. Null when no
  // batch sync is available.
  runBatchSync: (() => Promise<Record<string, BatchSyncTotals>>) | null;
  // True when the user switched sync off globally.
  isGlobalSyncOffline: () => boolean;
  // Clears the failed snapshots and resets the backup notices at sign-out.
  onSignOutCleanup: () => void | Promise<void>;
}

export const GLOBAL_SYNC_MODE_KEY = 'kavrinel:sync-mode';

const defaultHooks: SyncHooks = {
  runBatchSync: null,
  isGlobalSyncOffline: () => {
    try {
      return safeStorage.getItem(GLOBAL_SYNC_MODE_KEY) === 'offline';
    } catch {
      return false;
    }
  },
  onSignOutCleanup: () => {},
};

const registeredHooks: SyncHooks = { ...defaultHooks };

// registerSyncHooks plugs a module's work into every SyncProvider; returns a function
// that restores the previous hooks.
export function registerSyncHooks(hooks: Partial<SyncHooks>): () => void {
  const previous = { ...registeredHooks };
  Object.assign(registeredHooks, hooks);
  return () => void Object.assign(registeredHooks, previous);
}

export interface SyncContextValue {
  isAuthenticated: boolean;
  isReady: boolean;
  forceReinit: () => void;
  initCounter: number;
  shouldUseBackendService: boolean;
  isBackendInitialized: boolean;
}

const SyncContext = createContext<SyncContextValue | null>(null);

export interface SyncProviderProps {
  children?: ReactNode;
  service?: WorkspaceService;
  account?: AccountSource;
  // The signed-in state from the account session when it is mounted above; without
  // it the stored session and the auth events are followed.
  isAuthenticated?: boolean;
  hooks?: Partial<SyncHooks>;
  events?: EventTarget;
}

function defaultEvents(): EventTarget | undefined {
  return typeof window !== 'undefined' ? window : undefined;
}

export function SyncProvider({ children, service = defaultWorkspaceService, account = defaultAccountSource, isAuthenticated: authProp, hooks, events = defaultEvents() }: SyncProviderProps) {
  const [storedAuth, setStoredAuth] = useState(() => account.hasAccessToken());
  const isAuthenticated = authProp ?? storedAuth;
  const [isReady, setIsReady] = useState(() => service.initialized);
  const [initCounter, setInitCounter] = useState(0);
  const running = useRef(false);
  const cancelled = useRef(false);
  const runningFor = useRef<string | null>(null);
  const rerun = useRef(false);
  const hooksRef = useRef(hooks);
  hooksRef.current = hooks;

  const hook = useCallback(<K extends keyof SyncHooks>(name: K): SyncHooks[K] => (hooksRef.current?.[name] ?? registeredHooks[name]) as SyncHooks[K], []);

  const runSignIn = useCallback(async (): Promise<void> => {
    if (!account.hasAccessToken()) return;
    if (running.current) {
      // Another account signed in while the previous one's work runs: its turn comes next.
      if (account.getAccountId() !== runningFor.current) rerun.current = true;
      return;
    }
    running.current = true;
    runningFor.current = account.getAccountId();
    cancelled.current = false;
    setIsReady(false);
    try {
      await service.onLogin();
      setIsReady(true);
      if (cancelled.current) return;
      if (hook('isGlobalSyncOffline')()) {
        console.log('📴 [SyncContext] Global sync mode is offline — skipping batch sync');
        return;
      }
      const runBatchSync = hook('runBatchSync');
      if (!runBatchSync) return;
      try {
        const results = await runBatchSync();
        const totals = { totalOps: 0, totalSuccessful: 0, totalFailed: 0 };
        for (const result of Object.values(results ?? {})) {
          totals.totalOps += result?.total ?? 0;
          totals.totalSuccessful += result?.successful ?? 0;
          totals.totalFailed += result?.failed ?? 0;
        }
        if (totals.totalOps > 0 && !cancelled.current) events?.dispatchEvent(new CustomEvent('batch-sync-complete', { detail: totals }));
      } catch (error) {
        console.error('❌ [SyncContext] Batch sync failed:', error);
      }
    } catch (error) {
      console.error('❌ [SyncContext] onLogin failed:', error);
      setIsReady(true);
    } finally {
      running.current = false;
      if (rerun.current) {
        rerun.current = false;
        void runSignIn();
      }
    }
  }, [account, service, hook, events]);

  useEffect(() => {
    if (!service.initialized) return;
    if (isAuthenticated) void runSignIn();
    else setIsReady(true);
  }, [isAuthenticated, initCounter, service, runSignIn]);

  useEffect(() => {
    if (!events) return;
    const onLogin = () => {
      setStoredAuth(true);
      void runSignIn();
    };
    const onLogout = () => {
      cancelled.current = true;
      setStoredAuth(false);
      void Promise.resolve()
        .then(() => hook('onSignOutCleanup')())
        .catch((error: unknown) => console.warn('⚠️ [SyncContext] Sign-out clean-up failed:', error));
    };
    const onUnauthorized = () => setStoredAuth(false);
    events.addEventListener('auth:login', onLogin);
    events.addEventListener('auth:logout', onLogout);
    events.addEventListener('auth:unauthorized', onUnauthorized);
    return () => {
      events.removeEventListener('auth:login', onLogin);
      events.removeEventListener('auth:logout', onLogout);
      events.removeEventListener('auth:unauthorized', onUnauthorized);
    };
  }, [events, runSignIn, hook]);

  const forceReinit = useCallback(() => setInitCounter((n) => n + 1), []);

  const value = useMemo<SyncContextValue>(
    () => ({ isAuthenticated, isReady, forceReinit, initCounter, shouldUseBackendService: isAuthenticated, isBackendInitialized: isReady }),
    [isAuthenticated, isReady, forceReinit, initCounter],
  );
  return <SyncContext.Provider value={value}>{children}</SyncContext.Provider>;
}

export function useSync(): SyncContextValue {
  const value = useContext(SyncContext);
  if (!value) throw new Error('useSync must be used within SyncProvider');
  return value;
}

/** The sync context where one is mounted, else null (views that also render without it). */
export function useOptionalSync(): SyncContextValue | null {
  return useContext(SyncContext);
}
