// Window-level handlers installed once at start-up.

export const LAST_PRELOAD_RELOAD_KEY = 'quorvel:last-preload-reload';
export const PRELOAD_RELOAD_WINDOW_MS = 10_000;

interface ReloadGuardEnv {
  session: Pick<Storage, 'getItem' | 'setItem'>;
  now(): number;
  reload(): void;
}

/**
 * Handles the bundler's "a lazily loaded part failed to load" event. A stale
 * chunk after an update is cured by one reload; a part that is truly broken must
 * not put the page into a reload loop, hence at most one reload per 10 seconds.
 * Returns whether it reloaded.
 */
export function handlePreloadError(event: Pick<Event, 'preventDefault'>, env: ReloadGuardEnv): boolean {
  const last = Number(env.session.getItem(LAST_PRELOAD_RELOAD_KEY));
  const now = env.now();
  if (Number.isFinite(last) && last > 0 && now - last < PRELOAD_RELOAD_WINDOW_MS) return false;
  env.session.setItem(LAST_PRELOAD_RELOAD_KEY, String(now));
  event.preventDefault();
  env.reload();
  return true;
}

export function installWindowHandlers(win: Window = window): () => void {
  const onPreloadError = (event: Event) =>
    handlePreloadError(event, {
      session: win.sessionStorage,
      now: () => Date.now(),
      reload: () => win.location.reload(),
    });
  const onBeforePrint = () => win.document.body.classList.add('quorvel-printing');
  const onAfterPrint = () => win.document.body.classList.remove('quorvel-printing');
  win.addEventListener('vite:preloadError', onPreloadError);
  win.addEventListener('beforeprint', onBeforePrint);
  win.addEventListener('afterprint', onAfterPrint);
  return () => {
    win.removeEventListener('vite:preloadError', onPreloadError);
    win.removeEventListener('beforeprint', onBeforePrint);
    win.removeEventListener('afterprint', onAfterPrint);
  };
}
