import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../cloud/api-client';
import { createAccountSource } from '../cloud/session-store';
import { UnifiedDatabase } from './database';
import { extractUuid } from './ids';
import type { DocumentRecord, FolderRecord, WorkspaceRecord } from './records';
import { createStorageAccess } from './storage';
import { FakeCloud } from './testing/fake-cloud';
import { GUEST_BADGES, WorkspaceService } from './workspace-service';
import { MemoryStorage } from './testing/memory-storage';

let factory: IDBFactory;
let databases: UnifiedDatabase[];
let local: MemoryStorage;
let cloud: FakeCloud;
let events: EventTarget;
let logs: string[];

beforeEach(() => {
  factory = new IDBFactory();
  databases = [];
  local = new MemoryStorage();
  cloud = new FakeCloud();
  events = new EventTarget();
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(' ')));
  }
});
afterEach(() => {
  for (const db of databases) db.close();
  vi.restoreAllMocks();
});

// One start of the interface: a fresh connection to the same browser profile.
function start(options: { online?: boolean } = {}) {
  const db = new UnifiedDatabase({ indexedDB: factory, IDBKeyRange });
  databases.push(db);
  const storage = createStorageAccess(() => local);
  const api = new ApiClient({ baseUrl: 'http://cloud.test', fetch: cloud.fetch, storage, events });
  const service = new WorkspaceService({ db, api, account: createAccountSource(storage), events, online: options.online ?? true });
  return { db, service };
}

function signIn(account: string) {
  local.setItem('cognito_access_token', `access-${account}`);
  local.setItem('auth_token', `token-${account}`);
  local.setItem('user', JSON.stringify({ id: account, email: `${account}@example.com` }));
}
function signOut() {
  for (const key of ['cognito_access_token', 'auth_token', 'user']) local.removeItem(key);
}

const now = () => new Date().toISOString();
function doc(id: string, workspaceId: string, extra: Partial<DocumentRecord> = {}): DocumentRecord {
  return { id, workspaceId, folderId: null, title: id, type: 'markdown', content: '# hi', starred: false, tags: [], createdAt: now(), updatedAt: now(), syncMode: 'local-only', syncStatus: 'local', version: 1, ...extra };
}
function folder(id: string, workspaceId: string, name: string, parentId: string | null = null): FolderRecord {
  return { id, workspaceId, name, icon: '📁', parentId, position: 0, isExpanded: true, createdAt: now(), updatedAt: now(), syncStatus: 'local', version: 1 };
}
const serviceCalls = (method?: string) => cloud.calls.filter((c) => !method || c.method === method);

describe('start', () => {
  it('first start: one "My Workspace" with "Getting Started", a guest with session 1', async () => {
    const { db, service } = start();
    await service.init();
    const all = await service.getAllWorkspaces();
    expect(all).toHaveLength(1);
    expect(all[0]).toMatchObject({ name: 'My Workspace', icon: '📝', description: 'Your personal workspace', syncMode: 'local', syncStatus: 'local', version: 1 });
    expect(all[0].id).toMatch(/^ws_/);
    expect('ownedByUserId' in all[0]).toBe(false);
    const folders = await db.folders.where('workspaceId').equals(all[0].id).toArray();
    expect(folders).toHaveLength(1);
    expect(folders[0]).toMatchObject({ name: 'Getting Started', icon: '📁', parentId: null, position: 0, isExpanded: true, syncStatus: 'local', version: 1 });
    const guest = service.getGuestUser();
    expect(guest?.sessionCount).toBe(1);
    expect(guest?.id).toMatch(/^guest_/);
    expect(GUEST_BADGES).toContain(guest?.badge);
    expect((await service.getCurrentWorkspace())?.id).toBe(all[0].id);
    expect(service.initialized).toBe(true);
    expect(logs).toContain('🆕 Creating default workspace...');
    expect(logs).toContain('✅ WorkspaceService initialized');
    expect(serviceCalls()).toHaveLength(0);
  });

  it('second start: session 2 and the same current workspace (from lastWorkspaceId)', async () => {
    const first = start();
    await first.service.init();
    const second = await first.service.createWorkspace({ name: 'Second' });
    await first.service.switchWorkspace(second.id);

    const again = start();
    await again.service.init();
    expect(again.service.getGuestUser()?.sessionCount).toBe(2);
    expect((await again.service.getCurrentWorkspace())?.id).toBe(second.id);
    expect(await again.db.workspaces.count()).toBe(2);
    expect(logs.some((l) => l.startsWith('👋 Welcome back,') && l.endsWith('(Session #2)'))).toBe(true);
    expect(logs).toContain('📦 Loaded 2 workspace(s), 2 visible');
  });

  it('refuses the init-guarded operations before init, and a second init only warns', async () => {
    const { service } = start();
    const message = (op: string) => `WorkspaceService.${op}() called before init(). Ensure the service is initialized first.`;
    await expect(service.getAllWorkspaces()).rejects.toThrow(message('getAllWorkspaces'));
    await expect(service.getWorkspace('x')).rejects.toThrow(message('getWorkspace'));
    await expect(service.createWorkspace({ name: 'x' })).rejects.toThrow(message('createWorkspace'));
    expect(service.initialized).toBe(false);
    await service.init();
    await service.init();
    expect(logs).toContain('⚠️ WorkspaceService already initialized');
  });
});

describe('create, update, delete, switch', () => {
  it('creates a guest workspace locally with its folder and no service call', async () => {
    const { db, service } = start();
    await service.init();
    const ws = await service.createWorkspace({ name: '  Raw name  ' });
    expect(ws).toMatchObject({ name: '  Raw name  ', icon: '📁', syncMode: 'local', syncStatus: 'local', version: 1 });
    expect('ownedByUserId' in ws).toBe(false);
    expect((await db.folders.where('workspaceId').equals(ws.id).toArray()).map((f) => f.name)).toEqual(['Getting Started']);
    expect(serviceCalls()).toHaveLength(0);
  });

  it('creates a signed-in workspace at the service under its own UUID and links it', async () => {
    const { service } = start();
    await service.init();
    signIn('A');
    const ws = await service.createWorkspace({ name: 'Team', icon: '🚀', description: 'd' });
    expect(serviceCalls('POST')[0].body).toEqual({ id: extractUuid(ws.id), name: 'Team', description: 'd' });
    expect(ws).toMatchObject({ ownedByUserId: 'A', syncMode: 'cloud', syncStatus: 'synced', cloudId: extractUuid(ws.id), icon: '🚀' });
    expect(ws.lastSyncedAt).toBeTruthy();
    expect(await service.getIdMapping(ws.id)).toMatchObject({ cloudId: extractUuid(ws.id), entityType: 'workspace' });
    expect(await service.getLocalId(extractUuid(ws.id))).toBe(ws.id);
  });

  it('keeps a signed-in workspace local when the service fails', async () => {
    const { service } = start();
    await service.init();
    signIn('A');
    cloud.failWith = 500;
    const ws = await service.createWorkspace({ name: 'Team' });
    expect(ws).toMatchObject({ ownedByUserId: 'A', syncMode: 'local', syncStatus: 'local' });
    expect(ws.cloudId).toBeUndefined();
    expect(logs.some((l) => l.startsWith('⚠️ Workspace created locally, cloud push failed:'))).toBe(true);
  });

  it('updates: unknown id fails; linked workspaces send only the changed name; failures keep the local change', async () => {
    const { db, service } = start();
    await service.init();
    await expect(service.updateWorkspace('ws_nope', { name: 'x' })).rejects.toThrow('Workspace ws_nope not found');
    signIn('A');
    const ws = await service.createWorkspace({ name: 'Team' });
    await service.updateWorkspace(ws.id, { name: 'Renamed', icon: '🎯' });
    const patch = serviceCalls('PATCH')[0];
    expect(patch.path).toBe(`/api/v1/workspaces/${ws.cloudId}`);
    expect(patch.body).toEqual({ name: 'Renamed' });
    expect(cloud.workspacesOf('A')[0].name).toBe('Renamed');
    expect(await db.workspaces.get(ws.id)).toMatchObject({ name: 'Renamed', icon: '🎯', version: 2, syncStatus: 'synced' });

    await service.updateWorkspace(ws.id, { icon: '⚡' });
    expect(serviceCalls('PATCH')).toHaveLength(1); // icon alone is local

    cloud.failWith = 503;
    await service.updateWorkspace(ws.id, { description: 'offline edit' });
    expect(await db.workspaces.get(ws.id)).toMatchObject({ description: 'offline edit', version: 4 });
    expect(logs.some((l) => l.startsWith(`⚠️ Workspace ${ws.id} updated locally; cloud sync failed:`))).toBe(true);
  });

  it('deletes a workspace with its folders, documents and mapping; the first remaining becomes current', async () => {
    const { db, service } = start();
    await service.init();
    const first = (await service.getCurrentWorkspace()) as WorkspaceRecord;
    const doomed = await service.createWorkspace({ name: 'Doomed' });
    await db.documents.add(doc('doc_d', doomed.id));
    await service.storeIdMapping(doomed.id, 'some-cloud-id', 'workspace');
    await service.switchWorkspace(doomed.id);
    await service.deleteWorkspace(doomed.id);
    expect(await db.workspaces.get(doomed.id)).toBeUndefined();
    expect(await db.folders.where('workspaceId').equals(doomed.id).count()).toBe(0);
    expect(await db.documents.get('doc_d')).toBeUndefined();
    expect(await service.getIdMapping(doomed.id)).toBeUndefined();
    expect(service.getCurrentWorkspaceId()).toBe(first.id);
    expect(await service.getSetting('lastWorkspaceId')).toBe(first.id);
  });

  it('refuses to delete a linked workspace while signed out, and stops when the service refuses', async () => {
    const { db, service } = start();
    await service.init();
    signIn('A');
    const linked = await service.createWorkspace({ name: 'Linked' });
    await db.documents.add(doc('doc_keep', linked.id));
    signOut();
    await expect(service.deleteWorkspace(linked.id)).rejects.toThrow('Sign in to delete this synced workspace');
    expect(await db.workspaces.get(linked.id)).toBeDefined();
    expect(serviceCalls('DELETE')).toHaveLength(0);

    signIn('A');
    cloud.failWith = 500;
    await expect(service.deleteWorkspace(linked.id)).rejects.toMatchObject({ status: 500 });
    expect(await db.workspaces.get(linked.id)).toBeDefined();
    expect(await db.documents.get('doc_keep')).toBeDefined();

    cloud.failWith = null;
    await service.deleteWorkspace(linked.id);
    expect(serviceCalls('DELETE').at(-1)?.path).toBe(`/api/v1/workspaces/${linked.cloudId}`);
    expect(cloud.workspacesOf('A')).toHaveLength(0);
    expect(await db.workspaces.get(linked.id)).toBeUndefined();
  });

  it('switch: unknown and other-account workspaces are refused', async () => {
    const { db, service } = start();
    await service.init();
    await expect(service.switchWorkspace('ws_missing')).rejects.toThrow('Workspace ws_missing not found');
    await db.workspaces.add({ id: 'ws_a', name: 'A only', icon: '📁', createdAt: now(), updatedAt: now(), syncMode: 'local', syncStatus: 'local', version: 1, ownedByUserId: 'A' });
    await expect(service.switchWorkspace('ws_a')).rejects.toThrow('This workspace belongs to a different account on this device');
    signIn('B');
    await expect(service.switchWorkspace('ws_a')).rejects.toThrow('This workspace belongs to a different account on this device');
    signIn('A');
    await service.switchWorkspace('ws_a');
    expect(service.getCurrentWorkspaceId()).toBe('ws_a');
  });
});

describe('visibility across accounts', () => {
  it('an A-owned workspace is hidden from B and from the guest; unowned ones are seen by all', async () => {
    const { db, service } = start();
    await service.init();
    const guestWs = (await service.getCurrentWorkspace()) as WorkspaceRecord;
    await db.workspaces.add({ id: 'ws_a', name: 'A', icon: '📁', createdAt: now(), updatedAt: now(), syncMode: 'local', syncStatus: 'local', version: 1, ownedByUserId: 'A' });
    const ids = async () => (await service.getAllWorkspaces()).map((w) => w.id).sort();
    expect(await ids()).toEqual([guestWs.id]);
    signIn('B');
    expect(await ids()).toEqual([guestWs.id]);
    signIn('A');
    expect(await ids()).toEqual([guestWs.id, 'ws_a'].sort());

    // A current workspace that becomes invisible is replaced on the next read.
    await service.switchWorkspace('ws_a');
    signIn('B');
    expect((await service.getCurrentWorkspace())?.id).toBe(guestWs.id);
    expect(logs).toContain('🔒 Current workspace belongs to another account — switched to "My Workspace"');
  });
});

describe('onLogin', () => {
  it('with only the untouched default: removes it and takes over the service workspaces', async () => {
    const { db, service } = start();
    await service.init();
    const defaultId = service.getCurrentWorkspaceId() as string;
    cloud.addWorkspace('A', 'Cloud One');
    cloud.addWorkspace('A', 'Cloud Two');
    cloud.listAsItems = true;
    signIn('A');
    const ready = vi.fn();
    events.addEventListener('sync:backend-ready', ready);
    await service.onLogin();

    expect(await db.workspaces.get(defaultId)).toBeUndefined();
    const all = await service.getAllWorkspaces();
    expect(all.map((w) => w.name)).toEqual(['Cloud One', 'Cloud Two']);
    for (const w of all) expect(w).toMatchObject({ icon: '💻', syncMode: 'cloud', syncStatus: 'synced', ownedByUserId: 'A', cloudId: w.id, version: 1 });
    expect(all.map((w) => w.id)).toContain(service.getCurrentWorkspaceId());
    expect(await service.getSetting('lastLoggedInUserId')).toBe('A');
    expect(ready).toHaveBeenCalledTimes(1);
    expect(logs).toContain('✅ WorkspaceService.onLogin() complete');
    expect(serviceCalls('POST')).toHaveLength(0);
  });

  it('with an empty service: ends with a fresh default workspace without owner', async () => {
    const { service } = start();
    await service.init();
    const defaultId = service.getCurrentWorkspaceId();
    signIn('A');
    await service.onLogin();
    const all = await service.getAllWorkspaces();
    expect(all).toHaveLength(1);
    expect(all[0].id).not.toBe(defaultId);
    expect(all[0]).toMatchObject({ name: 'My Workspace' });
    expect('ownedByUserId' in all[0]).toBe(false);
    expect(service.getCurrentWorkspaceId()).toBe(all[0].id);
    expect(logs).toContain('⚠️ No workspaces after login sync — created fallback workspace');
  });

  it('after one guest document: the guest workspace is kept and owned by the account', async () => {
    const { db, service } = start();
    await service.init();
    const guestWs = service.getCurrentWorkspaceId() as string;
    await db.documents.add(doc('doc_guest', guestWs));
    signIn('A');
    await service.onLogin();
    expect(await db.workspaces.get(guestWs)).toMatchObject({ ownedByUserId: 'A' });
    expect(await db.documents.get('doc_guest')).toBeDefined();
    expect(service.getCurrentWorkspaceId()).toBe(guestWs);
    expect(logs).toContain('👤 Adopted guest workspace "My Workspace" for current user');
  });

  it('removes every pristine guest workspace, whatever its name, and adopts the rest', async () => {
    const { db, service } = start();
    await service.init();
    const empty = await service.createWorkspace({ name: 'Ideas' });
    const nested = await service.createWorkspace({ name: 'Nested' });
    await db.folders.add(folder('fld_child', nested.id, 'Getting Started', 'fld_parent'));
    signIn('A');
    await service.onLogin();
    expect(await db.workspaces.get(empty.id)).toBeUndefined();
    // A "Getting Started" folder below another folder is user structure, not pristine.
    expect(await db.workspaces.get(nested.id)).toMatchObject({ ownedByUserId: 'A' });
  });

  it('B after A: removes A\'s service workspaces but keeps (hidden) the ones A created here', async () => {
    const { db, service } = start();
    await service.init();
    const s1 = cloud.addWorkspace('A', 'A cloud');
    cloud.addWorkspace('B', 'B cloud');
    signIn('A');
    await service.onLogin();
    await db.documents.add(doc('doc_in_s1', s1.id));
    await service.storeIdMapping('doc_in_s1', 'cloud-doc', 'document');
    cloud.failWith = 500; // A's own workspace stays local-only
    const aLocal = await service.createWorkspace({ name: 'A made here' });
    cloud.failWith = null;

    await service.onLogout();
    signOut();
    signIn('B');
    await service.onLogin();

    expect(await db.workspaces.get(s1.id)).toBeUndefined();
    expect(await db.documents.get('doc_in_s1')).toBeUndefined();
    expect(await service.getIdMapping('doc_in_s1')).toBeUndefined();
    expect(await db.workspaces.get(aLocal.id)).toMatchObject({ ownedByUserId: 'A' });
    const visibleToB = (await service.getAllWorkspaces()).map((w) => w.name);
    expect(visibleToB).toContain('B cloud');
    expect(visibleToB).not.toContain('A made here');
    expect(logs).toContain("🧹 Cleared previous user's workspace: A cloud");
    expect(await service.getSetting('lastLoggedInUserId')).toBe('B');
  });

  it('offline: keeps local data, makes no request, and still leaves a current workspace', async () => {
    const { service } = start({ online: false });
    await service.init();
    signIn('A');
    const ready = vi.fn();
    events.addEventListener('sync:backend-ready', ready);
    await service.onLogin();
    expect(serviceCalls()).toHaveLength(0);
    expect(logs).toContain('⚠️ Offline — skipping backend sync');
    expect(ready).toHaveBeenCalledTimes(1);
    expect(await service.getCurrentWorkspace()).not.toBeNull();
  });

  it('follows the platform online and offline events', async () => {
    const { service } = start({ online: true });
    events.dispatchEvent(new Event('offline'));
    expect(service.isOnline).toBe(false);
    events.dispatchEvent(new Event('online'));
    expect(service.isOnline).toBe(true);
  });

  it('merges a local workspace mapped to a service workspace into it', async () => {
    const { db, service } = start();
    await service.init();
    const s = cloud.addWorkspace('A', 'Shared name');
    await db.workspaces.add({ id: 'ws_local', name: 'Local copy', icon: '🎨', description: 'mine', createdAt: now(), updatedAt: now(), syncMode: 'local', syncStatus: 'local', version: 3, ownedByUserId: 'A' });
    await service.storeIdMapping('ws_local', s.id, 'workspace');
    await db.folders.bulkAdd([folder('fld_mapped', 'ws_local', 'Mapped'), folder('fld_plain', 'ws_local', 'Plain')]);
    await service.storeIdMapping('fld_mapped', 'svc-folder', 'folder');
    await db.documents.bulkAdd([doc('doc_a', 'ws_local', { folderId: 'fld_mapped' }), doc('doc_b', 'ws_local', { folderId: 'fld_plain' })]);
    await service.switchWorkspace('ws_local').catch(() => {});
    signIn('A');
    await service.switchWorkspace('ws_local');
    await service.onLogin();

    expect(await db.workspaces.get('ws_local')).toBeUndefined();
    expect(await service.getIdMapping('ws_local')).toBeUndefined();
    expect(await db.workspaces.get(s.id)).toMatchObject({ icon: '🎨', description: 'mine', ownedByUserId: 'A', syncMode: 'cloud' });
    expect(await db.documents.get('doc_a')).toMatchObject({ workspaceId: s.id, folderId: 'svc-folder' });
    expect(await db.documents.get('doc_b')).toMatchObject({ workspaceId: s.id, folderId: 'fld_plain' });
    expect(await db.folders.get('fld_mapped')).toBeUndefined();
    expect(await db.folders.get('fld_plain')).toMatchObject({ workspaceId: s.id });
    expect(service.getCurrentWorkspaceId()).toBe(s.id);
    expect(logs.some((l) => l.startsWith('✅ Merged:'))).toBe(true);
  });

  it('removes local cloud workspaces the service no longer lists', async () => {
    const { db, service } = start();
    await service.init();
    const kept = cloud.addWorkspace('A', 'Kept');
    const gone = cloud.addWorkspace('A', 'Gone');
    signIn('A');
    await service.onLogin();
    await db.documents.add(doc('doc_gone', gone.id));
    cloud.workspacesOf('A').splice(1, 1);
    await service.onLogin();
    expect(await db.workspaces.get(gone.id)).toBeUndefined();
    expect(await db.documents.get('doc_gone')).toBeUndefined();
    expect(await db.workspaces.get(kept.id)).toBeDefined();
  });

  it('pushes an unowned workspace left after a failed adoption; a conflict links it only to the service workspace of its own UUID', async () => {
    const { db, service } = start();
    await service.init();
    const uuid = '0f0f0f0f-0000-4000-8000-000000000001';
    cloud.addWorkspace('A', 'Shared with A by someone');
    const own = cloud.addWorkspace('A', 'Mine', uuid);
    signIn('A');
    // Seen right after adoption failed: unowned, unlinked local workspaces.
    const mine: WorkspaceRecord = { id: `ws_${uuid}`, name: 'Mine', icon: '📁', createdAt: now(), updatedAt: now(), syncMode: 'local', syncStatus: 'local', version: 1 };
    const other: WorkspaceRecord = { ...mine, id: 'ws_orphan', name: 'Shared with A by someone' };
    await db.workspaces.bulkAdd([mine, other]);
    await (service as unknown as { pushUnownedLocalWorkspaces(a: string): Promise<void> }).pushUnownedLocalWorkspaces('A');
    expect(await db.workspaces.get(mine.id)).toMatchObject({ cloudId: own.id, syncMode: 'cloud', ownedByUserId: 'A' });
    expect(logs).toContain(`☁️ Resolved workspace conflict, mapped to ${own.id}`);
    const left = await db.workspaces.get('ws_orphan');
    expect(left).toMatchObject({ syncMode: 'local' });
    expect(left?.cloudId).toBeUndefined();
  });

  it('restores links of documents that sign-out marked local', async () => {
    const { db, service } = start();
    await service.init();
    const s = cloud.addWorkspace('A', 'Cloud');
    signIn('A');
    await service.onLogin();
    await db.documents.bulkAdd([
      doc('doc_linked', s.id, { cloudId: 'c1', syncStatus: 'synced', syncMode: 'cloud-enabled' }),
      doc('doc_disabled', s.id, { cloudId: 'c2', syncStatus: 'local', userSyncDisabled: true }),
    ]);
    await service.onLogout();
    expect(await db.documents.get('doc_linked')).toMatchObject({ syncStatus: 'local', syncMode: 'local-only', cloudId: 'c1' });
    signOut();
    const changed: unknown[] = [];
    events.addEventListener('document-sync-status-changed', (e) => changed.push((e as CustomEvent).detail));
    signIn('A');
    await service.onLogin();
    expect(await db.documents.get('doc_linked')).toMatchObject({ syncStatus: 'synced', syncMode: 'cloud' });
    expect(await db.documents.get('doc_disabled')).toMatchObject({ syncStatus: 'local' });
    expect(changed).toEqual([{ documentId: 'doc_linked', syncStatus: 'synced' }]);
  });

  it('comes back to the account\'s last workspace after sign-out and sign-in', async () => {
    const { service } = start();
    await service.init();
    cloud.addWorkspace('A', 'One');
    const two = cloud.addWorkspace('A', 'Two');
    signIn('A');
    await service.onLogin();
    await service.switchWorkspace(two.id);
    await service.onLogout();
    signOut();
    expect(await service.getSetting('lastWorkspaceId:A')).toBe(two.id);
    signIn('A');
    await service.onLogin();
    expect(service.getCurrentWorkspaceId()).toBe(two.id);
  });
});

describe('onLogout', () => {
  it('unlinks everything, keeps document cloud ids, fixes orphan folders, and shows the guest only unowned workspaces', async () => {
    const { db, service } = start();
    await service.init();
    const s = cloud.addWorkspace('A', 'Cloud');
    signIn('A');
    await service.onLogin();
    await db.folders.add({ ...folder('fld_s', s.id, 'Synced'), syncStatus: 'synced', lastSyncedAt: now() });
    await db.documents.bulkAdd([
      doc('doc_s', s.id, { cloudId: 'c', syncStatus: 'synced', syncMode: 'cloud-enabled', lastSyncedAt: now(), folderId: 'fld_s' }),
      doc('doc_orphan', s.id, { folderId: 'fld_gone' }),
    ]);

    await service.onLogout();
    signOut();

    const ws = await db.workspaces.get(s.id);
    expect(ws).toMatchObject({ syncMode: 'local', syncStatus: 'local', ownedByUserId: 'A' });
    expect(ws && ('cloudId' in ws || 'lastSyncedAt' in ws)).toBe(false);
    const f = await db.folders.get('fld_s');
    expect(f?.syncStatus).toBe('local');
    expect(f && 'lastSyncedAt' in f).toBe(false);
    const d = await db.documents.get('doc_s');
    expect(d).toMatchObject({ syncStatus: 'local', syncMode: 'local-only', cloudId: 'c', folderId: 'fld_s' });
    expect(d && 'lastSyncedAt' in d).toBe(false);
    expect((await db.documents.get('doc_orphan'))?.folderId).toBeNull();

    const visible = await service.getAllWorkspaces();
    expect(visible).toHaveLength(1);
    expect(visible[0]).toMatchObject({ name: 'My Workspace' });
    expect('ownedByUserId' in visible[0]).toBe(false);
    expect(service.getCurrentWorkspaceId()).toBe(visible[0].id);
    expect(await service.getSetting('lastWorkspaceId')).toBe(visible[0].id);
    expect(logs).toContain('✅ Created fresh guest workspace');
    expect(logs.some((l) => l.startsWith('🔄 Downgraded cloud-origin workspace: Cloud'))).toBe(true);
  });

  it('runs on the "auth:logout" window event', async () => {
    const { db, service } = start();
    await service.init();
    signIn('A');
    const s = cloud.addWorkspace('A', 'Cloud');
    await service.onLogin();
    events.dispatchEvent(new CustomEvent('auth:logout'));
    await vi.waitFor(async () => expect((await db.workspaces.get(s.id))?.syncMode).toBe('local'), { timeout: 10_000 });
  });
});

describe('settings and id mappings', () => {
  it('reads and writes settings and mappings', async () => {
    const { service } = start();
    expect(await service.getSetting('nope')).toBeUndefined();
    await service.setSetting('k', { a: 1 });
    expect(await service.getSetting('k')).toEqual({ a: 1 });
    await service.storeIdMapping('doc_1', 'c1', 'document');
    await service.storeIdMapping('ws_1', 'c2', 'workspace');
    expect(await service.getCloudId('doc_1')).toBe('c1');
    expect(await service.getCloudId('doc_x')).toBeNull();
    expect(await service.getLocalId('c2')).toBe('ws_1');
    expect(await service.getLocalId('zz')).toBeNull();
    expect((await service.getAllIdMappings('document')).map((m) => m.localId)).toEqual(['doc_1']);
    expect(await service.getAllIdMappings()).toHaveLength(2);
    await service.deleteIdMapping('doc_1');
    expect(await service.getIdMapping('doc_1')).toBeUndefined();
  });
});
