export { hasDesktopBridge, isDesktopMode, invoke, listen, hostBridge, HostUnavailableError } from './client';
export type { BridgeWindow, HostBridgeObject, Unlisten } from './client';
