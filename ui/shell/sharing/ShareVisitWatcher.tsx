import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { clearShareVisit, readShareVisit, VISIT_ENDED_EVENT, type VisitEndedDetail } from '../../cloud/collab/shareVisit';
import { extractUuid } from '../../data/ids';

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
    window.addEventListener(VISIT_ENDED_EVENT, onEnded);
    return () => window.removeEventListener(VISIT_ENDED_EVENT, onEnded);
  }, [navigate]);

  return null;
}
