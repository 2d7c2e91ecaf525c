import { describe, expect, it, vi } from 'vitest';
import { hasDesktopBridge, HostUnavailableError, invoke, isDesktopMode, listen, type BridgeWindow, type HostBridgeObject } from './client';

type Message = { event: string; payload: unknown };

// A stand-in for the object the host installs, with the same promise contract:
// errors are plain strings, events arrive as { event, payload }.
function fakeHost(answers: Record<string, unknown> = {}) {
  const handlers = new Map<string, Set<(message: Message) => void>>();
  const bridge: HostBridgeObject = {
    invoke: vi.fn(async (command: string) => {
      if (command in answers) return answers[command];
      throw `Command ${command} not found`;
    }),
    listen: vi.fn(async (event: string, handler: (message: Message) => void) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return async () => undefined;
    }),
    unlisten: vi.fn(async (event: string, handler: (message: Message) => void) => {
      handlers.get(event)?.delete(handler);
    }),
  };
  const emit = (event: string, payload: unknown) => handlers.get(event)?.forEach((h) => h({ event, payload }));
  return { bridge, emit, handlers };
}

describe('presence tests', () => {
  it.each([
    ['a browser (neither object)', {}, false, false],
    ['the desktop window (bridge object only)', { __QUORVEL_IPC__: fakeHost().bridge }, true, false],
    ['a host exposing the global API object', { __QUORVEL__: {} }, true, true],
    ['both objects', { __QUORVEL_IPC__: fakeHost().bridge, __QUORVEL__: {} }, true, true],
  ] as const)('%s', (_name, win, bridgeTest, desktopMode) => {
    expect(hasDesktopBridge(win as BridgeWindow)).toBe(bridgeTest);
    expect(isDesktopMode(win as BridgeWindow)).toBe(desktopMode);
  });

  it('is false without a window at all (Node)', () => {
    expect(hasDesktopBridge()).toBe(false);
    expect(isDesktopMode()).toBe(false);
  });
});

describe('invoke', () => {
  it('passes the command and arguments and answers the host value', async () => {
    const host = fakeHost({ file_exists: true });
    const win: BridgeWindow = { __QUORVEL_IPC__: host.bridge };
    await expect(invoke<boolean>('file_exists', { filePath: '/w/a.md' }, win)).resolves.toBe(true);
    expect(host.bridge.invoke).toHaveBeenCalledWith('file_exists', { filePath: '/w/a.md' });
  });

  it('turns the host error text into an Error with that message', async () => {
    const win: BridgeWindow = { __QUORVEL_IPC__: fakeHost().bridge };
    const failure = invoke('no_such_command', {}, win);
    await expect(failure).rejects.toBeInstanceOf(Error);
    await expect(failure).rejects.toThrow('Command no_such_command not found');
  });

  it('fails without touching anything in a browser', async () => {
    await expect(invoke('file_exists', {}, {})).rejects.toBeInstanceOf(HostUnavailableError);
  });
});

describe('listen', () => {
  it('hands payloads to the handler until unlistened', async () => {
    const host = fakeHost();
    const win: BridgeWindow = { __QUORVEL_IPC__: host.bridge };
    const seen: unknown[] = [];
    const stop = await listen<{ name: string }>('open-file', (payload) => seen.push(payload), win);
    host.emit('open-file', { name: 'notes' });
    stop();
    stop(); // a second call is harmless
    host.emit('open-file', { name: 'later' });
    expect(seen).toEqual([{ name: 'notes' }]);
    expect(host.bridge.unlisten).toHaveBeenCalledTimes(1);
  });

  it('rejects in a browser so callers can swallow it', async () => {
    await expect(listen('open-file', () => undefined, {})).rejects.toBeInstanceOf(HostUnavailableError);
  });
});
