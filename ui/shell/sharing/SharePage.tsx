import { useEffect, useRef, useState } from 'react';
import { Link, useLocation, useNavigate } from 'react-router-dom';
import { Link2Off } from 'lucide-react';
import { clearShareVisit, sessionAccess, shareReasonText, storeShareVisit, VISIT_KEYS } from '../../cloud/collab/shareVisit';
import { sharesClient as defaultClient, type SharesClient } from '../../cloud/sharing/sharesClient';
import { StatePanel } from '../components/StatePanel';
import { forgetAddress } from './address';

export const NO_SHARE_TOKEN = 'No share token provided';

type Outcome = { kind: 'checking' } | { kind: 'failed'; text: string };

/** "/share?token=…": checks the link, starts the visit and opens the shared document. */
export function SharePage({ client = defaultClient }: { client?: Pick<SharesClient, 'validateShareToken' | 'getSharedContent'> }) {
  const location = useLocation();
  const navigate = useNavigate();
  const ended = (location.state as { ended?: string } | null)?.ended;
  // Read once: the token leaves the address bar right away.
  const token = useRef(new URLSearchParams(location.search).get('token'));
  const [outcome, setOutcome] = useState<Outcome>(() =>
    ended ? { kind: 'failed', text: shareReasonText(ended) } : token.current ? { kind: 'checking' } : { kind: 'failed', text: NO_SHARE_TOKEN },
  );
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const link = token.current;
    forgetAddress('/share');
    if (ended) return;
    if (!link) {
      clearShareVisit();
      return;
    }
    void (async () => {
      try {
        const check = await client.validateShareToken(link);
        if (!check.valid || !check.document_id || !check.mode) {
          clearShareVisit();
          setOutcome({ kind: 'failed', text: shareReasonText(check.reason) });
          return;
        }
        storeShareVisit({ token: link, mode: check.mode, documentId: check.document_id });
        const storage = sessionAccess();
        try {
          const content = await client.getSharedContent(link);
          if (content?.yjs_state_b64) storage?.setItem(VISIT_KEYS.state, content.yjs_state_b64);
          else storage?.removeItem(VISIT_KEYS.state);
        } catch (error) {
          console.warn('[GuestAccess] Failed to pre-fetch content (non-fatal):', error);
        }
        navigate(`/workspace/doc/${encodeURIComponent(check.document_id)}/edit`, { replace: true });
      } catch (error) {
        clearShareVisit();
        setOutcome({ kind: 'failed', text: error instanceof Error && error.message ? error.message : 'Failed to access document.' });
      }
    })();
  }, [client, ended, navigate]);

  if (outcome.kind === 'checking') return <div className="page-loading" aria-busy="true" />;
  return (
    <StatePanel
      icon={<Link2Off />}
      tone="danger"
      role="alert"
      title={outcome.text}
      actions={
        <Link to="/" className="btn btn-secondary">
          Go to Home
        </Link>
      }
    />
  );
}

export default SharePage;
