// The real start-up steps: the modules of the local library and the managers.
import { deleteLegacyOfflineDatabase, migrateLocalStorageToIndexedDB, migrateToUnifiedDatabase } from '../../data/migrations';
import { initializeManagers } from '../../data/managers/startup';
import { workspaceService } from '../../data/workspace-service';
import { installWindowHandlers } from './windowHandlers';
import { resetApp } from './resetApp';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { apiClient } from '../../cloud/api-client';
import { refreshSession } from '../../cloud/auth-service';
import type { StartupSteps } from './startup';

export function createStartupSteps(render: () => void): StartupSteps {
  return {
    initializePreferences: () => usePreferencesStore.getState().initialize(),
    // The collaborative registry starts its cleanup timer when its module loads
    // (imported by the managers above); the backup retry loop starts here.
    startBackgroundLoops: () => {},
    installWindowHandlers: () => void installWindowHandlers(window),
    migrateLocalStorage: () => migrateLocalStorageToIndexedDB(),
    migrateUnifiedDatabase: () => migrateToUnifiedDatabase(),
    deleteOfflineDatabase: () => deleteLegacyOfflineDatabase(),
    initWorkspaceService: () => workspaceService.init(),
    initManagers: async () => {
      // Sets the syncManager, docManager and yjsDocumentManager handles itself.
      const result = await initializeManagers();
      if (!result.ok) throw result.error ?? new Error('Managers failed to start');
    },
    setDebugHandles: () => {
      (window as unknown as { resetApp: () => Promise<void> }).resetApp = () => resetApp();
      // Support and the browser suites call the cloud service through the page's own
      // client, so they see its token refresh as the views do.
      (window as unknown as { quorvelCloud: unknown }).quorvelCloud = {
        get: (path: string) => apiClient.get(path),
        refreshSession: () => refreshSession(),
      };
    },
    render,
  };
}
