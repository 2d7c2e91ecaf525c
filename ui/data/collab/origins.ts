// Transaction origins of changes that must not mark a document dirty: they
// bring in content the library already has (stored state, pulled state, the
// live connection's merges), not the user's own edits.
export const ORIGIN_INITIAL_HYDRATION = 'initial-hydration';
export const ORIGIN_REMOTE_PULL = 'remote-pull';
export const ORIGIN_PROVIDER = 'provider';
export const ORIGIN_REST_FALLBACK = 'rest-fallback-hydration';

export const NON_DIRTY_ORIGINS: ReadonlySet<unknown> = new Set<unknown>([
  ORIGIN_INITIAL_HYDRATION,
  ORIGIN_REMOTE_PULL,
  ORIGIN_PROVIDER,
  ORIGIN_REST_FALLBACK,
]);
