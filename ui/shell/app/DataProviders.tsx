import type { ReactNode } from 'react';
import { SyncProvider } from '../../data/sync-context';
import { WorkspaceDataProvider } from '../../data/workspace-context';
import { DocumentDataProvider } from '../../data/documents/DocumentDataProvider';
import { DocumentLibraryProvider } from '../sidebar/DocumentLibraryProvider';
import { AuthProvider, useAuth } from '../account/AuthProvider';

// The account session, the sync context, the workspace context and the document
// context wrap the views here, outside in. The shell's library view is served from
// the document context, so the home view and the sidebar share one list.
export function DataProviders({ children }: { children?: ReactNode }) {
  return (
    <AuthProvider>
      <AccountSync>
        <WorkspaceDataProvider>
          <DocumentDataProvider>
            <DocumentLibraryProvider>{children}</DocumentLibraryProvider>
          </DocumentDataProvider>
        </WorkspaceDataProvider>
      </AccountSync>
    </AuthProvider>
  );
}

// The sync context follows the account state rather than reading the stored session itself.
function AccountSync({ children }: { children?: ReactNode }) {
  const { isAuthenticated } = useAuth();
  return <SyncProvider isAuthenticated={isAuthenticated}>{children}</SyncProvider>;
}

// Seam: automatic sync (when signed in) starts from here once the sync layer exists.
export function AutoSyncStarter() {
  return null;
}
