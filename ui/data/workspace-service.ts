// WorkspaceService owns the local library in the unified database: the guest user,
// workspaces and their ownership by accounts, settings and id mappings, and what
// happens to the library when an account signs in or out. HTTP failures never undo
// local work; the one exception is deleting a linked workspace, where the service
// copy must go first so the user never keeps a service copy they cannot see.

import { apiClient as defaultApiClient, isApiError } from '../cloud/api-client';
import { apiPaths, type CreateWorkspaceAnswer, type CreateWorkspaceRequest, type ServiceWorkspace, type UpdateWorkspaceRequest } from '../cloud/api-types';
import { accountSource as defaultAccountSource, type AccountSource } from '../cloud/session-store';
import { db as defaultDb, type UnifiedDatabase } from './database';
import { libraryOperations, type LibraryOperations } from './library/operations';
import { WS_PREFIX, extractUuid, generateFolderId, generateGuestUserId, generateWorkspaceId, toCloudId } from './ids';
import {
  isWorkspaceVisible,
  nowIso,
  type FolderRecord,
  type GuestUserRecord,
  type IdMapping,
  type MappedEntityType,
  type WorkspaceRecord,
} from './records';

export const GUEST_BADGES = [
  '💫 Visionary',
  '🚀 Explorer',
  '🎨 Creator',
  '📚 Scholar',
  '🌟 Dreamer',
  '🔥 Maverick',
  '🌈 Innovator',
  '⚡ Catalyst',
  '🎯 Achiever',
  '🌊 Navigator',
  '🎭 Storyteller',
  '🔮 Mystic',
  '🏔️ Pioneer',
  '🌸 Cultivator',
  '⚔️ Warrior',
] as const;

export const DEFAULT_WORKSPACE_NAME = 'My Workspace';
export const GETTING_STARTED_FOLDER = 'Getting Started';
export const SETTING_LAST_WORKSPACE = 'lastWorkspaceId';
export const SETTING_LAST_USER = 'lastLoggedInUserId';
export const lastWorkspaceKeyFor = (accountId: string): string => `${SETTING_LAST_WORKSPACE}:${accountId}`;

// The HTTP calls this service makes; the shared API client in production.
export interface WorkspaceApi {
  get<T = unknown>(path: string): Promise<T>;
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  patch<T = unknown>(path: string, body?: unknown): Promise<T>;
  delete<T = unknown>(path: string): Promise<T>;
}

export interface WorkspaceServiceOptions {
  db?: UnifiedDatabase;
  api?: WorkspaceApi;
  account?: AccountSource;
  // Receives the window events this service dispatches and listens to.
  events?: EventTarget;
  // The platform's online flag at creation.
  online?: boolean;
  random?: () => number;
}

export interface CreateWorkspaceInput {
  name: string;
  icon?: string;
  description?: string;
}

function platformOnline(): boolean {
  return typeof navigator === 'undefined' || typeof navigator.onLine !== 'boolean' ? true : navigator.onLine;
}

function defaultEvents(): EventTarget | undefined {
  return typeof window !== 'undefined' ? window : undefined;
}

function isConflict(error: unknown): boolean {
  if (isApiError(error) && error.status === 409) return true;
  const message = error instanceof Error ? error.message : isApiError(error) ? error.message : String(error);
  return message.includes('already exists');
}

// readWorkspaceList accepts the two list forms the service uses.
function readWorkspaceList(answer: unknown): ServiceWorkspace[] {
  if (Array.isArray(answer)) return answer as ServiceWorkspace[];
  if (answer && typeof answer === 'object' && Array.isArray((answer as { items?: unknown }).items)) {
    return (answer as { items: ServiceWorkspace[] }).items;
  }
  console.warn('⚠️ Unexpected workspace list response format:', answer);
  return [];
}

// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class WorkspaceService {
  protected readonly db: UnifiedDatabase;
  protected readonly api: WorkspaceApi;
  protected readonly account: AccountSource;
  protected readonly events: EventTarget | undefined;
  private readonly random: () => number;

  private currentWorkspaceId: string | null = null;
  private guestUser: GuestUserRecord | null = null;
  private isInitialized = false;
  private initRun: Promise<void> | null = null;
  private online: boolean;

  constructor(options: WorkspaceServiceOptions = {}) {
    this.db = options.db ?? defaultDb;
    this.api = options.api ?? defaultApiClient;
    this.account = options.account ?? defaultAccountSource;
    this.events = options.events ?? defaultEvents();
    this.random = options.random ?? Math.random;
    this.online = options.online ?? platformOnline();
    this.events?.addEventListener('online', () => (this.online = true));
    this.events?.addEventListener('offline', () => (this.online = false));
    this.events?.addEventListener('auth:logout', () => void this.onLogout());
  }

  get initialized(): boolean {
    return this.isInitialized;
  }
  get isOnline(): boolean {
    return this.online;
  }
  getCurrentWorkspaceId(): string | null {
    return this.currentWorkspaceId;
  }
  getGuestUser(): GuestUserRecord | null {
    return this.guestUser;
  }

  protected accountId(): string | null {
    return this.account.getAccountId();
  }

  protected emit(name: string, detail?: unknown): void {
    this.events?.dispatchEvent(new CustomEvent(name, detail === undefined ? undefined : { detail }));
  }

  protected requireInit(operation: string): void {
    if (!this.isInitialized) {
      throw new Error(`WorkspaceService.${operation}() called before init(). Ensure the service is initialized first.`);
    }
  }

  // ---- start ------------------------------------------------------------------

  init(): Promise<void> {
    if (this.isInitialized || this.initRun) {
      console.warn('⚠️ WorkspaceService already initialized');
      return this.initRun ?? Promise.resolve();
    }
    this.initRun = this.runInit().finally(() => {
      this.initRun = null;
    });
    return this.initRun;
  }

  private async runInit(): Promise<void> {
    try {
      await this.loadGuestUser();
      const all = await this.db.workspaces.toArray();
      const accountId = this.accountId();
      const visible = all.filter((w) => isWorkspaceVisible(w, accountId));
      if (!visible.length) {
        console.log('🆕 Creating default workspace...');
        const created = await this.createDefaultWorkspace();
        await this.makeCurrent(created.id);
      } else {
        const remembered = await this.getSetting(SETTING_LAST_WORKSPACE);
        const chosen = visible.find((w) => w.id === remembered) ?? visible[0];
        await this.makeCurrent(chosen.id);
        console.log(`📦 Loaded ${all.length} workspace(s), ${visible.length} visible`);
      }
      this.isInitialized = true;
      console.log('✅ WorkspaceService initialized');
    } catch (error) {
      console.error('❌ Failed to initialize WorkspaceService:', error);
      throw error;
    }
  }

  private async loadGuestUser(): Promise<void> {
    const existing = await this.db.guestUser.toCollection().first();
    const now = nowIso();
    if (existing) {
      const updated: GuestUserRecord = { ...existing, sessionCount: (existing.sessionCount ?? 0) + 1, lastSeenAt: now };
      await this.db.guestUser.put(updated);
      this.guestUser = updated;
      console.log(`👋 Welcome back, ${updated.badge}! (Session #${updated.sessionCount})`);
      return;
    }
    const badge = GUEST_BADGES[Math.min(GUEST_BADGES.length - 1, Math.floor(this.random() * GUEST_BADGES.length))];
    const guest: GuestUserRecord = { id: generateGuestUserId(), badge, sessionCount: 1, createdAt: now, lastSeenAt: now };
    await this.db.guestUser.add(guest);
    this.guestUser = guest;
    console.log(`🎉 Welcome, ${badge}!`);
  }

  private async makeCurrent(id: string): Promise<void> {
    this.currentWorkspaceId = id;
    await this.setSetting(SETTING_LAST_WORKSPACE, id);
  }

  // ---- reading ----------------------------------------------------------------

  // Visible workspaces, oldest first.
  protected async visibleWorkspaces(accountId: string | null = this.accountId()): Promise<WorkspaceRecord[]> {
    const all = await this.db.workspaces.orderBy('createdAt').toArray();
    return all.filter((w) => isWorkspaceVisible(w, accountId));
  }

  async getAllWorkspaces(): Promise<WorkspaceRecord[]> {
    this.requireInit('getAllWorkspaces');
    return this.visibleWorkspaces();
  }

  async getWorkspace(id: string): Promise<WorkspaceRecord | undefined> {
    this.requireInit('getWorkspace');
    return this.db.workspaces.get(id);
  }

  async getCurrentWorkspace(): Promise<WorkspaceRecord | null> {
    if (!this.currentWorkspaceId) return null;
    const current = await this.db.workspaces.get(this.currentWorkspaceId);
    if (!current) return null;
    if (isWorkspaceVisible(current, this.accountId())) return current;
    const visible = await this.visibleWorkspaces();
    const next = visible[0] ?? (await this.createDefaultWorkspace());
    await this.makeCurrent(next.id);
    console.warn(`🔒 Current workspace belongs to another account — switched to "${next.name}"`);
    return next;
  }

  isWorkspaceVisible(workspace: Pick<WorkspaceRecord, 'ownedByUserId'>, accountId: string | null | undefined): boolean {
    return isWorkspaceVisible(workspace, accountId);
  }

  // ---- changing ---------------------------------------------------------------

  private gettingStartedFolder(workspaceId: string, now: string): FolderRecord {
    return {
      id: generateFolderId(),
      workspaceId,
      name: GETTING_STARTED_FOLDER,
      icon: '📁',
      parentId: null,
      position: 0,
      isExpanded: true,
      createdAt: now,
      updatedAt: now,
      syncStatus: 'local',
      version: 1,
    };
  }

  async createDefaultWorkspace(): Promise<WorkspaceRecord> {
    const now = nowIso();
    const workspace: WorkspaceRecord = {
      id: generateWorkspaceId(),
      name: DEFAULT_WORKSPACE_NAME,
      icon: '📝',
      description: 'Your personal workspace',
      createdAt: now,
      updatedAt: now,
      syncMode: 'local',
      syncStatus: 'local',
      version: 1,
    };
    await this.db.workspaces.add(workspace);
    await this.db.folders.add(this.gettingStartedFolder(workspace.id, now));
    return workspace;
  }

  async createWorkspace(input: CreateWorkspaceInput): Promise<WorkspaceRecord> {
    this.requireInit('createWorkspace');
    const now = nowIso();
    const accountId = this.accountId();
    const workspace: WorkspaceRecord = {
      id: generateWorkspaceId(),
      name: input.name,
      icon: input.icon || '📁',
      createdAt: now,
      updatedAt: now,
      syncMode: 'local',
      syncStatus: 'local',
      version: 1,
    };
    if (input.description !== undefined) workspace.description = input.description;
    if (accountId) workspace.ownedByUserId = accountId;
    await this.db.workspaces.add(workspace);
    await this.db.folders.add(this.gettingStartedFolder(workspace.id, now));

    if (accountId) {
      try {
        const body: CreateWorkspaceRequest = { id: extractUuid(workspace.id), name: workspace.name, description: workspace.description ?? '' };
        const created = await this.api.post<CreateWorkspaceAnswer>(apiPaths.workspaces(), body);
        const cloudId = String(created.id);
        await this.db.workspaces.update(workspace.id, { syncMode: 'cloud', syncStatus: 'synced', cloudId, lastSyncedAt: nowIso() });
        await this.storeIdMapping(workspace.id, cloudId, 'workspace');
      } catch (error) {
        console.warn('⚠️ Workspace created locally, cloud push failed:', error);
      }
    }
    return (await this.db.workspaces.get(workspace.id)) as WorkspaceRecord;
  }

  async updateWorkspace(id: string, changes: Partial<WorkspaceRecord>): Promise<void> {
    const workspace = await this.db.workspaces.get(id);
    if (!workspace) throw new Error(`Workspace ${id} not found`);
    const { id: _ignored, ...fields } = changes;
    await this.db.workspaces.update(id, { ...fields, updatedAt: nowIso(), version: (workspace.version ?? 0) + 1 });

    const linked = workspace.syncMode === 'cloud' && !!workspace.cloudId;
    if (!linked || (!('name' in changes) && !('description' in changes))) return;
    const body: UpdateWorkspaceRequest = {};
    if ('name' in changes) body.name = changes.name;
    if ('description' in changes) body.description = changes.description;
    try {
      await this.api.patch(apiPaths.workspace(workspace.cloudId as string), body);
      await this.db.workspaces.update(id, { syncStatus: 'synced', lastSyncedAt: nowIso() });
    } catch (error) {
      console.warn(`⚠️ Workspace ${id} updated locally; cloud sync failed:`, error);
    }
  }

  async deleteWorkspace(id: string): Promise<void> {
    const workspace = await this.db.workspaces.get(id);
    if (workspace && workspace.syncMode === 'cloud' && workspace.cloudId) {
      if (!this.accountId()) throw new Error('Sign in to delete this synced workspace');
      await this.api.delete(apiPaths.workspace(workspace.cloudId));
    }
    await this.db.folders.where('workspaceId').equals(id).delete();
    await this.db.documents.where('workspaceId').equals(id).delete();
    await this.db.workspaces.delete(id);
    try {
      await this.deleteIdMapping(id);
    } catch {
      // a missing mapping is fine
    }
    if (this.currentWorkspaceId === id) {
      const first = await this.db.workspaces.toCollection().first();
      this.currentWorkspaceId = first?.id ?? null;
      if (first) await this.setSetting(SETTING_LAST_WORKSPACE, first.id);
    }
  }

  async switchWorkspace(id: string): Promise<void> {
    const workspace = await this.db.workspaces.get(id);
    if (!workspace) throw new Error(`Workspace ${id} not found`);
    if (!isWorkspaceVisible(workspace, this.accountId())) {
      throw new Error('This workspace belongs to a different account on this device');
    }
    await this.makeCurrent(id);
  }

  // ---- settings and id mappings ----------------------------------------------

  async getSetting<T = unknown>(key: string): Promise<T | undefined> {
    return (await this.db.settings.get(key))?.value as T | undefined;
  }
  async setSetting(key: string, value: unknown): Promise<void> {
    await this.db.settings.put({ key, value });
  }

  async storeIdMapping(localId: string, cloudId: string, entityType: MappedEntityType): Promise<void> {
    await this.db.idMappings.put({ localId, cloudId, entityType, createdAt: nowIso() });
  }
  async getCloudId(localId: string): Promise<string | null> {
    return (await this.db.idMappings.get(localId))?.cloudId ?? null;
  }
  async getLocalId(cloudId: string): Promise<string | null> {
    return (await this.db.idMappings.where('cloudId').equals(cloudId).first())?.localId ?? null;
  }
  async getIdMapping(localId: string): Promise<IdMapping | undefined> {
    return this.db.idMappings.get(localId);
  }
  async getAllIdMappings(entityType?: MappedEntityType): Promise<IdMapping[]> {
    return entityType ? this.db.idMappings.where('entityType').equals(entityType).toArray() : this.db.idMappings.toArray();
  }
  async deleteIdMapping(localId: string): Promise<void> {
    await this.db.idMappings.delete(localId);
  }

  // ---- sign-in ----------------------------------------------------------------

  protected async isPristine(workspaceId: string): Promise<boolean> {
    if ((await this.db.documents.where('workspaceId').equals(workspaceId).count()) > 0) return false;
    const folders = await this.db.folders.where('workspaceId').equals(workspaceId).toArray();
    return folders.every((f) => f.parentId === null && f.name === GETTING_STARTED_FOLDER);
  }

  // Removes a workspace with its folders, documents and the id mappings of all three.
  private async removeWorkspaceEverywhere(workspace: WorkspaceRecord): Promise<void> {
    const folderIds = await this.db.folders.where('workspaceId').equals(workspace.id).primaryKeys();
    const documentIds = await this.db.documents.where('workspaceId').equals(workspace.id).primaryKeys();
    await this.db.idMappings.bulkDelete([workspace.id, ...folderIds, ...documentIds]);
    await this.db.folders.bulkDelete(folderIds);
    await this.db.documents.bulkDelete(documentIds);
    await this.db.workspaces.delete(workspace.id);
  }

  private async removeWithContents(workspaceId: string): Promise<void> {
    await this.db.folders.where('workspaceId').equals(workspaceId).delete();
    await this.db.documents.where('workspaceId').equals(workspaceId).delete();
    await this.db.workspaces.delete(workspaceId);
  }

  async onLogin(): Promise<void> {
    const accountId = this.accountId();
    if (!accountId) {
      console.warn('⚠️ onLogin called without a signed-in account');
      this.emit('sync:backend-ready');
      return;
    }

    // 1. Another account signed in on this device before: drop its service copies,
    //    keep what it created here (hidden by the visibility rule).
    try {
      const previous = await this.getSetting<string>(SETTING_LAST_USER);
      if (previous && previous !== accountId) {
        const all = await this.db.workspaces.toArray();
        for (const w of all) {
          if (w.ownedByUserId && w.ownedByUserId !== accountId && !w.id.startsWith(WS_PREFIX)) {
            await this.removeWorkspaceEverywhere(w);
            console.log("🧹 Cleared previous user's workspace:", w.name);
          }
        }
      }
      await this.setSetting(SETTING_LAST_USER, accountId);
    } catch (error) {
      console.warn('⚠️ onLogin: account switch clean-up failed:', error);
    }

    // 2. The guest's work becomes the account's; untouched defaults are dropped.
    try {
      for (const w of await this.db.workspaces.toArray()) {
        if (w.ownedByUserId) continue;
        if (await this.isPristine(w.id)) {
          await this.db.folders.where('workspaceId').equals(w.id).delete();
          await this.db.workspaces.delete(w.id);
        } else {
          await this.db.workspaces.update(w.id, { ownedByUserId: accountId });
          console.log(`👤 Adopted guest workspace "${w.name}" for current user`);
        }
      }
      for (const w of await this.db.workspaces.toArray()) {
        if (w.ownedByUserId === accountId && w.name === DEFAULT_WORKSPACE_NAME && !w.cloudId && w.id.startsWith(WS_PREFIX) && (await this.isPristine(w.id))) {
          await this.removeWithContents(w.id);
        }
      }
    } catch (error) {
      console.warn('⚠️ onLogin: adopting guest workspaces failed:', error);
    }

    // 3./4. Exchange with the service. Offline, the local library is used as it is.
    if (!this.online) {
      console.warn('⚠️ Offline — skipping backend sync');
    } else {
      try {
        await this.syncWorkspacesFromBackend(accountId);
        await this.pushUnownedLocalWorkspaces(accountId);
        await this.restoreLinks(accountId);
        console.log('✅ WorkspaceService.onLogin() complete');
      } catch (error) {
        console.warn('⚠️ onLogin sync failed, using local data:', error);
      }
    }

    // 5. Some visible workspace is current afterwards.
    try {
      await this.chooseCurrentAfterLogin(accountId);
    } catch (error) {
      console.warn('⚠️ onLogin: choosing the current workspace failed:', error);
    }
    this.emit('sync:backend-ready');
  }

  private async chooseCurrentAfterLogin(accountId: string): Promise<void> {
    const visible = await this.visibleWorkspaces(accountId);
    const remembered = await this.getSetting<string>(lastWorkspaceKeyFor(accountId));
    let chosen = visible.find((w) => w.id === remembered) ?? visible.find((w) => w.id === this.currentWorkspaceId) ?? visible[0];
    if (!chosen) {
      chosen = await this.createDefaultWorkspace();
      console.warn('⚠️ No workspaces after login sync — created fallback workspace');
    }
    await this.makeCurrent(chosen.id);
  }

  // Finds the local workspace mapped to a service id: the index first, then a scan
  // that also matches mappings stored with a prefixed service id.
  private async localWorkspaceIdFor(cloudId: string): Promise<string | null> {
    const viaIndex = await this.db.idMappings.where('cloudId').equals(cloudId).filter((m) => m.entityType === 'workspace').first();
    if (viaIndex) return viaIndex.localId;
    const all = await this.getAllIdMappings('workspace');
    return all.find((m) => toCloudId(m.cloudId) === cloudId || extractUuid(m.cloudId) === cloudId)?.localId ?? null;
  }

  private async mergeWorkspaceInto(old: WorkspaceRecord, target: WorkspaceRecord): Promise<void> {
    if (old.icon) target.icon = old.icon;
    if (old.description) target.description = old.description;
    const folderMappings = new Map((await this.getAllIdMappings('folder')).map((m) => [m.localId, m.cloudId]));
    const documents = await this.db.documents.where('workspaceId').equals(old.id).toArray();
    for (const doc of documents) {
      const folderId = doc.folderId && folderMappings.has(doc.folderId) ? (folderMappings.get(doc.folderId) as string) : doc.folderId;
      await this.db.documents.update(doc.id, { workspaceId: target.id, folderId });
    }
    const folders = await this.db.folders.where('workspaceId').equals(old.id).toArray();
    let replaced = 0;
    for (const folder of folders) {
      if (folderMappings.has(folder.id)) {
        await this.db.folders.delete(folder.id);
        replaced++;
      } else {
        await this.db.folders.update(folder.id, { workspaceId: target.id });
      }
    }
    await this.db.workspaces.delete(old.id);
    await this.deleteIdMapping(old.id);
    if (this.currentWorkspaceId === old.id) await this.makeCurrent(target.id);
    console.log(`✅ Merged: "${old.name}" into ${target.id} (${documents.length} document(s), ${folders.length - replaced} folder(s) moved, ${replaced} replaced)`);
  }

  protected async syncWorkspacesFromBackend(accountId: string): Promise<void> {
    try {
      const listed = readWorkspaceList(await this.api.get(apiPaths.workspaces()));
      const before = await this.db.workspaces.toArray();
      const serviceIds = new Set(listed.map((w) => String(w.id)));
      const now = nowIso();

      for (const service of listed) {
        const id = String(service.id);
        const record: WorkspaceRecord = {
          id,
          cloudId: id,
          name: service.name,
          icon: '💻',
          createdAt: service.created_at,
          updatedAt: service.updated_at,
          syncMode: 'cloud',
          syncStatus: 'synced',
          lastSyncedAt: now,
          version: 1,
        };
        if (service.description != null) record.description = service.description;

        const existing = await this.db.workspaces.get(id);
        if (existing?.icon) record.icon = existing.icon;
        if (existing?.description) record.description = existing.description;

        const mappedLocalId = await this.localWorkspaceIdFor(id);
        if (mappedLocalId && mappedLocalId !== id) {
          const old = await this.db.workspaces.get(mappedLocalId);
          if (old) await this.mergeWorkspaceInto(old, record);
        }
        record.ownedByUserId = accountId;
        await this.db.workspaces.put(record);
      }

      for (const w of before) {
        if (w.syncMode !== 'cloud' || serviceIds.has(w.id)) continue;
        if (w.id.startsWith(WS_PREFIX) && w.cloudId && serviceIds.has(w.cloudId)) continue;
        await this.removeWithContents(w.id);
      }

      if (!this.currentWorkspaceId || !(await this.db.workspaces.get(this.currentWorkspaceId))) {
        const all = await this.db.workspaces.toArray();
        const next = all.find((w) => w.syncMode === 'cloud') ?? all[0];
        if (next) await this.makeCurrent(next.id);
      }
    } catch (error) {
      console.warn('⚠️ Failed to sync workspaces from backend:', error);
      throw error;
    }
  }

  private async linkWorkspace(workspace: WorkspaceRecord, cloudId: string, accountId: string): Promise<void> {
    await this.db.workspaces.update(workspace.id, {
      syncMode: 'cloud',
      syncStatus: 'synced',
      cloudId,
      ownedByUserId: accountId,
      lastSyncedAt: nowIso(),
    });
    await this.storeIdMapping(workspace.id, cloudId, 'workspace');
    if (this.currentWorkspaceId === workspace.id) await this.setSetting(SETTING_LAST_WORKSPACE, workspace.id);
  }

  protected async pushUnownedLocalWorkspaces(accountId: string): Promise<void> {
    const candidates = (await this.db.workspaces.toArray()).filter((w) => w.syncMode === 'local' && !w.cloudId && !w.ownedByUserId);
    for (const workspace of candidates) {
      try {
        const body: CreateWorkspaceRequest = { id: extractUuid(workspace.id), name: workspace.name, description: workspace.description ?? '' };
        const created = await this.api.post<CreateWorkspaceAnswer>(apiPaths.workspaces(), body);
        await this.linkWorkspace(workspace, String(created.id), accountId);
      } catch (error) {
        if (!isConflict(error)) {
          console.warn(`⚠️ Failed to push workspace "${workspace.name}":`, error);
          continue;
        }
        try {
          // Only the service workspace with our own UUID is ours: any other one listed
          // may be someone else's shared workspace, and linking to it would put these
          // documents there.
          const listed = readWorkspaceList(await this.api.get(apiPaths.workspaces()));
          const own = extractUuid(workspace.id).toLowerCase();
          const match = listed.find((w) => extractUuid(String(w.id)).toLowerCase() === own);
          if (match) {
            const cloudId = String(match.id);
            await this.linkWorkspace(workspace, cloudId, accountId);
            console.log('☁️ Resolved workspace conflict, mapped to', cloudId);
          } else {
            console.warn(`⚠️ Workspace "${workspace.name}" conflicts with a service workspace that is not its own; left local`);
          }
        } catch (listError) {
          console.warn(`⚠️ Failed to resolve workspace conflict for "${workspace.name}":`, listError);
        }
      }
    }
  }

  protected async restoreLinks(accountId: string): Promise<void> {
    const now = nowIso();
    for (const w of await this.db.workspaces.toArray()) {
      if (w.ownedByUserId === accountId && w.cloudId && w.syncMode === 'local') {
        await this.db.workspaces.update(w.id, { syncMode: 'cloud', syncStatus: 'synced', lastSyncedAt: now });
      }
    }
    for (const w of await this.visibleWorkspaces(accountId)) {
      const documents = await this.db.documents.where('workspaceId').equals(w.id).toArray();
      for (const doc of documents) {
        if (doc.userSyncDisabled || !doc.cloudId || doc.syncStatus !== 'local') continue;
        await this.db.documents.update(doc.id, { syncStatus: 'synced', syncMode: 'cloud', lastSyncedAt: now });
        this.emit('document-sync-status-changed', { documentId: doc.id, syncStatus: 'synced' });
      }
    }
  }

  // ---- sign-out ---------------------------------------------------------------

  async onLogout(): Promise<void> {
    try {
      const previous = await this.getSetting<string>(SETTING_LAST_USER);
      if (previous && this.currentWorkspaceId) {
        const current = await this.db.workspaces.get(this.currentWorkspaceId);
        if (current?.ownedByUserId === previous) await this.setSetting(lastWorkspaceKeyFor(previous), current.id);
      }

      for (const w of await this.db.workspaces.toArray()) {
        await this.db.workspaces.update(w.id, { syncStatus: 'local', syncMode: 'local', cloudId: undefined, lastSyncedAt: undefined });
        await this.db.folders
          .where('workspaceId')
          .equals(w.id)
          .filter((f) => f.syncStatus !== 'local')
          .modify((f) => {
            f.syncStatus = 'local';
            delete f.lastSyncedAt;
          });
        const downgraded = await this.db.documents
          .where('workspaceId')
          .equals(w.id)
          .filter((d) => d.syncStatus !== 'local')
          .modify((d) => {
            d.syncStatus = 'local';
            d.syncMode = 'local-only';
            delete d.lastSyncedAt;
          });
        if (w.id.startsWith(WS_PREFIX)) console.log('🔄 Downgraded local-origin workspace:', w.name);
        else console.log('🔄 Downgraded cloud-origin workspace:', w.name, `(${downgraded} document(s))`);
      }

      const folderIds = new Set(await this.db.folders.toCollection().primaryKeys());
      await this.db.documents
        .filter((d) => !!d.folderId && !folderIds.has(d.folderId))
        .modify((d) => {
          d.folderId = null;
        });

      const unowned = (await this.db.workspaces.toArray()).filter((w) => !w.ownedByUserId);
      let next = unowned[0];
      if (!next) {
        next = await this.createDefaultWorkspace();
        console.log('✅ Created fresh guest workspace');
      }
      await this.makeCurrent(next.id);
    } catch (error) {
      console.error('❌ onLogout cleanup failed:', error);
    }
  }
}

// The folder and document operations are kept in ./library/operations and become
// methods of the service here, so every caller sees one service.
// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging, @typescript-eslint/no-empty-object-type
export interface WorkspaceService extends LibraryOperations {}
Object.assign(WorkspaceService.prototype, libraryOperations);

export const workspaceService = new WorkspaceService();
