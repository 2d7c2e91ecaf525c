import { useEffect, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router-dom';
import { MailCheck, MailX } from 'lucide-react';
import { isApiError } from '../../cloud/api-client';
import { sharesClient as defaultClient, type SharesClient } from '../../cloud/sharing/sharesClient';
import { StatePanel } from '../components/StatePanel';
import { forgetAddress } from './address';

export const INVITE_SLOW_MS = 15_000;
export const INVITE_OPEN_DELAY_MS = 1_000;
export const DECLINE_DELAY_MS = 1_200;
export const INVITE_TEXTS = {
  slow: 'This is taking longer than expected. Check your connection and open the link again.',
  wrongAccount: ' Sign in with the account this invite was sent to, then open the link again.',
  failed: 'The invitation may have expired or already been used.',
  declining: 'Declining invitation...',
  declineFailed: 'Could not decline the invitation.',
} as const;

// One accept per token for the page's life: a second mount (reload of the view,
// a repeated effect) waits on the same answer instead of using the token twice.
const accepting = new Map<string, ReturnType<SharesClient['acceptInvitation']>>();

export function inviteFailureText(error: unknown): string {
  const message = error instanceof Error || isApiError(error) ? (error as { message: string }).message : '';
  const status = isApiError(error) ? error.status : undefined;
  if (status === 403 && /e-?mail/i.test(message)) return message + INVITE_TEXTS.wrongAccount;
  return message || INVITE_TEXTS.failed;
}

type State = { kind: 'accepting'; slow: boolean } | { kind: 'accepted'; role: string } | { kind: 'failed'; text: string } | { kind: 'declining' };

/** "/invite/:token" for a signed-in user: accepts the document invitation and opens the document. */
export function InvitePage({ client = defaultClient }: { client?: Pick<SharesClient, 'acceptInvitation' | 'declineInvitation'> }) {
  const { token = '' } = useParams();
  const navigate = useNavigate();
  const [state, setState] = useState<State>({ kind: 'accepting', slow: false });
  const kept = useRef(token);

  useEffect(() => {
    const link = kept.current;
    forgetAddress('/invite');
    let current = true;
    const slow = setTimeout(() => current && setState((s) => (s.kind === 'accepting' ? { kind: 'accepting', slow: true } : s)), INVITE_SLOW_MS);
    let flight = accepting.get(link);
    if (!flight) {
      flight = client.acceptInvitation(link);
      accepting.set(link, flight);
      flight.catch(() => accepting.delete(link));
    }
    let open: ReturnType<typeof setTimeout> | undefined;
    flight.then(
      (answer) => {
        clearTimeout(slow);
        if (!current) return;
        setState({ kind: 'accepted', role: answer.role });
        open = setTimeout(() => navigate(`/workspace/doc/${encodeURIComponent(answer.document_id)}/edit`, { replace: true }), INVITE_OPEN_DELAY_MS);
      },
      (error: unknown) => {
        clearTimeout(slow);
        if (current) setState({ kind: 'failed', text: inviteFailureText(error) });
      },
    );
    return () => {
      current = false;
      clearTimeout(slow);
      if (open !== undefined) clearTimeout(open);
    };
  }, [client, navigate]);

  const decline = async () => {
    setState({ kind: 'declining' });
    try {
      await client.declineInvitation(kept.current);
      setTimeout(() => navigate('/workspace', { replace: true }), DECLINE_DELAY_MS);
    } catch {
      setState({ kind: 'failed', text: INVITE_TEXTS.declineFailed });
    }
  };

  if (state.kind === 'accepted') {
    return <StatePanel icon={<MailCheck />} role="status" title="Invitation accepted" text={`You now have ${state.role} access. Opening the document…`} />;
  }
  if (state.kind === 'declining') return <StatePanel icon={<MailX />} role="status" title={INVITE_TEXTS.declining} />;
  if (state.kind === 'failed') return <StatePanel icon={<MailX />} tone="danger" role="alert" title="Invitation not accepted" text={state.text} />;
  return (
    <StatePanel
      icon={<MailCheck />}
      role="status"
      title="Accepting invitation..."
      text={state.slow ? INVITE_TEXTS.slow : undefined}
      actions={
        <button type="button" className="btn btn-secondary" onClick={() => void decline()}>
          Decline
        </button>
      }
    />
  );
}

export default InvitePage;
