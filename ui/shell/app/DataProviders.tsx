import type { ReactNode } from 'react';
import { LocalLibraryProvider } from '../library/LocalLibraryProvider';

// The sync context, the workspace context and the document context wrap the
// views here, outside in. Until the document context exists the shell reads the
// local library directly.
export function DataProviders({ children }: { children?: ReactNode }) {
  return <LocalLibraryProvider>{children}</LocalLibraryProvider>;
}

// Seam: automatic sync (when signed in) starts from here once the sync layer exists.
export function AutoSyncStarter() {
  return null;
}
