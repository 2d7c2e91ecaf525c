import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { ACCESS_LOST_EVENT } from '../../cloud/collab/install';
import { clearShareVisit, readShareVisit, VISIT_ENDED_EVENT, type VisitEndedDetail } from '../../cloud/collab/shareVisit';
import { extractUuid } from '../../data/ids';

export const ACCESS_LOST_TEXT = 'You no longer have access to this document.';
export const ACCESS_LOST_DETAIL = 'Live editing stopped; changes you make now stay on this device.';

const DOCUMENT_PATH = /^\/workspace\/doc\/([^/]+)\//;

/**
 * Ends a shared-link visit when the user opens another document, and shows the
 * reason when the link died while its document was open.
 */
export function ShareVisitWatcher() {
  const location = useLocation();
  const navigate = useNavigate();

  useEffect(() => {
    const opened = DOCUMENT_PATH.exec(location.pathname)?.[1];
    const visit = readShareVisit();
    if (opened && visit && extractUuid(decodeURIComponent(opened)) !== extractUuid(visit.documentId)) clearShareVisit();
  }, [location.pathname]);

  useEffect(() => {
    const onEnded = (event: Event) => {
      const detail = (event as CustomEvent<VisitEndedDetail>).detail;
      navigate('/share', { replace: true, state: { ended: detail?.reason ?? 'invalid_token' } });
    };
    // The service closed the door on this account: edits from now on stay on this device.
    const onAccessLost = () => toast.error(ACCESS_LOST_TEXT, { description: ACCESS_LOST_DETAIL });
    window.addEventListener(VISIT_ENDED_EVENT, onEnded);
    window.addEventListener(ACCESS_LOST_EVENT, onAccessLost);
    return () => {
      window.removeEventListener(VISIT_ENDED_EVENT, onEnded);
      window.removeEventListener(ACCESS_LOST_EVENT, onAccessLost);
    };
  }, [navigate]);

  return null;
}
