import { useCallback, useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { toast } from 'sonner';
import { apiClient, isApiError } from '../../cloud/api-client';
import { apiPaths, type DocumentMember, type DocumentRole, type PendingDocumentInvite, type ServiceDocument } from '../../cloud/api-types';
import { cloudConfig } from '../../cloud/config';
import { accountSource } from '../../cloud/session-store';
import { sharesClient, type ResolvedShareLink, type SharesClient } from '../../cloud/sharing/sharesClient';
import { selectiveSyncService } from '../../cloud/sync/selectiveSyncService';
import { workspaceService } from '../../data/workspace-service';
import './sharing.css';

export const SHARE_TEXTS = {
  needsSync: 'This document needs to be synced to the cloud before sharing.',
  notOnServer: 'Document not found on server. Sync to cloud first.',
  forbidden: "You don't have permission to share this document.",
  loadFailed: 'Failed to load sharing information.',
} as const;

export const PUSH_RELOAD_DELAY_MS = 500;
const MANAGERS: ReadonlySet<string> = new Set(['owner', 'admin']);

export interface ShareDialogDeps {
  cloudIdOf(localId: string): Promise<string | null>;
  signedIn(): boolean;
  fetchDocument(serviceId: string): Promise<ServiceDocument>;
  push(localId: string): Promise<{ success: boolean; error?: string }>;
  shares: Pick<
    SharesClient,
    'listMembers' | 'getMyRole' | 'listShareLinks' | 'inviteUsers' | 'changeMemberRole' | 'removeMember' | 'cancelInvitation' | 'createShareLink' | 'revokeShareLink'
  >;
  /** Where copied links point: the public interface address, never the desktop window's own scheme. */
  appOrigin(): string;
  copy(text: string): Promise<void>;
}

export function publicOrigin(configured: string, pageOrigin: string): string {
  if (configured) return configured.replace(/\/+$/, '');
  return pageOrigin;
}

const defaultDeps: ShareDialogDeps = {
  cloudIdOf: (id) => workspaceService.getCloudId(id),
  signedIn: () => accountSource.hasAccessToken(),
  fetchDocument: (id) => apiClient.get<ServiceDocument>(apiPaths.document(id)),
  push: (id) => selectiveSyncService.pushDocument(id, undefined, 0, { source: 'share-modal' }),
  shares: sharesClient,
  appOrigin: () => publicOrigin(cloudConfig.appUrl, typeof window === 'undefined' ? '' : window.location.origin),
  copy: (text) => navigator.clipboard.writeText(text),
};

type Load =
  | { kind: 'loading' }
  | { kind: 'needs-push'; text: string }
  | { kind: 'failed'; text: string }
  | { kind: 'ready'; serviceId: string; members: DocumentMember[]; pending: PendingDocumentInvite[]; links: ResolvedShareLink[]; canManage: boolean };

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function errorText(error: unknown, fallback: string): string {
  const message = (error as { message?: string } | null)?.message;
  return message || fallback;
}

/** Resolves and loads everything the dialog shows; a document the service lacks gets the push offer. */
export async function loadSharing(documentId: string, deps: ShareDialogDeps): Promise<Load> {
  let serviceId = documentId;
  if (documentId.startsWith('doc_')) {
    const mapped = await deps.cloudIdOf(documentId);
    if (!mapped) return { kind: 'needs-push', text: SHARE_TEXTS.needsSync };
    serviceId = mapped;
  }
  if (!deps.signedIn()) return { kind: 'failed', text: SHARE_TEXTS.loadFailed };
  try {
    try {
      await deps.fetchDocument(serviceId);
    } catch (error) {
      if (isApiError(error) && error.status === 404) return { kind: 'needs-push', text: SHARE_TEXTS.notOnServer };
      throw error;
    }
    const { members, pending_invites } = await deps.shares.listMembers(serviceId);
    const role = (await deps.shares.getMyRole(serviceId).catch(() => ({ role: null }))).role;
    const canManage = !!role && MANAGERS.has(role);
    const links = canManage ? await deps.shares.listShareLinks(serviceId) : [];
    return { kind: 'ready', serviceId, members: members ?? [], pending: pending_invites ?? [], links, canManage };
  } catch (error) {
    if (isApiError(error) && error.status === 403) return { kind: 'failed', text: SHARE_TEXTS.forbidden };
    return { kind: 'failed', text: errorText(error, SHARE_TEXTS.loadFailed) };
  }
}

/** Splits the invitation field: commas, trimmed, empty entries dropped. */
export function parseEmails(text: string): string[] {
  return text
    .split(',')
    .map((e) => e.trim())
    .filter(Boolean);
}

export function ShareDialog({ documentId, open, onClose, deps = defaultDeps }: { documentId: string; open: boolean; onClose(): void; deps?: ShareDialogDeps }) {
  const [load, setLoad] = useState<Load>({ kind: 'loading' });
  const [pushing, setPushing] = useState(false);
  const [emails, setEmails] = useState('');
  const [inviteRole, setInviteRole] = useState<DocumentRole>('editor');
  const [removing, setRemoving] = useState<DocumentMember | null>(null);

  const reload = useCallback(async () => {
    setLoad({ kind: 'loading' });
    setLoad(await loadSharing(documentId, deps));
  }, [documentId, deps]);

  useEffect(() => {
    if (open) void reload();
  }, [open, reload]);

  const push = async () => {
    setPushing(true);
    try {
      const result = await deps.push(documentId);
      if (!result.success) {
        toast.error('Sync Failed', { description: result.error || 'The document could not be synced.' });
        return;
      }
      await delay(PUSH_RELOAD_DELAY_MS);
      await reload();
    } finally {
      setPushing(false);
    }
  };

  const ready = load.kind === 'ready' ? load : null;
  const act = async (work: () => Promise<unknown>, success: [string, string?], failure: string) => {
    try {
      await work();
      toast.success(success[0], success[1] ? { description: success[1] } : undefined);
      await reload();
    } catch (error) {
      toast.error(failure, { description: errorText(error, 'Please try again.') });
    }
  };

  const invite = async () => {
    if (!ready) return;
    const list = parseEmails(emails);
    if (list.length === 0) {
      toast.error('Invalid Input', { description: 'Please enter at least one email address' });
      return;
    }
    try {
      const answer = await deps.shares.inviteUsers(ready.serviceId, list, inviteRole);
      const errors = answer.errors ?? [];
      if (errors.length > 0) {
        toast.warning('Invited, but email delivery failed', {
          description: `${answer.invited?.length ?? 0} invited, ${errors.length} failed: ${errors[0]?.error ?? ''}`,
        });
      } else {
        toast.success('Invitations Sent', { description: `Invited ${answer.invited?.length ?? list.length} user(s)` });
      }
      setEmails('');
      await reload();
    } catch (error) {
      toast.error('Invite Failed', { description: errorText(error, 'Please try again.') });
    }
  };

  const origin = deps.appOrigin();
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content share-dialog" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">Share document</Dialog.Title>
          {load.kind === 'loading' && <p aria-busy="true">Loading…</p>}
          {load.kind === 'failed' && (
            <p className="dialog-text" role="alert">
              {load.text}
            </p>
          )}
          {load.kind === 'needs-push' && (
            <div className="share-push">
              <p className="dialog-text">{load.text}</p>
              <button type="button" className="btn btn-primary" disabled={pushing} onClick={() => void push()}>
                {pushing ? 'Syncing…' : 'Sync to Cloud'}
              </button>
            </div>
          )}
          {ready && (
            <>
              <section aria-label="Members">
                <h3 className="share-heading">Members</h3>
                <ul className="share-list">
                  {ready.members.map((m) => (
                    <li key={m.user_id} className="share-row">
                      <span className="share-who">{m.full_name || m.email || m.user_id}</span>
                      <span className="share-via">{m.access_via === 'workspace' ? 'via workspace' : 'direct share'}</span>
                      {ready.canManage && m.role !== 'owner' && m.access_via !== 'workspace' ? (
                        <>
                          <select
                            aria-label={`Role of ${m.email ?? m.user_id}`}
                            value={m.role === 'viewer' ? 'viewer' : 'editor'}
                            onChange={(e) =>
                              void act(
                                () => deps.shares.changeMemberRole(ready.serviceId, m.user_id, e.target.value as DocumentRole),
                                ['Role Changed', `Member role updated to ${e.target.value}`],
                                'Role Change Failed',
                              )
                            }
                          >
                            <option value="editor">editor</option>
                            <option value="viewer">viewer</option>
                          </select>
                          <button type="button" className="btn btn-ghost" onClick={() => setRemoving(m)}>
                            Remove
                          </button>
                        </>
                      ) : (
                        <span className="share-role">{m.role}</span>
                      )}
                    </li>
                  ))}
                </ul>
                {removing && (
                  <div className="share-confirm" role="alertdialog" aria-label="Remove Member?">
                    <p>
                      <strong>Remove Member?</strong> This member will lose access to the document.
                    </p>
                    <button type="button" className="btn btn-secondary" onClick={() => setRemoving(null)}>
                      Cancel
                    </button>
                    <button
                      type="button"
                      className="btn btn-danger"
                      onClick={() => {
                        const who = removing;
                        setRemoving(null);
                        void act(() => deps.shares.removeMember(ready.serviceId, who.user_id), ['Member Removed'], 'Remove Failed');
                      }}
                    >
                      Remove
                    </button>
                  </div>
                )}
              </section>
              {ready.canManage && (
                <section aria-label="Invite people">
                  <h3 className="share-heading">Invite people</h3>
                  <form
                    className="share-invite"
                    onSubmit={(e) => {
                      e.preventDefault();
                      void invite();
                    }}
                  >
                    <input className="input" aria-label="Email addresses" placeholder="name@example.com, …" value={emails} onChange={(e) => setEmails(e.target.value)} />
                    <select aria-label="Invitation role" value={inviteRole} onChange={(e) => setInviteRole(e.target.value as DocumentRole)}>
                      <option value="editor">editor</option>
                      <option value="viewer">viewer</option>
                    </select>
                    <button type="submit" className="btn btn-primary">
                      Invite
                    </button>
                  </form>
                  {ready.pending.length > 0 && (
                    <ul className="share-list" aria-label="Pending invitations">
                      {ready.pending.map((p) => (
                        <li key={p.id} className="share-row">
                          <span className="share-who">{p.email}</span>
                          <span className="share-role">{p.role}</span>
                          <button
                            type="button"
                            className="btn btn-ghost"
                            onClick={() =>
                              void deps
                                .copy(`${origin}/invite/${p.token}`)
                                .then(() => toast.success('Invite link copied', { description: 'Send it to the invitee — opening it accepts the invitation.' }))
                            }
                          >
                            Copy link
                          </button>
                          <button
                            type="button"
                            className="btn btn-ghost"
                            onClick={() => void act(() => deps.shares.cancelInvitation(ready.serviceId, p.id), ['Invitation cancelled'], 'Could not cancel invitation')}
                          >
                            Cancel
                          </button>
                        </li>
                      ))}
                    </ul>
                  )}
                </section>
              )}
              {ready.canManage && (
                <section aria-label="Share links">
                  <h3 className="share-heading">Share links</h3>
                  <button type="button" className="btn btn-secondary" onClick={() => void act(() => deps.shares.createShareLink(ready.serviceId), ['Link Created'], 'Create Failed')}>
                    Create View-Only Link
                  </button>
                  <ul className="share-list">
                    {ready.links
                      .filter((l) => !l.revoked_at)
                      .map((l) => (
                        <li key={l.linkId} className="share-row">
                          <span className="share-who">{l.mode ?? 'view'} link</span>
                          <button
                            type="button"
                            className="btn btn-ghost"
                            onClick={() => void deps.copy(`${origin}/share?token=${encodeURIComponent(l.token)}`).then(() => toast.success('Link Copied'))}
                          >
                            Copy link
                          </button>
                          <button type="button" className="btn btn-ghost" onClick={() => void act(() => deps.shares.revokeShareLink(ready.serviceId, l.linkId), ['Link Revoked'], 'Revoke Failed')}>
                            Revoke
                          </button>
                        </li>
                      ))}
                  </ul>
                </section>
              )}
            </>
          )}
          <div className="dialog-actions">
            <Dialog.Close className="btn btn-secondary" type="button">
              Close
            </Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default ShareDialog;
