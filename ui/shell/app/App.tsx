import { useEffect, useState } from 'react';
import { BrowserRouter } from 'react-router-dom';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import * as Tooltip from '@radix-ui/react-tooltip';
import { Toaster } from 'sonner';
import { ExternalChangeDialog } from '../desktop/ExternalChangeDialog';
import { OpenFileListener } from '../desktop/OpenFileListener';
import { GlobalErrorBoundary } from '../errors/ErrorBoundaries';
import { LibraryNotices } from '../notices/LibraryNotices';
import { PlatformProvider } from '../platform/PlatformContext';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { AppRoutes } from '../routes/AppRoutes';
import { AutoSyncStarter, DataProviders } from './DataProviders';
import { ShareVisitWatcher } from '../sharing/ShareVisitWatcher';

/** Query cache for service data; emptied whenever the signed-in account changes. */
function useAccountScopedQueryClient(): QueryClient {
  const [client] = useState(() => new QueryClient({ defaultOptions: { queries: { retry: 1, refetchOnWindowFocus: false } } }));
  useEffect(() => {
    const clear = () => client.clear();
    window.addEventListener('auth:login', clear);
    window.addEventListener('auth:logout', clear);
    return () => {
      window.removeEventListener('auth:login', clear);
      window.removeEventListener('auth:logout', clear);
    };
  }, [client]);
  return client;
}

function ThemedToasters() {
  const resolvedTheme = usePreferencesStore((s) => s.resolvedTheme);
  return (
    <>
      <Toaster theme={resolvedTheme} position="bottom-right" richColors closeButton />
      <Toaster id="notices" theme={resolvedTheme} position="top-center" />
    </>
  );
}

export function App() {
  const queryClient = useAccountScopedQueryClient();
  return (
    <GlobalErrorBoundary>
      <PlatformProvider>
        <QueryClientProvider client={queryClient}>
          <Tooltip.Provider delayDuration={300}>
            <DataProviders>
              <LibraryNotices>
                <AutoSyncStarter />
                <ExternalChangeDialog />
                <ThemedToasters />
                <BrowserRouter>
                  <OpenFileListener />
                  <ShareVisitWatcher />
                  <AppRoutes />
                </BrowserRouter>
              </LibraryNotices>
            </DataProviders>
          </Tooltip.Provider>
        </QueryClientProvider>
      </PlatformProvider>
    </GlobalErrorBoundary>
  );
}
