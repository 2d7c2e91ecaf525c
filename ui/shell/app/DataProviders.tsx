import type { ReactNode } from 'react';
import { SyncProvider } from '../../data/sync-context';
import { WorkspaceDataProvider } from '../../data/workspace-context';
import { DocumentDataProvider } from '../../data/documents/DocumentDataProvider';
import { DocumentLibraryProvider } from '../sidebar/DocumentLibraryProvider';

// The sync context, the workspace context and the document context wrap the
// views here, outside in. The shell's library view is served from the document
// context, so the home view and the sidebar share one list.
export function DataProviders({ children }: { children?: ReactNode }) {
  return (
    <SyncProvider>
      <WorkspaceDataProvider>
        <DocumentDataProvider>
          <DocumentLibraryProvider>{children}</DocumentLibraryProvider>
        </DocumentDataProvider>
      </WorkspaceDataProvider>
    </SyncProvider>
  );
}

// Seam: automatic sync (when signed in) starts from here once the sync layer exists.
export function AutoSyncStarter() {
  return null;
}
