import { useEffect, type ReactNode } from 'react';
import { installCloudSync } from '../../cloud/sync/install';
import { installLiveCollaboration } from '../../cloud/collab/install';
import { SYNC_MESSAGES, selectiveSyncService } from '../../cloud/sync/selectiveSyncService';
import type { LibraryDocument } from '../library/library';
import { configureDocumentPush, type PushOutcome } from '../notices/syncNotice';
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

// The sync layer (automatic sync, backups, batch sync at sign-in, the library's sync
// seams) lives as long as the application's context tree.
export function AutoSyncStarter() {
  useEffect(() => {
    const uninstall = installCloudSync();
    const uninstallLive = installLiveCollaboration();
    configureDocumentPush(pushForNotice);
    return () => {
      configureDocumentPush(null);
      uninstallLive();
      uninstall();
    };
  }, []);
  return null;
}

// The "Documents Need Syncing" dialog counts refused empty copies as skipped; any
// other failure is an error, never a push.
async function pushForNotice(doc: LibraryDocument): Promise<PushOutcome> {
  const result = await selectiveSyncService.pushDocument(doc.id, undefined, 0, { source: 'sign-in' });
  if (result.success) return 'pushed';
  if (result.error === SYNC_MESSAGES.emptyPush) return 'skipped';
  throw new Error(result.error || 'Push failed');
}
