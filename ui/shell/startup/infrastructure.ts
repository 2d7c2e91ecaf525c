// The real start-up steps: the modules of the local library and the managers.
// A step whose module is not part of this build is named here and reported at
// start-up rather than silently skipped.
import { installWindowHandlers } from './windowHandlers';
import { resetApp } from './resetApp';
import { usePreferencesStore } from '../preferences/preferencesStore';
import type { StartupSteps } from './startup';

function missing(step: string): () => Promise<void> {
  return async () => {
    console.warn(`⚠️ [Startup] ${step} is not available in this build`);
  };
}

export interface DebugHandles {
  syncManager?: unknown;
  docManager?: unknown;
  yjsDocumentManager?: unknown;
  resetApp: () => Promise<void>;
}

export function createStartupSteps(render: () => void): StartupSteps {
  const handles: DebugHandles = { resetApp: () => resetApp() };
  return {
    initializePreferences: () => usePreferencesStore.getState().initialize(),
    startBackgroundLoops: () => {},
    installWindowHandlers: () => void installWindowHandlers(window),
    migrateLocalStorage: missing('Local-storage migration'),
    migrateUnifiedDatabase: missing('Unified database migration'),
    deleteOfflineDatabase: missing('Removal of KavrinelOfflineDB'),
    initWorkspaceService: missing('WorkspaceService.init'),
    initSyncManager: missing('UnifiedSyncManager.init'),
    initDocumentManager: missing('DocumentLifecycleManager.init'),
    setDebugHandles: () => Object.assign(window as unknown as Record<string, unknown>, handles),
    render,
  };
}
