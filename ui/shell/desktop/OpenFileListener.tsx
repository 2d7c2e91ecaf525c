import { useEffect } from 'react';
import { useNavigate } from 'react-router-dom';
import { bridgeAccess, type Unlisten } from './bridgeAccess';
import { OPEN_FILE_EVENT, type OpenFilePayload } from './openFile';

/**
 * Lives inside the router on every page: a file handed over by the desktop host
 * opens the preview. In a browser there is no host and subscribing fails quietly.
 */
export function OpenFileListener() {
  const navigate = useNavigate();
  useEffect(() => {
    let unlisten: Unlisten | null = null;
    let disposed = false;
    bridgeAccess
      .listen<OpenFilePayload>(OPEN_FILE_EVENT, (payload) => {
        console.log('📂 Received open-file event:', payload?.name);
        navigate('/preview', { state: payload });
      })
      .then((stop) => {
        if (disposed) stop();
        else unlisten = stop;
      })
      .catch(() => {
        // No host (a browser): nothing to listen to.
      });
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [navigate]);
  return null;
}
