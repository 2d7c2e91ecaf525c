import type { ReactNode } from 'react';

// Seam: the sync context, the workspace context and the document context wrap
// the views here (outside in), and the shell's library adapter reads them.
export function DataProviders({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}

// Seam: automatic sync (when signed in) starts from here once the sync layer exists.
export function AutoSyncStarter() {
  return null;
}
