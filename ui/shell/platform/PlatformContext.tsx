import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { bridgeAccess } from '../desktop/bridgeAccess';

export interface PlatformInfo {
  platform: 'desktop' | 'web';
  isDesktop: boolean;
  isWeb: boolean;
}

const PlatformContext = createContext<PlatformInfo | null>(null);

export function PlatformProvider({ children }: { children?: ReactNode }) {
  const value = useMemo<PlatformInfo>(() => {
    const isDesktop = bridgeAccess.isDesktopMode();
    return { platform: isDesktop ? 'desktop' : 'web', isDesktop, isWeb: !isDesktop };
  }, []);
  return <PlatformContext.Provider value={value}>{children}</PlatformContext.Provider>;
}

export function usePlatform(): PlatformInfo {
  const value = useContext(PlatformContext);
  if (!value) throw new Error('usePlatform must be used within PlatformProvider');
  return value;
}
