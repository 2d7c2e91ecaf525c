// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { runStartup, type StartupSteps } from './startup';
import { handlePreloadError, LAST_PRELOAD_RELOAD_KEY } from './windowHandlers';
import { resetApp } from './resetApp';

function recordingSteps(failAt?: keyof StartupSteps) {
  const calls: string[] = [];
  const step = (name: keyof StartupSteps) =>
    vi.fn(async () => {
      calls.push(name);
      if (name === failAt) throw new Error(`${name} broke`);
    });
  const sync = (name: keyof StartupSteps) => vi.fn(() => void calls.push(name));
  const steps: StartupSteps = {
    installWindowHandlers: sync('installWindowHandlers'),
    startBackgroundLoops: sync('startBackgroundLoops'),
    initializePreferences: sync('initializePreferences'),
    migrateLocalStorage: step('migrateLocalStorage'),
    migrateUnifiedDatabase: step('migrateUnifiedDatabase'),
    deleteOfflineDatabase: step('deleteOfflineDatabase'),
    initWorkspaceService: step('initWorkspaceService'),
    initManagers: step('initManagers'),
    setDebugHandles: sync('setDebugHandles'),
    render: sync('render'),
  };
  const lines: string[] = [];
  const log = {
    log: (...a: unknown[]) => void lines.push(a.map(String).join(' ')),
    error: (...a: unknown[]) => void lines.push(a.map(String).join(' ')),
  };
  return { steps, calls, lines, log };
}

describe('start-up sequence', () => {
  it('runs the steps in order with their log lines and renders last', async () => {
    const { steps, calls, lines, log } = recordingSteps();
    const result = await runStartup(steps, log);
    expect(result.ok).toBe(true);
    expect(calls).toEqual([
      'installWindowHandlers',
      'startBackgroundLoops',
      'initializePreferences',
      'migrateLocalStorage',
      'migrateUnifiedDatabase',
      'deleteOfflineDatabase',
      'initWorkspaceService',
      'initManagers',
      'setDebugHandles',
      'render',
    ]);
    const joined = lines.join('\n');
    const order = [
      'KAVRINEL STARTING',
      '🔧 [Step 1] Initializing app infrastructure...',
      '🔧 [Step 2] Initializing managers...',
      'MANAGERS INITIALIZED',
      '🔧 [Step 3] Rendering app...',
      'KAVRINEL READY',
    ].map((text) => joined.indexOf(text));
    expect(order.every((i) => i >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(joined).toMatch(/╔═+╗\n║ +KAVRINEL STARTING +║\n╚═+╝/);
  });

  it.each(['migrateUnifiedDatabase', 'initWorkspaceService', 'initManagers'] as const)(
    'still renders when %s fails, after logging INITIALIZATION FAILED',
    async (failAt) => {
      const { steps, calls, lines, log } = recordingSteps(failAt);
      const result = await runStartup(steps, log);
      expect(result.ok).toBe(false);
      expect(calls.at(-1)).toBe('render');
      expect(calls).not.toContain('setDebugHandles');
      expect(lines.join('\n')).toContain('INITIALIZATION FAILED');
      expect(lines.join('\n')).toContain(`${failAt} broke`);
      expect(lines.join('\n')).not.toContain('KAVRINEL READY');
    },
  );

  it('initialises preferences once more at the next tick', async () => {
    vi.useFakeTimers();
    const { steps, log } = recordingSteps();
    await runStartup(steps, log);
    expect(steps.initializePreferences).toHaveBeenCalledTimes(1);
    vi.runAllTimers();
    expect(steps.initializePreferences).toHaveBeenCalledTimes(2);
    vi.useRealTimers();
  });
});

describe('lazy-load reload guard', () => {
  function env(start: number) {
    const store = new Map<string, string>();
    let now = start;
    const reload = vi.fn();
    return {
      reload,
      tick: (ms: number) => (now += ms),
      e: {
        session: { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) },
        now: () => now,
        reload,
      },
      store,
    };
  }

  it('reloads once for two failures within 10 seconds', () => {
    const t = env(1_000_000);
    const first = { preventDefault: vi.fn() };
    const second = { preventDefault: vi.fn() };
    expect(handlePreloadError(first, t.e)).toBe(true);
    expect(first.preventDefault).toHaveBeenCalled();
    t.tick(9_999);
    expect(handlePreloadError(second, t.e)).toBe(false);
    expect(second.preventDefault).not.toHaveBeenCalled();
    expect(t.reload).toHaveBeenCalledTimes(1);
    expect(t.store.get(LAST_PRELOAD_RELOAD_KEY)).toBe('1000000');
  });

  it('reloads again once 10 seconds have passed', () => {
    const t = env(5_000_000);
    handlePreloadError({ preventDefault() {} }, t.e);
    t.tick(10_000);
    expect(handlePreloadError({ preventDefault() {} }, t.e)).toBe(true);
    expect(t.reload).toHaveBeenCalledTimes(2);
  });

  it('treats an unreadable stored time as no earlier reload', () => {
    const t = env(42_000);
    t.store.set(LAST_PRELOAD_RELOAD_KEY, 'garbage');
    expect(handlePreloadError({ preventDefault() {} }, t.e)).toBe(true);
  });
});

describe('resetApp', () => {
  it('deletes every listed database, clears both storages, then reloads', async () => {
    const deleted: string[] = [];
    const factory = {
      databases: async () => [{ name: 'Kavrinel' }, { name: 'kavrinel-yjs-storage' }],
      deleteDatabase: (name: string) => {
        deleted.push(name);
        const request = {} as IDBOpenDBRequest;
        queueMicrotask(() => request.onsuccess?.({} as Event));
        return request;
      },
    } as unknown as IDBFactory;
    localStorage.setItem('a', '1');
    sessionStorage.setItem('b', '2');
    const reload = vi.fn();
    const log = vi.fn();
    await resetApp({ indexedDB: factory, reload, log });
    expect(deleted).toEqual(['Kavrinel', 'kavrinel-yjs-storage']);
    expect(localStorage.length).toBe(0);
    expect(sessionStorage.length).toBe(0);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(log.mock.calls.length).toBeGreaterThanOrEqual(5);
  });
});
