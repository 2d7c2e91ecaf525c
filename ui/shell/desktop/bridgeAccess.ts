// The interface's view of the desktop host: presence tests, commands and events.
// Everything desktop-related in the shell goes through `bridgeAccess` so the
// typed bridge client can be swapped in (or faked in tests) in one place.

import { hostBridge, HostUnavailableError } from '../../platform/bridge';

export type Unlisten = () => void;

export interface BridgeAccess {
  /** True when the framework's IPC bridge object or global API object is present. */
  hasBridge(): boolean;
  /** True only when the framework's global API object is present (desktop mode). */
  isDesktopMode(): boolean;
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
}

export { HostUnavailableError };

// The typed bridge client: the host's bridge object in the desktop window; in a
// browser every call fails with HostUnavailableError.
let current: BridgeAccess = hostBridge;

export const bridgeAccess: BridgeAccess = {
  hasBridge: () => current.hasBridge(),
  isDesktopMode: () => current.isDesktopMode(),
  invoke: (command, args) => current.invoke(command, args),
  listen: (event, handler) => current.listen(event, handler),
};

/** Replaces the bridge (tests use a fake host). Returns a function restoring the previous one. */
export function setBridgeAccess(next: BridgeAccess): () => void {
  const previous = current;
  current = next;
  return () => {
    current = previous;
  };
}
