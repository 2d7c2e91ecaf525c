import { useEffect, useState, type ReactNode } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { toast } from 'sonner';
import { useLibrary } from '../library/library';
import {
  PUSH_FAILED_MESSAGE,
  documentsNeedingSync,
  getDocumentPush,
  pushDocuments,
  pushReport,
  type DocumentsNeedingSync,
} from './syncNotice';

export const LOCAL_ONLY_NOTICE_MS = 8000;

/** One-time notices of the library: the first guest document, documents to push after sign-in. */
export function LibraryNotices({ children }: { children?: ReactNode }) {
  const library = useLibrary();
  const [pending, setPending] = useState<DocumentsNeedingSync | null>(null);
  const [pushing, setPushing] = useState(false);

  useEffect(() => {
    const onFirstGuestDocument = () => {
      toast('Local-Only Mode', {
        id: 'local-only-mode',
        description:
          "Your document is saved locally in your browser. It won't sync across devices until you login and push to cloud.",
        duration: LOCAL_ONLY_NOTICE_MS,
        action: { label: 'Got it!', onClick: () => toast.dismiss('local-only-mode') },
      });
    };
    window.addEventListener('first-guest-document-created', onFirstGuestDocument);
    return () => window.removeEventListener('first-guest-document-created', onFirstGuestDocument);
  }, []);

  useEffect(() => {
    const onLogin = () => {
      const found = documentsNeedingSync(library.documents);
      if (found.pureLocal.length + found.modifiedOffline.length > 0) setPending(found);
    };
    window.addEventListener('auth:login', onLogin);
    return () => window.removeEventListener('auth:login', onLogin);
  }, [library.documents]);

  const total = pending ? pending.pureLocal.length + pending.modifiedOffline.length : 0;

  const push = async () => {
    if (!pending) return;
    setPushing(true);
    try {
      const { pushed, skipped } = await pushDocuments([...pending.pureLocal, ...pending.modifiedOffline], getDocumentPush());
      await library.refresh();
      const report = pushReport(pushed, skipped);
      if (report?.kind === 'warning') toast.warning(report.message);
      else if (report) toast.success(report.message);
    } catch (error) {
      console.error('Failed to push documents:', error);
      toast.error(PUSH_FAILED_MESSAGE);
    } finally {
      setPushing(false);
      setPending(null);
    }
  };

  return (
    <>
      {children}
      <Dialog.Root open={pending !== null} onOpenChange={(open) => !open && !pushing && setPending(null)}>
        <Dialog.Portal>
          <Dialog.Overlay className="dialog-overlay" />
          <Dialog.Content className="dialog-content">
            <Dialog.Title className="dialog-title">
              <span aria-hidden>📋</span> Documents Need Syncing
            </Dialog.Title>
            {pending && pending.pureLocal.length > 0 && (
              <div className="sync-group">
                <strong>
                  {pending.pureLocal.length} local {pending.pureLocal.length === 1 ? 'document' : 'documents'}
                </strong>
                <p className="muted">Created while not logged in. Never synced to cloud.</p>
              </div>
            )}
            {pending && pending.modifiedOffline.length > 0 && (
              <div className="sync-group">
                <strong>
                  {pending.modifiedOffline.length} modified {pending.modifiedOffline.length === 1 ? 'document' : 'documents'}
                </strong>
                <p className="muted">Changes made while offline. Need to sync with cloud.</p>
              </div>
            )}
            <Dialog.Description className="dialog-text">
              {'Would you like to push ' + (total === 1 ? 'this document' : 'these documents') + ' to the cloud?'}
            </Dialog.Description>
            <p className="state-hint">💡 Local documents remain accessible but won't sync across devices.</p>
            <div className="dialog-actions">
              <button className="btn btn-secondary" disabled={pushing} onClick={() => setPending(null)}>
                Keep Local
              </button>
              <button className="btn btn-primary" disabled={pushing} onClick={push}>
                ☁️ Push to Cloud
              </button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}
