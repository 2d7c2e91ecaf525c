// The sidebar's sync entries: per-document items in the row menu, the "Sync Mode"
// switch and "Sync all documents to cloud".

import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Cloud, CloudOff, RefreshCw, UploadCloud } from 'lucide-react';
import { useState } from 'react';
import { toast } from 'sonner';
import { useGlobalSyncMode } from '../../cloud/sync/hooks';
import { db } from '../../data/database';
import type { DocumentView } from '../../data/records';
import { runDocumentSync, syncEverything, type SyncAction, type SyncToast } from './syncActions';

export function showSyncToast(result: SyncToast): void {
  const options = result.description ? { description: result.description } : undefined;
  if (result.kind === 'success') toast.success(result.title, options);
  else if (result.kind === 'error') toast.error(result.title, options);
  else toast(result.title, options);
}

export function DocumentSyncItems({ doc, onChanged }: { doc: DocumentView; onChanged(): void }) {
  const run = (action: SyncAction) => {
    void runDocumentSync(action, doc.id).then((result) => {
      showSyncToast(result);
      onChanged();
    });
  };
  if ((doc.sync?.status ?? 'local') === 'local') {
    return (
      <DropdownMenu.Item className="menu-item" onSelect={() => run('enable')}>
        <UploadCloud aria-hidden /> Enable Cloud Sync
      </DropdownMenu.Item>
    );
  }
  return (
    <>
      <DropdownMenu.Label className="menu-label">
        <Cloud aria-hidden /> Cloud Sync: ON
      </DropdownMenu.Label>
      <DropdownMenu.Item className="menu-item" onSelect={() => run('sync-now')}>
        <RefreshCw aria-hidden /> Sync Now
      </DropdownMenu.Item>
      <DropdownMenu.Item className="menu-item" onSelect={() => run('disable')}>
        <CloudOff aria-hidden /> Disable Cloud Sync
      </DropdownMenu.Item>
    </>
  );
}

export function SyncModeToggle() {
  const { isOnlineMode, toggleSyncMode } = useGlobalSyncMode();
  return (
    <button className="icon-btn sb-sync-mode" aria-pressed={isOnlineMode} aria-label="Sync Mode" title={isOnlineMode ? 'Sync Mode: online' : 'Sync Mode: offline'} onClick={toggleSyncMode}>
      {isOnlineMode ? <Cloud aria-hidden /> : <CloudOff aria-hidden />}
    </button>
  );
}

export function SyncAllButton({ workspaceId, onDone }: { workspaceId: string | null; onDone(): void }) {
  const [busy, setBusy] = useState(false);
  const run = async () => {
    if (!workspaceId) return;
    setBusy(true);
    try {
      const [folders, documents] = await Promise.all([
        db.folders.where('workspaceId').equals(workspaceId).toArray(),
        db.documents.where('workspaceId').equals(workspaceId).toArray(),
      ]);
      showSyncToast(await syncEverything(folders, documents));
      onDone();
    } finally {
      setBusy(false);
    }
  };
  return (
    <button className="icon-btn" aria-label="Sync all documents to cloud" title="Sync all documents to cloud" disabled={busy || !workspaceId} onClick={() => void run()}>
      <UploadCloud aria-hidden />
    </button>
  );
}
