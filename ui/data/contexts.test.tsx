// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { ApiClient } from '../cloud/api-client';
import { createAccountSource } from '../cloud/session-store';
import { UnifiedDatabase } from './database';
import { createStorageAccess } from './storage';
import { SyncProvider, useSync, type SyncContextValue, type SyncHooks } from './sync-context';
import { FakeCloud } from './testing/fake-cloud';
import { MemoryStorage } from './testing/memory-storage';
import { LAST_WORKSPACE_STORAGE_KEY, WorkspaceDataProvider, useWorkspaceData, type WorkspaceDataValue } from './workspace-context';
import { WorkspaceService } from './workspace-service';

let db: UnifiedDatabase;
let local: MemoryStorage;
let cloud: FakeCloud;
let events: EventTarget;
let service: WorkspaceService;
let storage: ReturnType<typeof createStorageAccess>;
let account: ReturnType<typeof createAccountSource>;
let sync: SyncContextValue;
let data: WorkspaceDataValue;
let fired: { name: string; detail: unknown }[];

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  local = new MemoryStorage();
  storage = createStorageAccess(() => local);
  account = createAccountSource(storage);
  cloud = new FakeCloud();
  events = new EventTarget();
  fired = [];
  for (const name of ['workspace:switched', 'workspace:created', 'workspace:updated', 'workspace:deleted', 'batch-sync-complete', 'sync:backend-ready']) {
    events.addEventListener(name, (e) => fired.push({ name, detail: (e as CustomEvent).detail }));
  }
  const api = new ApiClient({ baseUrl: 'http://cloud.test', fetch: cloud.fetch, storage, events });
  service = new WorkspaceService({ db, api, account, events, online: true });
  await service.init();
});
afterEach(() => {
  cleanup();
  db.close();
  vi.restoreAllMocks();
});

function Probe() {
  sync = useSync();
  data = useWorkspaceData();
  return null;
}

async function mount(hooks: Partial<SyncHooks> = {}) {
  render(
    <SyncProvider service={service} account={account} hooks={hooks} events={events}>
      <WorkspaceDataProvider service={service} storage={storage} events={events}>
        <Probe />
      </WorkspaceDataProvider>
    </SyncProvider>,
  );
  await vi.waitFor(() => expect(data.isLoading).toBe(false), { timeout: 10_000 });
}

function signIn(id: string) {
  local.setItem('cognito_access_token', `access-${id}`);
  local.setItem('auth_token', `token-${id}`);
  local.setItem('user', JSON.stringify({ id }));
}

describe('outside their providers', () => {
  it('the accessors throw with the provider named', () => {
    // React rethrows render errors through the window; keep them out of the output.
    const swallow = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener('error', swallow);
    onTestFinished(() => window.removeEventListener('error', swallow));
    function Bare({ use }: { use: () => unknown }) {
      use();
      return null;
    }
    expect(() => render(<Bare use={useSync} />)).toThrow('useSync must be used within SyncProvider');
    expect(() => render(<Bare use={useWorkspaceData} />)).toThrow('useWorkspaceData must be used within WorkspaceDataProvider');
  });
});

describe('guest', () => {
  it('loads the workspaces and the current one, and remembers its id in local storage', async () => {
    await mount();
    expect(sync).toMatchObject({ isAuthenticated: false, isReady: true, shouldUseBackendService: false, isBackendInitialized: true, initCounter: 0 });
    expect(data.workspaces.map((w) => w.name)).toEqual(['My Workspace']);
    expect(data.currentWorkspace?.id).toBe(data.workspaces[0].id);
    expect(local.getItem(LAST_WORKSPACE_STORAGE_KEY)).toBe(data.workspaces[0].id);
    expect(data.error).toBeNull();
  });

  it('creates, switches, updates and deletes with their events; the last workspace cannot be deleted', async () => {
    await mount();
    const first = data.workspaces[0];
    await expect(act(() => data.deleteWorkspace(first.id))).rejects.toThrow('Cannot delete the last workspace');

    let created!: Awaited<ReturnType<WorkspaceDataValue['createWorkspace']>>;
    // The list is ordered by creation time in milliseconds, ties by random id: on a fast
    // machine the second workspace could share the first one's millisecond.
    await vi.waitFor(() => expect(Date.now()).toBeGreaterThan(Date.parse(first.createdAt)), { timeout: 10_000 });
    await act(async () => {
      created = await data.createWorkspace({ name: 'Second', icon: '🚀', description: 'd' });
    });
    expect(data.workspaces.map((w) => w.name)).toEqual(['My Workspace', 'Second']);
    expect(data.currentWorkspace?.id).toBe(created.id);
    expect(local.getItem(LAST_WORKSPACE_STORAGE_KEY)).toBe(created.id);
    expect(fired.at(-1)).toEqual({ name: 'workspace:created', detail: { workspace: created } });

    await act(() => data.switchWorkspace(first));
    expect(data.currentWorkspace?.id).toBe(first.id);
    expect(fired.at(-1)).toEqual({ name: 'workspace:switched', detail: { workspace: first } });

    await expect(act(() => data.updateWorkspace('ws_unknown', { name: 'x' }))).rejects.toThrow('Workspace not found');
    await act(() => data.updateWorkspace(first.id, { name: 'Renamed' }));
    expect(data.currentWorkspace?.name).toBe('Renamed');
    expect(data.workspaces[0].name).toBe('Renamed');
    expect((await db.workspaces.get(first.id))?.name).toBe('Renamed');
    expect(fired.at(-1)).toEqual({ name: 'workspace:updated', detail: { workspaceId: first.id, data: { name: 'Renamed' } } });

    await act(() => data.deleteWorkspace(first.id));
    expect(data.workspaces.map((w) => w.id)).toEqual([created.id]);
    expect(data.currentWorkspace?.id).toBe(created.id);
    expect(fired.at(-1)).toEqual({ name: 'workspace:deleted', detail: { workspaceId: first.id } });
    await expect(act(() => data.deleteWorkspace(created.id))).rejects.toThrow('Cannot delete the last workspace');
  });

  it('reports a failed switch and keeps the current workspace', async () => {
    await mount();
    const before = data.currentWorkspace;
    const foreign = { ...before!, id: 'ws_missing' };
    await expect(act(() => data.switchWorkspace(foreign))).rejects.toThrow('Workspace ws_missing not found');
    expect(data.currentWorkspace?.id).toBe(before?.id);
  });
});

describe('sign-in and sign-out', () => {
  it('runs onLogin on "auth:login", then the batch sync seam, and reports its totals', async () => {
    await mount({
      runBatchSync: async () => ({ a: { total: 2, successful: 1, failed: 1 }, b: { total: 1, successful: 1, failed: 0 } }),
      isGlobalSyncOffline: () => false,
    });
    cloud.addWorkspace('A', 'Cloud work');
    signIn('A');
    act(() => void events.dispatchEvent(new CustomEvent('auth:login', { detail: { user: { id: 'A' } } })));
    await vi.waitFor(() => expect(fired.some((f) => f.name === 'batch-sync-complete')).toBe(true), { timeout: 10_000 });
    expect(fired.find((f) => f.name === 'batch-sync-complete')?.detail).toEqual({ totalOps: 3, totalSuccessful: 2, totalFailed: 1 });
    await vi.waitFor(() => expect(data.workspaces.map((w) => w.name)).toEqual(['Cloud work']), { timeout: 10_000 });
    expect(sync).toMatchObject({ isAuthenticated: true, isReady: true, shouldUseBackendService: true });
    expect(fired.filter((f) => f.name === 'sync:backend-ready')).toHaveLength(1);
  });

  it('a sign-in of another account while one runs runs the sign-in work again for it', async () => {
    let release: () => void = () => {};
    const accounts: (string | null)[] = [];
    const batch = vi.fn(async () => {
      accounts.push(account.getAccountId());
      if (accounts.length === 1) await new Promise<void>((resolve) => (release = resolve));
      return {};
    });
    await mount({ runBatchSync: batch, isGlobalSyncOffline: () => false });
    signIn('A');
    act(() => void events.dispatchEvent(new CustomEvent('auth:login')));
    await vi.waitFor(() => expect(batch).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    signIn('B');
    act(() => void events.dispatchEvent(new CustomEvent('auth:login')));
    release();
    await vi.waitFor(() => expect(batch).toHaveBeenCalledTimes(2), { timeout: 10_000 });
    expect(accounts).toEqual(['A', 'B']);
  });

  it('skips the batch sync while global sync is offline, and dispatches nothing for zero operations', async () => {
    const batch = vi.fn(async () => ({}));
    signIn('A');
    await mount({ runBatchSync: batch, isGlobalSyncOffline: () => true });
    await vi.waitFor(() => expect(fired.some((f) => f.name === 'sync:backend-ready')).toBe(true), { timeout: 10_000 });
    expect(batch).not.toHaveBeenCalled();
    expect(console.log).toHaveBeenCalledWith('📴 [SyncContext] Global sync mode is offline — skipping batch sync');

    const empty = vi.fn(async () => ({ a: { total: 0, successful: 0, failed: 0 } }));
    cleanup();
    await mount({ runBatchSync: empty, isGlobalSyncOffline: () => false });
    await vi.waitFor(() => expect(empty).toHaveBeenCalled(), { timeout: 10_000 });
    expect(fired.some((f) => f.name === 'batch-sync-complete')).toBe(false);
  });

  it('on "auth:logout" runs the sign-out clean-up and shows the current workspace as local at once', async () => {
    const cleanupHook = vi.fn();
    const s = cloud.addWorkspace('A', 'Cloud work');
    signIn('A');
    await mount({ onSignOutCleanup: cleanupHook, runBatchSync: null });
    await vi.waitFor(() => expect(data.currentWorkspace?.cloudId).toBe(s.id), { timeout: 10_000 });
    act(() => void events.dispatchEvent(new CustomEvent('auth:logout')));
    // The session's keys go with the sign-out, before anything else can run: the
    // reload 100 ms later must not find them, however slowly this test goes on.
    for (const key of ['cognito_access_token', 'auth_token', 'user']) local.removeItem(key);
    expect(cleanupHook).not.toHaveBeenCalled(); // runs on the next tick
    expect(data.currentWorkspace).toMatchObject({ id: s.id, syncMode: 'local' });
    expect(data.currentWorkspace && 'cloudId' in data.currentWorkspace).toBe(false);
    await vi.waitFor(() => expect(cleanupHook).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    // The reload 100 ms later shows what the guest may see.
    await vi.waitFor(() => expect(data.workspaces.map((w) => w.name)).toEqual(['My Workspace']), { timeout: 10_000 });
    expect(sync.isAuthenticated).toBe(false);
  });

  it('forceReinit raises the counter and reloads', async () => {
    await mount();
    await db.workspaces.add({ id: 'ws_late', name: 'Late', icon: '📁', createdAt: '2999-01-01T00:00:00.000Z', updatedAt: 'u', syncMode: 'local', syncStatus: 'local', version: 1 });
    act(() => sync.forceReinit());
    await vi.waitFor(() => expect(data.workspaces.map((w) => w.id)).toContain('ws_late'), { timeout: 10_000 });
    expect(sync.initCounter).toBe(1);
  });

  it('an onLogin failure still leaves the context ready', async () => {
    vi.spyOn(service, 'onLogin').mockRejectedValue(new Error('boom'));
    signIn('A');
    await mount();
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith('❌ [SyncContext] onLogin failed:', expect.any(Error)), { timeout: 10_000 });
    expect(sync.isReady).toBe(true);
  });
});
