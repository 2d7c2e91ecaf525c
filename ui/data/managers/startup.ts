import { yjsDocumentManager } from '../collab/yjsDocumentManager';
import { DocumentLifecycleManager } from './documentLifecycleManager';
import { UnifiedSyncManager, type SyncManagerConfig, type SyncManagerDeps } from './unifiedSyncManager';

export interface ManagerStartResult {
  ok: boolean;
  error?: unknown;
}

type DebugWindow = {
  syncManager?: UnifiedSyncManager;
  docManager?: DocumentLifecycleManager;
  yjsDocumentManager?: typeof yjsDocumentManager;
};

const hookedTargets = new WeakSet<object>();

function hookLogout(target: Pick<EventTarget, 'addEventListener'> | null): void {
  if (!target || hookedTargets.has(target)) return;
  hookedTargets.add(target);
  // Both singletons belong to one account session; the next use creates them anew.
  target.addEventListener('auth:logout', () => {
    DocumentLifecycleManager.resetInstance();
    UnifiedSyncManager.resetInstance();
  });
}

function exposeDebugHandles(target: DebugWindow | null): void {
  if (!target) return;
  Object.defineProperty(target, 'syncManager', { configurable: true, get: () => UnifiedSyncManager.getInstance() });
  Object.defineProperty(target, 'docManager', { configurable: true, get: () => DocumentLifecycleManager.getInstance() });
  target.yjsDocumentManager = yjsDocumentManager;
}

/**
 * Brings up the sync and document managers. Nothing in the views depends on
 * them, so a failure is reported in the result and the log, never thrown: the
 * application must render anyway.
 */
export async function initializeManagers(
  config: Partial<SyncManagerConfig> = {},
  deps: SyncManagerDeps = {},
  target: (DebugWindow & Pick<EventTarget, 'addEventListener'>) | null = typeof window === 'undefined'
    ? null
    : (window as unknown as DebugWindow & EventTarget),
): Promise<ManagerStartResult> {
  try {
    hookLogout(target);
    exposeDebugHandles(target);
    const syncManager = UnifiedSyncManager.getInstance(config, deps);
    await syncManager.init();
    await DocumentLifecycleManager.getInstance().init();
    return { ok: true };
  } catch (error) {
    console.error('❌ [Startup] Sync and document managers failed to start:', error);
    return { ok: false, error };
  }
}
