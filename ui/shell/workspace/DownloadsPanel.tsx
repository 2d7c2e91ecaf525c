// The workspace's "downloads" panel: the whole workspace, one folder (with the
// folders below it) or picked documents as one ZIP archive of Markdown files.
import { useMemo, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { Download, X } from 'lucide-react';
import { toast } from 'sonner';
import { apiClient } from '../../cloud/api-client';
import { apiPaths, type ServiceDocument } from '../../cloud/api-types';
import { authService } from '../../cloud/auth-service';
import { useOptionalDocumentData } from '../../data/documents/DocumentDataProvider';
import { useFolderList } from '../../data/folders/useFolderList';
import { useWorkspaceData } from '../../data/workspace-context';
import { downloadBlob } from '../../editor/io/exportDocument';
import type { Notify } from '../../editor/io/importFlow';
import { exportZip, type ZipDocument, type ZipFolder, type ZipScope } from '../../editor/io/zipExport';
import './downloads.css';

const notify: Notify = (kind, title) => void toast[kind](title);

const FORMATS = [
  { id: 'markdown', label: 'Markdown', soon: false },
  { id: 'pdf', label: 'PDF', soon: true },
  { id: 'html', label: 'HTML', soon: true },
] as const;

export function DownloadsButton() {
  const data = useOptionalDocumentData();
  const [open, setOpen] = useState(false);
  if (!data) return null;
  return (
    <>
      <button className="icon-btn" aria-label="Downloads" title="Downloads" onClick={() => setOpen(true)}>
        <Download aria-hidden />
      </button>
      {open && <DownloadsPanel onClose={() => setOpen(false)} />}
    </>
  );
}

function DownloadsPanel({ onClose }: { onClose(): void }) {
  const data = useOptionalDocumentData()!;
  const { folders: folderViews } = useFolderList();
  const { currentWorkspace } = useWorkspaceData();
  const [browsing, setBrowsing] = useState(false);
  const [picking, setPicking] = useState(false);
  const [folderId, setFolderId] = useState<string | null>(null);
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const [busy, setBusy] = useState(false);

  const documents = useMemo<ZipDocument[]>(
    () =>
      data.documents.map((d) => ({
        id: d.id,
        title: d.title,
        folderId: d.folderId,
        content: d.content,
        yjsStateB64: d.sync?.yjsStateB64 ?? null,
        cloudId: d.sync?.cloudId ?? null,
      })),
    [data.documents],
  );
  const folders = useMemo<ZipFolder[]>(() => folderViews.map((f) => ({ id: f.id, name: f.name, parentId: f.parent_id })), [folderViews]);

  const run = async (scope: ZipScope) => {
    setBusy(true);
    try {
      const done = await exportZip(scope, {
        documents,
        folders,
        download: downloadBlob,
        notify,
        signedIn: authService.isAuthenticated(),
        fetchRemote: (serviceId) => apiClient.get<ServiceDocument>(apiPaths.document(serviceId)),
      });
      if (done) onClose();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root open onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content downloads-panel" aria-describedby={undefined} aria-busy={busy || undefined}>
          <div className="downloads-header">
            <Dialog.Title className="dialog-title">Downloads</Dialog.Title>
            <Dialog.Close className="icon-btn" aria-label="Close">
              <X aria-hidden />
            </Dialog.Close>
          </div>

          <div className="downloads-formats" role="radiogroup" aria-label="Format">
            {FORMATS.map((format) => (
              <label key={format.id} className="downloads-format" data-soon={format.soon || undefined}>
                <input type="radio" name="downloads-format" checked={!format.soon} disabled={format.soon} readOnly />
                {format.label}
                {format.soon && <span className="downloads-soon">Soon</span>}
              </label>
            ))}
          </div>

          <section className="downloads-option" aria-label="Full Workspace">
            <h3>Full Workspace</h3>
            <button type="button" className="btn btn-primary btn-sm" disabled={busy} onClick={() => void run({ kind: 'workspace', name: currentWorkspace?.name ?? 'Workspace' })}>
              Export All
            </button>
          </section>

          <section className="downloads-option" aria-label="Export by Folder">
            <h3>Export by Folder</h3>
            {folders.length === 0 ? (
              <div className="downloads-empty">
                <p className="muted">No folders in this workspace</p>
                <button type="button" className="btn btn-secondary btn-sm" onClick={() => setPicking(true)}>
                  Export individual files instead
                </button>
              </div>
            ) : !browsing ? (
              <button type="button" className="btn btn-secondary btn-sm" onClick={() => setBrowsing(true)}>
                Browse
              </button>
            ) : (
              <>
                <div className="downloads-list" role="radiogroup" aria-label="Folders">
                  {folders.map((folder) => (
                    <label key={folder.id} className="downloads-row">
                      <input type="radio" name="downloads-folder" checked={folderId === folder.id} onChange={() => setFolderId(folder.id)} />
                      {folder.name}
                    </label>
                  ))}
                </div>
                <button type="button" className="btn btn-primary btn-sm" disabled={busy || !folderId} onClick={() => folderId && void run({ kind: 'folder', folderId })}>
                  Select Folder
                </button>
              </>
            )}
          </section>

          <section className="downloads-option" aria-label="Select Files">
            <h3>Select Files</h3>
            {documents.length === 0 ? (
              <p className="muted">No files in this workspace</p>
            ) : !picking ? (
              <button type="button" className="btn btn-secondary btn-sm" onClick={() => setPicking(true)}>
                Pick individual documents
              </button>
            ) : (
              <>
                <div className="downloads-list" aria-label="Documents">
                  {documents.map((doc) => (
                    <label key={doc.id} className="downloads-row">
                      <input
                        type="checkbox"
                        checked={picked.has(doc.id)}
                        onChange={() =>
                          setPicked((current) => {
                            const next = new Set(current);
                            if (next.has(doc.id)) next.delete(doc.id);
                            else next.add(doc.id);
                            return next;
                          })
                        }
                      />
                      {doc.title}
                    </label>
                  ))}
                </div>
                <button type="button" className="btn btn-primary btn-sm" disabled={busy || picked.size === 0} onClick={() => void run({ kind: 'selection', documentIds: [...picked] })}>
                  {`Export ${picked.size} selected`}
                </button>
              </>
            )}
          </section>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
