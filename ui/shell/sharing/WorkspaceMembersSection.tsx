import { useCallback, useEffect, useState } from 'react';
import { toast } from 'sonner';
import type { WorkspaceMember, WorkspaceRole } from '../../cloud/api-types';
import { accountSource } from '../../cloud/session-store';
import {
  workspaceInvitationsClient,
  workspaceMembersClient,
  type WorkspaceInvitationsClient,
  type WorkspaceMembersClient,
} from '../../cloud/sharing/workspaceMembersClient';
import { parseEmails } from './ShareDialog';

/** The transfer is armed only by typing the word, whatever its case and surrounding blanks. */
export const transferConfirmed = (typed: string): boolean => typed.trim().toLowerCase() === 'transfer';

/** Who ownership may go to: active members other than the user and the owner. */
export function transferCandidates(members: WorkspaceMember[], selfId: string | null): WorkspaceMember[] {
  return members.filter((m) => m.role !== 'owner' && m.user_id !== selfId && (m.status === undefined || m.status === 'active'));
}

export interface WorkspaceMembersDeps {
  members: Pick<WorkspaceMembersClient, 'listMembers' | 'removeMember' | 'changeMemberRole' | 'transferOwnership'>;
  invitations: Pick<WorkspaceInvitationsClient, 'invite'>;
  selfId(): string | null;
}

const defaults: WorkspaceMembersDeps = {
  members: workspaceMembersClient,
  invitations: workspaceInvitationsClient,
  selfId: () => accountSource.getAccountId(),
};

const message = (error: unknown) => (error as { message?: string } | null)?.message || 'Please try again.';

/** Members of a synced workspace: roles, removal, invitations and ownership transfer. */
export function WorkspaceMembersSection({ workspaceId, deps = defaults }: { workspaceId: string; deps?: WorkspaceMembersDeps }) {
  const [members, setMembers] = useState<WorkspaceMember[] | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [emails, setEmails] = useState('');
  const [role, setRole] = useState<WorkspaceRole>('editor');
  const [target, setTarget] = useState('');
  const [typed, setTyped] = useState('');

  const load = useCallback(async () => {
    try {
      setMembers((await deps.members.listMembers(workspaceId)).data ?? []);
      setProblem(null);
    } catch (error) {
      setProblem(message(error));
    }
  }, [workspaceId, deps]);

  useEffect(() => {
    void load();
  }, [load]);

  const run = async (work: () => Promise<unknown>, title: string, description: string) => {
    try {
      await work();
      toast.success(title, { description });
      await load();
    } catch (error) {
      toast.error('Something went wrong', { description: message(error) });
    }
  };

  const invite = async () => {
    const list = parseEmails(emails);
    if (list.length === 0) return;
    try {
      const answer = await deps.invitations.invite(workspaceId, list, role);
      const failed = answer.failed ?? [];
      const skipped = answer.skipped ?? [];
      if (failed.length > 0) toast.error('Failed to send invitations', { description: failed.map((f) => f.email).join(', ') });
      else if (skipped.length > 0) toast.warning('Invitations partially sent', { description: `${answer.invited.length} invited, ${skipped.length} skipped` });
      else toast.success('Invitations sent', { description: `${answer.invited.length} invitation(s) sent` });
      setEmails('');
    } catch (error) {
      toast.error('Failed to send invitations', { description: message(error) });
    }
  };

  if (problem) return <p className="muted">{problem}</p>;
  if (!members || members.length === 0) return null;
  const candidates = transferCandidates(members, deps.selfId());
  return (
    <section className="settings-section" aria-label="Members">
      <div className="settings-section-head">
        <h2>Members</h2>
      </div>
      <ul className="share-list">
        {members.map((m) => (
          <li key={m.user_id} className="share-row">
            <span className="share-who">{m.full_name || m.email || m.user_id}</span>
            {m.role === 'owner' ? (
              <span className="share-role">owner</span>
            ) : (
              <>
                <select
                  aria-label={`Role of ${m.email ?? m.user_id}`}
                  value={m.role}
                  onChange={(e) =>
                    void run(() => deps.members.changeMemberRole(workspaceId, m.user_id, e.target.value as WorkspaceRole), 'Role updated', "The member's role has been changed.")
                  }
                >
                  <option value="admin">admin</option>
                  <option value="editor">editor</option>
                  <option value="viewer">viewer</option>
                </select>
                <button
                  type="button"
                  className="btn btn-ghost"
                  onClick={() => void run(() => deps.members.removeMember(workspaceId, m.user_id), 'Member removed', 'The user has been removed from the workspace.')}
                >
                  Remove
                </button>
              </>
            )}
          </li>
        ))}
      </ul>
      <form
        className="share-invite"
        onSubmit={(e) => {
          e.preventDefault();
          void invite();
        }}
      >
        <input className="input" aria-label="Invite by email" placeholder="name@example.com, …" value={emails} onChange={(e) => setEmails(e.target.value)} />
        <select aria-label="Role for invitations" value={role} onChange={(e) => setRole(e.target.value as WorkspaceRole)}>
          <option value="editor">editor</option>
          <option value="viewer">viewer</option>
          <option value="admin">admin</option>
        </select>
        <button type="submit" className="btn btn-primary">
          Invite
        </button>
      </form>
      {candidates.length > 0 && (
        <div className="share-transfer">
          <h3 className="share-heading">Transfer ownership</h3>
          <select aria-label="New owner" value={target} onChange={(e) => setTarget(e.target.value)}>
            <option value="">Choose a member…</option>
            {candidates.map((m) => (
              <option key={m.user_id} value={m.user_id}>
                {m.full_name || m.email || m.user_id}
              </option>
            ))}
          </select>
          <input className="input" aria-label="Type transfer to confirm" value={typed} onChange={(e) => setTyped(e.target.value)} />
          <button
            type="button"
            className="btn btn-danger"
            disabled={!target || !transferConfirmed(typed)}
            onClick={() => void run(() => deps.members.transferOwnership(workspaceId, target), 'Ownership transferred', 'Workspace ownership has been transferred successfully.')}
          >
            Transfer
          </button>
        </div>
      )}
    </section>
  );
}
