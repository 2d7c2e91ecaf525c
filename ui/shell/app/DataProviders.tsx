import type { ReactNode } from 'react';
import { SyncProvider } from '../../data/sync-context';
import { WorkspaceDataProvider } from '../../data/workspace-context';
import { LocalLibraryProvider } from '../library/LocalLibraryProvider';

// The sync context, the workspace context and the document context wrap the
// views here, outside in. Until the document context exists the shell reads the
// current workspace's documents from the local database itself.
export function DataProviders({ children }: { children?: ReactNode }) {
  return (
    <SyncProvider>
      <WorkspaceDataProvider>
        <LocalLibraryProvider>{children}</LocalLibraryProvider>
      </WorkspaceDataProvider>
    </SyncProvider>
  );
}

// Seam: automatic sync (when signed in) starts from here once the sync layer exists.
export function AutoSyncStarter() {
  return null;
}
