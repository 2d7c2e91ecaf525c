// Linking local documents to the service: push (create or update with the Markdown and
// the full collaborative state), pull (merge the service's state), and making sure the
// workspace and folder a document lives in exist there. Nothing here deletes a local
// copy: the collaborative state only ever merges, so whatever either side typed stays.

import * as Y from 'yjs';
import { db as defaultDb, type UnifiedDatabase } from '../../data/database';
import { ORIGIN_REMOTE_PULL } from '../../data/collab/origins';
import { extractUuid, toLocalDocId } from '../../data/ids';
import { clampServiceTitle as clampTitle } from '../../data/names';
import { nowIso, type DocumentRecord, type FolderRecord, type WorkspaceRecord } from '../../data/records';
import { workspaceService as defaultWorkspaceService, type WorkspaceApi, type WorkspaceService } from '../../data/workspace-service';
import { binaryToBase64, base64ToBinary, yjsToMarkdown } from '../../markdown/yjs';
import { apiClient } from '../api-client';
import {
  apiPaths,
  type CreateDocumentRequest,
  type CreateFolderRequest,
  type ServiceDocument,
  type ServiceFolder,
  type ServiceWorkspace,
  type UpdateDocumentRequest,
} from '../api-types';
import { accountSource as defaultAccountSource, type AccountSource } from '../session-store';
import { managerDocumentStore, type SyncDocumentStore } from './documentStore';
import { isGlobalSyncEnabled as defaultGlobalSyncEnabled } from './globalSyncMode';
import { syncRequestLimiter, type RequestLimiter } from './limiter';

export type SyncStatusResult = 'synced' | 'error' | 'conflict';

export interface SyncResult {
  success: boolean;
  status: SyncStatusResult;
  error?: string;
  conflictData?: { localUpdatedAt: string; cloudUpdatedAt: string };
}

export const SYNC_MESSAGES = {
  pushSyncOff: 'Sync is turned off. Enable Sync Mode in Settings to save documents to the cloud.',
  pushSignedOut: 'Not authenticated. Please login to sync documents to the cloud.',
  pullSignedOut: 'Not authenticated. Please login to sync documents from the cloud.',
  noYjsDoc: 'Cannot push without Yjs doc',
  noMetadata: 'Document metadata not found locally',
  noWorkspace: 'No workspace found. Please select a workspace first.',
  emptyPush:
    'Push skipped to prevent data loss: the local copy is empty and would overwrite the existing cloud version. Open the document to load its content, then push again.',
  backendError: 'Backend server error. Please check if the backend is running and CORS is configured correctly.',
  localNewer: 'Local version is newer',
  workspaceUnmatched: 'Workspace conflict: workspace already exists on cloud but could not be matched by ID. Please sync manually.',
  folderSyncOff: 'Sync is turned off. Enable Sync Mode in Settings to save folders to the cloud.',
  folderSignedOut: 'Not authenticated',
  folderMissing: 'Folder not found locally',
} as const;

export interface PushOptions {
  source?: string;
}

export interface SelectiveSyncDeps {
  db?: UnifiedDatabase;
  service?: WorkspaceService;
  api?: WorkspaceApi;
  account?: AccountSource;
  documents?: SyncDocumentStore;
  events?: EventTarget;
  isGlobalSyncEnabled?: () => boolean;
  limiter?: RequestLimiter;
}

function statusOf(error: unknown): number | undefined {
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status === 'number' ? status : undefined;
}

export function messageOf(error: unknown, fallback = 'Unknown error'): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message ? message : fallback;
}

export function isConflictError(error: unknown): boolean {
  return statusOf(error) === 409 || messageOf(error, '').includes('409');
}

function isWorkspaceConflict(error: unknown): boolean {
  const message = messageOf(error, '');
  return statusOf(error) === 409 || message.includes('already exists') || message.includes('slug');
}

// Connection-level failures say nothing useful to a user; the service's own words do.
function userMessage(error: unknown): string {
  const message = messageOf(error);
  if (['Failed to fetch', 'CORS', 'ERR_FAILED', '500'].some((part) => message.includes(part))) return SYNC_MESSAGES.backendError;
  return message;
}

export function readList<T>(answer: unknown, what: string): T[] {
  if (Array.isArray(answer)) return answer as T[];
  if (answer && typeof answer === 'object' && Array.isArray((answer as { items?: unknown }).items)) return (answer as { items: T[] }).items;
  console.warn(`⚠️ Unexpected ${what} list response format:`, answer);
  return [];
}

const equalBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);

// True when everything in `local` is already in `service` (applying it there changes nothing).
export function containsState(service: Uint8Array, local: Uint8Array): boolean {
  const probe = new Y.Doc();
  try {
    Y.applyUpdate(probe, service);
    const before = Y.encodeStateAsUpdate(probe);
    Y.applyUpdate(probe, local);
    return equalBytes(before, Y.encodeStateAsUpdate(probe));
  } finally {
    probe.destroy();
  }
}

interface Serialized {
  markdown: string;
  state: Uint8Array;
  stateB64: string;
  empty: boolean;
}

function serialize(doc: Y.Doc): Serialized {
  const fragment = doc.getXmlFragment('content');
  const empty = fragment.length === 0 && doc.getText('_init_markdown').length === 0;
  const markdown = fragment.length === 0 ? '' : yjsToMarkdown(doc);
  const state = Y.encodeStateAsUpdate(doc);
  return { markdown, state, stateB64: binaryToBase64(state), empty };
}

// What a pull did, beyond the result the callers see.
interface PullOutcome {
  result: SyncResult;
  merged: boolean;
  service?: ServiceDocument;
}

export class SelectiveSyncService {
  private readonly db: UnifiedDatabase;
  private readonly service: WorkspaceService;
  private readonly api: WorkspaceApi;
  private readonly account: AccountSource;
  private readonly documents: SyncDocumentStore;
  private readonly events: EventTarget | undefined;
  private readonly globalSyncEnabled: () => boolean;
  private readonly limiter: RequestLimiter;

  constructor(deps: SelectiveSyncDeps = {}) {
    this.db = deps.db ?? defaultDb;
    this.service = deps.service ?? defaultWorkspaceService;
    this.api = deps.api ?? apiClient;
    this.account = deps.account ?? defaultAccountSource;
    this.documents = deps.documents ?? managerDocumentStore();
    this.events = deps.events ?? (typeof window !== 'undefined' ? window : undefined);
    this.globalSyncEnabled = deps.isGlobalSyncEnabled ?? defaultGlobalSyncEnabled;
    this.limiter = deps.limiter ?? syncRequestLimiter;
  }

  private emit(name: string, detail: unknown): void {
    this.events?.dispatchEvent(new CustomEvent(name, { detail }));
  }

  private get<T>(path: string): Promise<T> {
    return this.limiter.run(() => this.api.get<T>(path));
  }
  private post<T>(path: string, body?: unknown): Promise<T> {
    return this.limiter.run(() => this.api.post<T>(path, body));
  }
  private patch<T>(path: string, body?: unknown): Promise<T> {
    return this.limiter.run(() => this.api.patch<T>(path, body));
  }

  // ---- id mappings --------------------------------------------------------------

  storeWorkspaceMapping(localId: string, cloudId: string): Promise<void> {
    return this.service.storeIdMapping(localId, extractUuid(cloudId), 'workspace');
  }
  getCloudWorkspaceId(localId: string): Promise<string | null> {
    return this.service.getCloudId(localId);
  }
  storeDocumentMapping(localId: string, cloudId: string): Promise<void> {
    return this.service.storeIdMapping(localId, cloudId, 'document');
  }
  async getCloudDocumentId(localId: string): Promise<string | null> {
    const mapped = await this.service.getCloudId(localId);
    return mapped ? extractUuid(mapped) : null;
  }

  // The record under any of the forms an id travels in.
  async findRecord(id: string): Promise<DocumentRecord | undefined> {
    for (const candidate of [...new Set([id, toLocalDocId(id), extractUuid(id)])]) {
      const record = await this.db.documents.get(candidate);
      if (record) return record;
    }
    return undefined;
  }

  // ---- workspace and folders ------------------------------------------------------

  async ensureWorkspaceExists(localWorkspaceId: string, workspaceRecord?: WorkspaceRecord | null): Promise<string> {
    const record = workspaceRecord ?? (await this.db.workspaces.get(localWorkspaceId));
    if (record?.cloudId) {
      const cloudId = extractUuid(record.cloudId);
      await this.storeWorkspaceMapping(localWorkspaceId, cloudId).catch((error) => console.warn('⚠️ Could not store workspace mapping:', error));
      return cloudId;
    }
    const mapped = await this.getCloudWorkspaceId(localWorkspaceId);
    if (mapped) return extractUuid(mapped);
    const ownUuid = extractUuid(localWorkspaceId);
    try {
      const created = await this.post<ServiceWorkspace>(apiPaths.workspaces(), {
        id: ownUuid,
        name: record?.name || 'My Workspace',
        description: record?.description ?? '',
      });
      const cloudId = extractUuid(String(created.id));
      await this.storeWorkspaceMapping(localWorkspaceId, cloudId);
      return cloudId;
    } catch (error) {
      if (!isWorkspaceConflict(error)) throw new Error('Failed to create workspace: ' + messageOf(error));
      let listed: ServiceWorkspace[];
      try {
        listed = readList<ServiceWorkspace>(await this.get(apiPaths.workspaces()), 'workspace');
      } catch (listError) {
        throw new Error('Workspace already exists but could not retrieve it: ' + messageOf(error), { cause: listError });
      }
      // Only our own id is ours: any other workspace may be someone else's shared one.
      const match = listed.find((w) => extractUuid(String(w.id)).toLowerCase() === ownUuid.toLowerCase());
      if (!match) throw new Error(SYNC_MESSAGES.workspaceUnmatched);
      const cloudId = extractUuid(String(match.id));
      await this.storeWorkspaceMapping(localWorkspaceId, cloudId);
      return cloudId;
    }
  }

  private async serviceFolderListed(serviceWorkspaceId: string, folderUuid: string): Promise<boolean> {
    try {
      const listed = readList<ServiceFolder>(await this.get(apiPaths.folderList(serviceWorkspaceId)), 'folder');
      return listed.some((f) => String(f.id).toLowerCase() === folderUuid.toLowerCase());
    } catch {
      return false;
    }
  }

  // Creates the folder under its own UUID; a 409 on that UUID means an earlier answer was lost.
  private async createFolder(folder: FolderRecord, serviceWorkspaceId: string, parentCloudId: string | null): Promise<string> {
    const ownUuid = extractUuid(folder.id);
    const body: CreateFolderRequest = { id: ownUuid, name: folder.name || 'Untitled Folder', icon: folder.icon || '📁', parent_id: parentCloudId };
    try {
      const created = await this.post<ServiceFolder>(apiPaths.folderCreate(serviceWorkspaceId), body);
      return extractUuid(String(created.id));
    } catch (error) {
      if (statusOf(error) === 409 && (await this.serviceFolderListed(serviceWorkspaceId, ownUuid))) return ownUuid;
      throw error;
    }
  }

  async ensureFolderExists(localFolderId: string | null | undefined, serviceWorkspaceId: string, folderRecord?: FolderRecord | null, seen = new Set<string>()): Promise<string | undefined> {
    if (!localFolderId) return undefined;
    const folder = folderRecord ?? (await this.db.folders.get(localFolderId));
    if (!folder) {
      console.warn('⚠️ No local folder metadata, skipping folder sync');
      return undefined;
    }
    if (folder.cloudId) return extractUuid(folder.cloudId);
    const mapped = await this.service.getCloudId(folder.id);
    if (mapped) return extractUuid(mapped);
    seen.add(folder.id);
    let parentCloudId: string | null = null;
    if (folder.parentId && !seen.has(folder.parentId)) {
      try {
        const siblings = await this.db.folders.where('workspaceId').equals(folder.workspaceId).toArray();
        const parent = siblings.find((f) => f.id === folder.parentId);
        parentCloudId = (await this.ensureFolderExists(folder.parentId, serviceWorkspaceId, parent ?? null, seen)) ?? null;
        if (!parentCloudId) throw new Error('Parent folder could not be created');
      } catch (error) {
        console.warn('⚠️ Parent folder sync failed, creating folder at root:', error);
        parentCloudId = null;
      }
    }
    try {
      let cloudId: string;
      try {
        cloudId = await this.createFolder(folder, serviceWorkspaceId, parentCloudId);
      } catch (error) {
        const message = messageOf(error, '').toLowerCase();
        if (!parentCloudId || !(message.includes('parent') || message.includes('folder not found'))) throw error;
        cloudId = await this.createFolder(folder, serviceWorkspaceId, null);
      }
      await this.service.storeIdMapping(folder.id, cloudId, 'folder');
      return cloudId;
    } catch (error) {
      console.warn('⚠️ Folder sync failed (non-fatal):', error);
      return undefined;
    }
  }

  // ---- push -------------------------------------------------------------------------

  async pushDocument(id: string, _content?: string, attempt = 0, options: PushOptions = {}): Promise<SyncResult> {
    if (!this.globalSyncEnabled()) return { success: false, status: 'error', error: SYNC_MESSAGES.pushSyncOff };
    if (!this.account.hasAccessToken()) return { success: false, status: 'error', error: SYNC_MESSAGES.pushSignedOut };
    try {
      return await this.documents.withDocument(extractUuid(id), async (held) => {
        // Edits the user makes from here on are not in what is sent.
        let editedSince = false;
        const onUpdate = (_update: Uint8Array, origin: unknown) => {
          if (held.isLocalEdit(origin)) editedSince = true;
        };
        held.doc.on('update', onUpdate);
        try {
          return await this.pushHeld(id, held.doc, attempt, options, () => editedSince);
        } finally {
          held.doc.off('update', onUpdate);
        }
      });
    } catch (error) {
      return { success: false, status: 'error', error: userMessage(error) };
    }
  }

  private async pushHeld(id: string, doc: Y.Doc, attempt: number, options: PushOptions, editedSince: () => boolean): Promise<SyncResult> {
    let serialized = serialize(doc);
    const record = await this.findRecord(id);
    if (!record) return { success: false, status: 'error', error: SYNC_MESSAGES.noMetadata };
    const workspaceId = record.workspaceId || this.service.getCurrentWorkspaceId();
    if (!workspaceId) return { success: false, status: 'error', error: SYNC_MESSAGES.noWorkspace };
    const visible = await this.service.getAllWorkspaces().catch(() => [] as WorkspaceRecord[]);
    const workspace = visible.find((w) => w.id === workspaceId) ?? (await this.service.getCurrentWorkspace().catch(() => null));
    const folders = await this.db.folders.where('workspaceId').equals(workspaceId).toArray();
    const folder = record.folderId ? folders.find((f) => f.id === record.folderId) : undefined;

    const serviceWorkspaceId = await this.ensureWorkspaceExists(workspaceId, workspace?.id === workspaceId ? workspace : null);
    const serviceFolderId = (await this.ensureFolderExists(record.folderId, serviceWorkspaceId, folder ?? null)) ?? null;

    let serviceId = record.cloudId ? extractUuid(record.cloudId) : await this.getCloudDocumentId(record.id);
    if (serviceId && serialized.empty && !serialized.markdown) return { success: false, status: 'error', error: SYNC_MESSAGES.emptyPush };

    let answer: ServiceDocument | undefined;
    let expectedYjsVersion = record.yjsVersion ?? 0;
    let conflicts = attempt;
    while (!answer) {
      try {
        if (serviceId) {
          const body: UpdateDocumentRequest = {
            title: clampTitle(record.title),
            folder_id: serviceFolderId,
            is_starred: !!record.starred,
            tags: record.tags ?? [],
            content: serialized.markdown,
            yjs_state_b64: serialized.stateB64,
            expected_yjs_version: expectedYjsVersion,
          };
          answer = await this.patch<ServiceDocument>(apiPaths.document(serviceId), body);
        } else {
          answer = await this.createDocument(record, serviceWorkspaceId, serviceFolderId, serialized);
          if (!answer) {
            // Our own UUID exists already: an earlier create arrived and its answer was lost.
            serviceId = extractUuid(record.id);
            continue;
          }
          await this.refreshFolders(workspaceId);
          await this.storeDocumentMapping(record.id, 'doc_' + answer.id).catch((error) => console.warn('⚠️ Could not store document mapping:', error));
          if (String(answer.id) !== record.id && toLocalDocId(String(answer.id)) !== record.id) {
            this.emit('document-synced', { oldId: record.id, newId: String(answer.id), doc: record });
          }
        }
      } catch (error) {
        if (!isConflictError(error)) throw error;
        if (conflicts++ > 0) return { success: false, status: 'conflict', error: messageOf(error) };
        console.log('⚔️ [Sync] Version conflict on push, pulling to merge:', record.id);
        // Merge only: the metadata being pushed is the user's latest.
        const pulled = await this.pullInto(record.id, doc, { mergeOnly: true });
        if (!pulled.service) return pulled.result;
        // The local copy now holds the service's state: push the merge once more.
        expectedYjsVersion = pulled.service.yjs_version ?? expectedYjsVersion;
        serialized = serialize(doc);
      }
    }

    const cloudId = extractUuid(String(answer.id));
    const sentEverything = !editedSince();
    if (answer.yjs_state_b64) {
      // The service may hold more than was sent (others' edits): keep it locally too.
      try {
        Y.applyUpdate(doc, base64ToBinary(answer.yjs_state_b64), ORIGIN_REMOTE_PULL);
      } catch (error) {
        console.warn('⚠️ [Sync] Could not merge the pushed answer:', error);
      }
    }
    const fields: Partial<DocumentRecord> = {
      syncStatus: sentEverything ? 'synced' : 'modified',
      // Pushing links the document: its later edits follow by themselves.
      syncMode: 'cloud-enabled',
      userSyncDisabled: false,
      cloudId,
      lastSyncedAt: answer.updated_at || nowIso(),
      yjsVersion: answer.yjs_version,
      yjsStateB64: answer.yjs_state_b64 ?? serialized.stateB64,
    };
    if (sentEverything) fields.hasUnpushedChanges = false;
    await this.db.documents.update(record.id, fields);
    this.emit('document-sync-status-changed', { documentId: record.id, ...fields });
    await this.storeMappings(workspaceId, serviceWorkspaceId, record.folderId, serviceFolderId, record.id, cloudId);
    this.emit('document-pushed-to-cloud', { documentId: record.id, cloudId, source: options.source ?? 'sidebar', message: 'Document synced to cloud!' });
    return { success: true, status: 'synced' };
  }

  // Answers undefined when the service already has a document under our own UUID that we may write.
  private async createDocument(record: DocumentRecord, serviceWorkspaceId: string, serviceFolderId: string | null, serialized: Serialized): Promise<ServiceDocument | undefined> {
    const body: CreateDocumentRequest = {
      id: extractUuid(record.id),
      title: clampTitle(record.title),
      content_type: 'markdown',
      folder_id: serviceFolderId,
      is_starred: !!record.starred,
      tags: record.tags ?? [],
      content: serialized.markdown,
      yjs_state_b64: serialized.stateB64,
    };
    try {
      return await this.post<ServiceDocument>(apiPaths.documentCreate(serviceWorkspaceId), body);
    } catch (error) {
      if (statusOf(error) !== 409) throw error;
      try {
        await this.get<ServiceDocument>(apiPaths.document(extractUuid(record.id)));
      } catch {
        throw error;
      }
      return undefined;
    }
  }

  private async refreshFolders(workspaceId: string): Promise<void> {
    try {
      await this.service.refreshFoldersFromCloud(workspaceId);
    } catch (error) {
      console.warn('⚠️ Folder refresh after push failed:', error);
    }
  }

  private async storeMappings(workspaceId: string, serviceWorkspaceId: string, folderId: string | null, serviceFolderId: string | null, documentId: string, cloudId: string): Promise<void> {
    const pairs: [string, string, 'workspace' | 'folder' | 'document'][] = [[workspaceId, serviceWorkspaceId, 'workspace'], [documentId, 'doc_' + cloudId, 'document']];
    if (folderId && serviceFolderId) pairs.push([folderId, serviceFolderId, 'folder']);
    for (const [local, cloud, type] of pairs) {
      try {
        if ((await this.service.getCloudId(local)) !== cloud) await this.service.storeIdMapping(local, cloud, type);
      } catch (error) {
        console.warn('⚠️ Could not store mapping:', error);
      }
    }
  }

  // ---- pull -------------------------------------------------------------------------

  async pullDocument(id: string): Promise<SyncResult> {
    if (!this.account.hasAccessToken()) return { success: false, status: 'error', error: SYNC_MESSAGES.pullSignedOut };
    try {
      return await this.documents.withDocument(extractUuid(id), async (held) => (await this.pullInto(id, held.doc)).result);
    } catch (error) {
      return { success: false, status: 'error', error: messageOf(error) };
    }
  }

  private async pullInto(id: string, doc: Y.Doc, options: { mergeOnly?: boolean } = {}): Promise<PullOutcome> {
    let service: ServiceDocument;
    try {
      service = await this.get<ServiceDocument>(apiPaths.document(extractUuid(id)));
    } catch (error) {
      return { result: { success: false, status: 'error', error: messageOf(error) }, merged: false };
    }
    let merged = false;
    let contained = true;
    if (service.yjs_state_b64) {
      try {
        const state = base64ToBinary(service.yjs_state_b64);
        contained = containsState(state, Y.encodeStateAsUpdate(doc));
        Y.applyUpdate(doc, state, ORIGIN_REMOTE_PULL);
        merged = true;
      } catch (error) {
        console.warn('⚠️ [Sync] Could not merge the pulled state:', error);
        contained = false;
      }
    } else {
      contained = serialize(doc).empty;
    }
    if (options.mergeOnly) return { result: { success: true, status: 'synced' }, merged, service };
    try {
      const record = await this.findRecord(id);
      const cloudId = extractUuid(String(service.id));
      const syncFields: Partial<DocumentRecord> = {
        cloudId,
        lastSyncedAt: service.updated_at,
        yjsVersion: service.yjs_version,
        // What only this copy holds still has to reach the service.
        syncStatus: contained ? 'synced' : 'modified',
        ...(contained ? { hasUnpushedChanges: false } : { hasUnpushedChanges: true }),
      };
      if (record) {
        if (service.updated_at && record.updatedAt && Date.parse(service.updated_at) < Date.parse(record.updatedAt)) {
          return {
            result: { success: false, status: 'conflict', error: SYNC_MESSAGES.localNewer, conflictData: { localUpdatedAt: record.updatedAt, cloudUpdatedAt: service.updated_at } },
            merged,
            service,
          };
        }
        const folderId = await this.localFolderOf(service.folder_id);
        await this.db.documents.update(record.id, { title: service.title, folderId, starred: !!service.is_starred, tags: service.tags ?? [], ...syncFields });
        this.emit('document-sync-status-changed', { documentId: record.id, syncStatus: syncFields.syncStatus, cloudId, lastSyncedAt: service.updated_at, yjsVersion: service.yjs_version });
      } else {
        const workspaceId = await this.localWorkspaceOf(String(service.workspace_id));
        if (!workspaceId) return { result: { success: false, status: 'error', error: SYNC_MESSAGES.noWorkspace }, merged, service };
        const now = nowIso();
        const created: DocumentRecord = {
          id: toLocalDocId(id),
          workspaceId,
          folderId: await this.localFolderOf(service.folder_id),
          title: service.title,
          type: 'markdown',
          content: '',
          starred: !!service.is_starred,
          tags: service.tags ?? [],
          createdAt: service.created_at || now,
          updatedAt: service.updated_at || now,
          syncMode: 'cloud-enabled',
          version: 1,
          ...syncFields,
          syncStatus: syncFields.syncStatus ?? 'synced',
        };
        await this.db.documents.put(created);
      }
      return { result: { success: true, status: 'synced' }, merged, service };
    } catch (error) {
      return { result: { success: false, status: 'error', error: messageOf(error) }, merged, service };
    }
  }

  private async localWorkspaceOf(serviceWorkspaceId: string): Promise<string | null> {
    const mapped = await this.service.getLocalId(serviceWorkspaceId);
    if (mapped && (await this.db.workspaces.get(mapped))) return mapped;
    const all = await this.db.workspaces.toArray();
    const linked = all.find((w) => w.id === serviceWorkspaceId || (w.cloudId && extractUuid(w.cloudId) === serviceWorkspaceId) || extractUuid(w.id) === serviceWorkspaceId);
    return linked?.id ?? this.service.getCurrentWorkspaceId();
  }

  private async localFolderOf(serviceFolderId: string | null | undefined): Promise<string | null> {
    if (!serviceFolderId) return null;
    if (await this.db.folders.get(serviceFolderId)) return serviceFolderId;
    const mapped = await this.service.getLocalId(serviceFolderId);
    if (mapped && (await this.db.folders.get(mapped))) return mapped;
    const own = await this.db.folders.get('fld_' + serviceFolderId);
    return own ? own.id : null;
  }

  // ---- folders ------------------------------------------------------------------------

  async pushFolder(id: string): Promise<SyncResult> {
    if (!this.globalSyncEnabled()) return { success: false, status: 'error', error: SYNC_MESSAGES.folderSyncOff };
    if (!this.account.hasAccessToken()) return { success: false, status: 'error', error: SYNC_MESSAGES.folderSignedOut };
    const folder = await this.db.folders.get(id);
    if (!folder) return { success: false, status: 'error', error: SYNC_MESSAGES.folderMissing };
    try {
      const serviceFolderId = folder.cloudId ? extractUuid(folder.cloudId) : extractUuid((await this.service.getCloudId(folder.id)) ?? folder.id);
      const serviceWorkspaceId = extractUuid((await this.service.getCloudId(folder.workspaceId)) ?? folder.workspaceId);
      try {
        await this.patch(apiPaths.folder(serviceFolderId, serviceWorkspaceId), { name: folder.name });
      } catch (error) {
        if (statusOf(error) !== 404) throw error;
        const parentCloudId = folder.parentId ? extractUuid((await this.service.getCloudId(folder.parentId)) ?? folder.parentId) : null;
        const cloudId = await this.createFolder(folder, serviceWorkspaceId, parentCloudId);
        await this.service.storeIdMapping(folder.id, cloudId, 'folder');
      }
      await this.db.folders.update(folder.id, { syncStatus: 'synced', lastSyncedAt: nowIso() });
      return { success: true, status: 'synced' };
    } catch (error) {
      return { success: false, status: 'error', error: messageOf(error) };
    }
  }

  // ---- helpers for callers ----------------------------------------------------------------

  async serializeFromYjs(id: string): Promise<string> {
    return this.documents.withDocument(extractUuid(id), async (held) => serialize(held.doc).markdown);
  }

  async extractYjsBinaryBase64(id: string): Promise<string> {
    return this.documents.withDocument(extractUuid(id), async (held) => serialize(held.doc).stateB64);
  }

  async markAsLocalOnly(id: string): Promise<void> {
    const record = await this.findRecord(id);
    if (!record) return;
    await this.db.documents.update(record.id, { syncStatus: 'local', syncMode: 'local-only', userSyncDisabled: true });
    this.emit('document-sync-status-changed', { documentId: record.id, syncStatus: 'local' });
  }

  async getSyncStatus(id: string): Promise<{ status: DocumentRecord['syncStatus']; cloudId?: string; lastSyncedAt?: string } | null> {
    const record = await this.findRecord(id);
    return record ? { status: record.syncStatus, cloudId: record.cloudId, lastSyncedAt: record.lastSyncedAt } : null;
  }
}

export const selectiveSyncService = new SelectiveSyncService();
