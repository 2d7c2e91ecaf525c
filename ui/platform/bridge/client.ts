// Typed client of the desktop host's bridge.
//
// Inside the desktop window the host installs `window.__QUORVEL_IPC__` before any
// page script runs; in a browser it is absent and every call fails with
// `HostUnavailableError` without side effects. Handlers receive the event's payload.

/** The bridge object the host installs (see host/src/app/bridge.cpp). */
export interface HostBridgeObject {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: { event: string; payload: unknown }) => void): Promise<() => Promise<void>>;
  unlisten(event: string, handler: (message: { event: string; payload: unknown }) => void): Promise<void>;
}

/** The page's global window as the presence tests see it. */
export interface BridgeWindow {
  /** The IPC bridge object: always installed by the host in its window. */
  __QUORVEL_IPC__?: HostBridgeObject;
  /** The global API object: the host never installs it (desktop mode stays off). */
  __QUORVEL__?: unknown;
}

export type Unlisten = () => void;

export class HostUnavailableError extends Error {
  constructor(what: string) {
    super(`Desktop host is not available (${what})`);
    this.name = 'HostUnavailableError';
  }
}

function currentWindow(): BridgeWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as BridgeWindow);
}

/** Bridge test: the host's IPC bridge object or its global API object is present. */
export function hasDesktopBridge(win: BridgeWindow | undefined = currentWindow()): boolean {
  return win !== undefined && (win.__QUORVEL_IPC__ !== undefined || win.__QUORVEL__ !== undefined);
}

/** Desktop-mode test: the host's global API object is present. */
export function isDesktopMode(win: BridgeWindow | undefined = currentWindow()): boolean {
  return win !== undefined && win.__QUORVEL__ !== undefined;
}

function bridgeObject(win: BridgeWindow | undefined, what: string): HostBridgeObject {
  const bridge = win?.__QUORVEL_IPC__;
  if (!bridge) throw new HostUnavailableError(what);
  return bridge;
}

/**
 * Runs a host command. Resolves with its JSON answer; rejects with an `Error`
 * whose message is the host's error text.
 */
export async function invoke<T>(
  command: string,
  args: Record<string, unknown> = {},
  win: BridgeWindow | undefined = currentWindow(),
): Promise<T> {
  const bridge = bridgeObject(win, command);
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (error) {
    throw error instanceof Error ? error : new Error(String(error));
  }
}

/**
 * Subscribes to a host event. Resolves with a function that ends the
 * subscription; rejects with `HostUnavailableError` outside the desktop window.
 */
export async function listen<T>(
  event: string,
  handler: (payload: T) => void,
  win: BridgeWindow | undefined = currentWindow(),
): Promise<Unlisten> {
  const bridge = bridgeObject(win, event);
  const receive = (message: { event: string; payload: unknown }) => handler(message.payload as T);
  await bridge.listen(event, receive);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    void bridge.unlisten(event, receive).catch(() => undefined);
  };
}

/** The client as one object, in the shape the shell's bridge access expects. */
export const hostBridge = {
  hasBridge: () => hasDesktopBridge(),
  isDesktopMode: () => isDesktopMode(),
  invoke: <T>(command: string, args?: Record<string, unknown>) => invoke<T>(command, args ?? {}),
  listen: <T>(event: string, handler: (payload: T) => void) => listen<T>(event, handler),
};
