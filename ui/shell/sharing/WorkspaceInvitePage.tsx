import { useEffect, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router-dom';
import { MailCheck, MailX } from 'lucide-react';
import { workspaceInvitationsClient as defaultClient, type WorkspaceInvitationsClient } from '../../cloud/sharing/workspaceMembersClient';
import { StatePanel } from '../components/StatePanel';
import { forgetAddress } from './address';

export const WORKSPACE_INVITE_DONE_MS = 2_000;

const accepting = new Map<string, ReturnType<WorkspaceInvitationsClient['accept']>>();

type State = { kind: 'accepting' } | { kind: 'accepted'; name: string; role: string } | { kind: 'failed'; text: string } | { kind: 'declined' };

/** "/workspace-invite/:token" for a signed-in user: joins the workspace. */
export function WorkspaceInvitePage({ client = defaultClient }: { client?: Pick<WorkspaceInvitationsClient, 'accept' | 'decline'> }) {
  const { token = '' } = useParams();
  const navigate = useNavigate();
  const kept = useRef(token);
  const [state, setState] = useState<State>({ kind: 'accepting' });

  useEffect(() => {
    const link = kept.current;
    forgetAddress('/workspace-invite');
    let current = true;
    let done: ReturnType<typeof setTimeout> | undefined;
    let flight = accepting.get(link);
    if (!flight) {
      flight = client.accept(link);
      accepting.set(link, flight);
      flight.catch(() => accepting.delete(link));
    }
    flight.then(
      (answer) => {
        if (!current) return;
        setState({ kind: 'accepted', name: answer.workspace_name ?? 'the workspace', role: answer.role });
        done = setTimeout(() => navigate('/workspace', { replace: true }), WORKSPACE_INVITE_DONE_MS);
      },
      (error: unknown) => {
        if (current) setState({ kind: 'failed', text: (error as { message?: string })?.message || 'The invitation may have expired or already been used.' });
      },
    );
    return () => {
      current = false;
      if (done !== undefined) clearTimeout(done);
    };
  }, [client, navigate]);

  const decline = async () => {
    try {
      await client.decline(kept.current);
      setState({ kind: 'declined' });
      setTimeout(() => navigate('/workspace', { replace: true }), WORKSPACE_INVITE_DONE_MS);
    } catch (error) {
      setState({ kind: 'failed', text: (error as { message?: string })?.message || 'Could not decline the invitation.' });
    }
  };

  if (state.kind === 'accepted') {
    return <StatePanel icon={<MailCheck />} role="status" title="You're in!" text={`You joined ${state.name} as ${state.role}.`} />;
  }
  if (state.kind === 'declined') return <StatePanel icon={<MailX />} role="status" title="Invitation declined" />;
  if (state.kind === 'failed') return <StatePanel icon={<MailX />} tone="danger" role="alert" title="Invitation not accepted" text={state.text} />;
  return (
    <StatePanel
      icon={<MailCheck />}
      role="status"
      title="Accepting invitation..."
      text="Please wait while we add you to the workspace."
      actions={
        <button type="button" className="btn btn-secondary" onClick={() => void decline()}>
          Decline
        </button>
      }
    />
  );
}

export default WorkspaceInvitePage;
