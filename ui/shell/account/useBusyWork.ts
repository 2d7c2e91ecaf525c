import { useCallback, useState } from 'react';

/** useBusyWork marks a form busy while one piece of async work runs, and idle again however it ends. */
export function useBusyWork(): [busy: boolean, run: (work: () => Promise<void>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  }, []);
  return [busy, run];
}
