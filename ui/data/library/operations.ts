// The folder and document operations of the workspace service. They live in their
// own module to keep the workspace side readable; workspace-service.ts installs
// them as methods of WorkspaceService, so callers see one service.

import type { UnifiedDatabase } from '../database';
import { extractUuid, generateDocumentId, generateFolderId, toLocalDocId } from '../ids';
import { uniqueSiblingName } from '../names';
import { nowIso, type DocumentRecord, type DocumentSyncStatus, type DocumentType, type FolderRecord } from '../records';

// What the operations need from the service they are installed on.
export interface LibraryHost {
  readonly db: UnifiedDatabase;
  requireInit(operation: string): void;
  getCurrentWorkspaceId(): string | null;
  getWorkspace(id: string): Promise<{ syncMode: string } | undefined>;
  readonly initialized: boolean;
}

export interface CreateFolderInput {
  workspaceId: string;
  name: string;
  icon?: string;
  parentId?: string | null;
}

export interface CreateDocumentInput {
  id?: string;
  workspaceId: string;
  folderId?: string | null;
  title: string;
  type: DocumentType;
  content?: string;
}

export interface WorkspaceStats {
  totalDocuments: number;
  totalFolders: number;
  markdownDocs: number;
  mindmaps: number;
  presentations: number;
  starredDocs: number;
}

// What deleting a folder tree removed, so callers can clear per-document state
// (collaborative storage, tabs) that lives outside the library.
export interface FolderTreeDeletion {
  folderIds: string[];
  documentIds: string[];
}

// Folder sync with the service belongs to the sync layer; it registers itself here.
export type FolderCloudSync = (workspaceId: string) => Promise<void>;
let folderCloudSync: FolderCloudSync | null = null;
export function registerFolderCloudSync(sync: FolderCloudSync | null): void {
  folderCloudSync = sync;
}

const byPosition = (a: FolderRecord, b: FolderRecord) => a.position - b.position;
const byUpdatedDesc = (a: DocumentRecord, b: DocumentRecord) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0);
const folderOf = (doc: Pick<DocumentRecord, 'folderId'>) => doc.folderId ?? null;

export interface LibraryOperations {
  getFolders(workspaceId?: string): Promise<FolderRecord[]>;
  getFolder(id: string): Promise<FolderRecord | undefined>;
  createFolder(input: CreateFolderInput): Promise<FolderRecord>;
  updateFolder(id: string, changes: Partial<FolderRecord>): Promise<void>;
  deleteFolder(id: string): Promise<void>;
  deleteFolderTree(id: string): Promise<FolderTreeDeletion>;
  getFolderTree(workspaceId?: string): Promise<FolderRecord[]>;
  getSubfolders(parentId: string): Promise<FolderRecord[]>;
  getDocuments(workspaceId?: string): Promise<DocumentRecord[]>;
  getAllDocuments(workspaceId?: string): Promise<DocumentRecord[]>;
  getDocument(id: string): Promise<DocumentRecord | undefined>;
  createDocument(input: CreateDocumentInput): Promise<DocumentRecord>;
  updateDocument(id: string, changes: Partial<DocumentRecord>): Promise<void>;
  markDirty(id: string): Promise<void>;
  deleteDocument(id: string): Promise<void>;
  markDocumentOpened(id: string): Promise<void>;
  toggleStar(id: string): Promise<void>;
  getStarredDocuments(workspaceId?: string): Promise<DocumentRecord[]>;
  getRecentDocuments(limit?: number, workspaceId?: string): Promise<DocumentRecord[]>;
  searchDocuments(query: string, workspaceId?: string): Promise<DocumentRecord[]>;
  getWorkspaceStats(workspaceId?: string): Promise<WorkspaceStats>;
  getDocumentsInFolder(folderId: string | null, workspaceId?: string): Promise<DocumentRecord[]>;
  updateDocumentSyncStatus(id: string, status: DocumentSyncStatus, at?: string): Promise<void>;
  refreshFoldersFromCloud(workspaceId?: string): Promise<void>;
}

function workspaceOf(host: LibraryHost, workspaceId?: string): string | null {
  return workspaceId ?? host.getCurrentWorkspaceId();
}

async function foldersOf(host: LibraryHost, workspaceId: string): Promise<FolderRecord[]> {
  return host.db.folders.where('workspaceId').equals(workspaceId).toArray();
}

async function documentsOf(host: LibraryHost, workspaceId: string): Promise<DocumentRecord[]> {
  return host.db.documents.where('workspaceId').equals(workspaceId).toArray();
}

async function siblingTitles(host: LibraryHost, workspaceId: string, folderId: string | null, exceptId?: string): Promise<string[]> {
  const docs = await documentsOf(host, workspaceId);
  return docs.filter((d) => d.id !== exceptId && folderOf(d) === folderId).map((d) => d.title);
}

// All folders below `rootId` (not including it), parents before children.
function descendantsOf(all: FolderRecord[], rootId: string): FolderRecord[] {
  const children = new Map<string, FolderRecord[]>();
  for (const f of all) {
    const key = f.parentId ?? '';
    if (!children.has(key)) children.set(key, []);
    children.get(key)!.push(f);
  }
  const out: FolderRecord[] = [];
  const seen = new Set<string>([rootId]);
  const queue = [rootId];
  while (queue.length) {
    for (const child of children.get(queue.shift()!) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      out.push(child);
      queue.push(child.id);
    }
  }
  return out;
}

export const libraryOperations: LibraryOperations & ThisType<LibraryHost & LibraryOperations> = {
  // ---- folders -----------------------------------------------------------------

  async getFolders(workspaceId) {
    const ws = workspaceOf(this, workspaceId);
    if (!ws) return [];
    return (await foldersOf(this, ws)).sort(byPosition);
  },

  async getFolder(id) {
    this.requireInit('getFolder');
    return this.db.folders.get(id);
  },

  async createFolder({ workspaceId, name, icon, parentId }) {
    this.requireInit('createFolder');
    const parent = parentId ?? null;
    const siblings = (await foldersOf(this, workspaceId)).filter((f) => (f.parentId ?? null) === parent);
    const now = nowIso();
    const folder: FolderRecord = {
      id: generateFolderId(),
      workspaceId,
      name: uniqueSiblingName(name, siblings.map((f) => f.name)),
      icon: icon || '📁',
      parentId: parent,
      position: siblings.length ? Math.max(...siblings.map((f) => f.position ?? 0)) + 1 : 0,
      isExpanded: true,
      createdAt: now,
      updatedAt: now,
      syncStatus: 'local',
      version: 1,
    };
    await this.db.folders.add(folder);
    return folder;
  },

  async updateFolder(id, changes) {
    const folder = await this.db.folders.get(id);
    if (!folder) throw new Error(`Folder ${id} not found`);
    const { id: _ignored, ...fields } = changes;
    if ('name' in fields && typeof fields.name === 'string') {
      // Siblings are judged where the folder stands now, before any move in the same update.
      const siblings = (await foldersOf(this, folder.workspaceId)).filter((f) => f.id !== id && (f.parentId ?? null) === (folder.parentId ?? null));
      fields.name = uniqueSiblingName(fields.name, siblings.map((f) => f.name));
    }
    if ('parentId' in fields && fields.parentId === undefined) fields.parentId = null;
    await this.db.folders.update(id, { ...fields, updatedAt: nowIso(), version: (folder.version ?? 0) + 1 });
  },

  // Deletes the folder record. Its documents and its subfolders move up to the
  // folder's parent, so nothing is left pointing at a folder that no longer exists.
  async deleteFolder(id) {
    const folder = await this.db.folders.get(id);
    if (!folder) return;
    const parent = folder.parentId ?? null;
    const now = nowIso();
    await this.db.transaction('rw', this.db.folders, this.db.documents, async () => {
      await this.db.documents
        .where('folderId')
        .equals(id)
        .modify((d) => {
          d.folderId = parent;
          d.updatedAt = now;
        });
      const children = await this.db.folders.where('parentId').equals(id).toArray();
      const siblings = (await foldersOf(this, folder.workspaceId)).filter((f) => f.id !== id && (f.parentId ?? null) === parent);
      // Behind the parent's own children, in their old order.
      let next = siblings.length ? Math.max(...siblings.map((f) => f.position ?? 0)) + 1 : 0;
      for (const child of children.sort(byPosition)) {
        await this.db.folders.update(child.id, { parentId: parent, position: next++, updatedAt: now, version: (child.version ?? 0) + 1 });
      }
      await this.db.folders.delete(id);
    });
  },

  // Deletes the folder, every folder below it and every document inside any of them.
  async deleteFolderTree(id) {
    const folder = await this.db.folders.get(id);
    if (!folder) return { folderIds: [], documentIds: [] };
    const folderIds = [id, ...descendantsOf(await foldersOf(this, folder.workspaceId), id).map((f) => f.id)];
    let documentIds: string[] = [];
    await this.db.transaction('rw', this.db.folders, this.db.documents, async () => {
      documentIds = (await this.db.documents.where('folderId').anyOf(folderIds).primaryKeys()) as string[];
      await this.db.documents.bulkDelete(documentIds);
      await this.db.folders.bulkDelete(folderIds);
    });
    return { folderIds, documentIds };
  },

  async getFolderTree(workspaceId) {
    return (await this.getFolders(workspaceId)).filter((f) => f.parentId === null || f.parentId === undefined);
  },

  async getSubfolders(parentId) {
    return (await this.db.folders.where('parentId').equals(parentId).toArray()).sort(byPosition);
  },

  // ---- documents -----------------------------------------------------------------

  async getDocuments(workspaceId) {
    const ws = workspaceOf(this, workspaceId);
    if (!ws) return [];
    return (await documentsOf(this, ws)).sort(byUpdatedDesc);
  },

  async getAllDocuments(workspaceId) {
    return this.getDocuments(workspaceId);
  },

  async getDocument(id) {
    this.requireInit('getDocument');
    return this.db.documents.get(id);
  },

  async createDocument({ id, workspaceId, folderId, title, type, content }) {
    this.requireInit('createDocument');
    const folder = folderId ?? null;
    // Documents pulled from the service keep the service's title as it is.
    const finalTitle = id ? title : uniqueSiblingName(title, await siblingTitles(this, workspaceId, folder));
    const now = nowIso();
    const record: DocumentRecord = {
      id: id ?? generateDocumentId(),
      workspaceId,
      folderId: folder,
      title: finalTitle,
      type,
      content: content ?? '',
      starred: false,
      tags: [],
      createdAt: now,
      updatedAt: now,
      syncMode: 'local-only',
      syncStatus: 'local',
      version: 1,
    };
    await this.db.documents.add(record);
    return record;
  },

  async updateDocument(id, changes) {
    this.requireInit('updateDocument');
    const existing = await this.db.documents.get(id);
    const now = nowIso();
    if (!existing) {
      await this.db.documents.put({
        id,
        workspaceId: changes.workspaceId ?? 'unknown',
        folderId: changes.folderId ?? null,
        title: changes.title ?? 'Untitled',
        type: 'markdown',
        content: changes.content ?? '',
        starred: false,
        tags: [],
        createdAt: now,
        updatedAt: now,
        syncMode: 'local-only',
        syncStatus: 'local',
        version: 1,
      });
      return;
    }
    const { id: _ignored, ...fields } = changes;
    const targetFolder = 'folderId' in fields ? (fields.folderId ?? null) : folderOf(existing);
    if ('folderId' in fields) fields.folderId = targetFolder;
    if (typeof fields.title === 'string') {
      const workspaceId = fields.workspaceId ?? existing.workspaceId;
      fields.title = uniqueSiblingName(fields.title, await siblingTitles(this, workspaceId, targetFolder, id));
    }
    const moved = 'folderId' in fields && targetFolder !== folderOf(existing);
    if (moved && existing.syncStatus === 'synced' && !('syncStatus' in fields)) fields.syncStatus = 'modified';
    await this.db.documents.update(id, { ...fields, updatedAt: now, version: (existing.version ?? 0) + 1 });
  },

  async markDirty(id) {
    try {
      const candidates = [...new Set([toLocalDocId(id), id, extractUuid(id)])];
      for (const candidate of candidates) {
        const record = await this.db.documents.get(candidate);
        if (!record) continue;
        if (!record.hasUnpushedChanges) await this.db.documents.update(candidate, { hasUnpushedChanges: true });
        return;
      }
    } catch (error) {
      console.warn('⚠️ [markDirty] Failed to mark document dirty:', id, error);
    }
  },

  async deleteDocument(id) {
    this.requireInit('deleteDocument');
    await this.db.documents.delete(id);
  },

  async markDocumentOpened(id) {
    await this.db.documents.update(id, { lastOpenedAt: nowIso() });
  },

  async toggleStar(id) {
    const record = await this.db.documents.get(id);
    if (!record) return;
    await this.db.documents.update(id, { starred: !record.starred, updatedAt: nowIso() });
  },

  async getStarredDocuments(workspaceId) {
    return (await this.getDocuments(workspaceId)).filter((d) => d.starred);
  },

  async getRecentDocuments(limit = 10, workspaceId) {
    const docs = (await this.getDocuments(workspaceId)).filter((d) => !!d.lastOpenedAt);
    docs.sort((a, b) => ((a.lastOpenedAt as string) < (b.lastOpenedAt as string) ? 1 : (a.lastOpenedAt as string) > (b.lastOpenedAt as string) ? -1 : 0));
    return docs.slice(0, limit);
  },

  async searchDocuments(query, workspaceId) {
    const needle = (query ?? '').trim().toLowerCase();
    if (!needle) return [];
    return (await this.getDocuments(workspaceId)).filter(
      (d) =>
        (d.title ?? '').toLowerCase().includes(needle) ||
        (d.content ?? '').toLowerCase().includes(needle) ||
        (Array.isArray(d.tags) && d.tags.some((t) => String(t).toLowerCase().includes(needle))),
    );
  },

  async getWorkspaceStats(workspaceId) {
    const ws = workspaceOf(this, workspaceId);
    const stats: WorkspaceStats = { totalDocuments: 0, totalFolders: 0, markdownDocs: 0, mindmaps: 0, presentations: 0, starredDocs: 0 };
    if (!ws) return stats;
    const docs = await documentsOf(this, ws);
    stats.totalDocuments = docs.length;
    stats.totalFolders = await this.db.folders.where('workspaceId').equals(ws).count();
    for (const d of docs) {
      if (d.type === 'mindmap') stats.mindmaps++;
      else if (d.type === 'presentation') stats.presentations++;
      else stats.markdownDocs++;
      if (d.starred) stats.starredDocs++;
    }
    return stats;
  },

  async getDocumentsInFolder(folderId, workspaceId) {
    if (folderId !== null) return this.db.documents.where('folderId').equals(folderId).toArray();
    const ws = workspaceOf(this, workspaceId);
    if (!ws) return [];
    return (await documentsOf(this, ws)).filter((d) => folderOf(d) === null);
  },

  async updateDocumentSyncStatus(id, status, at) {
    const record = await this.db.documents.get(id);
    if (!record) throw new Error(`Document not found: ${id}`);
    await this.db.documents.update(id, { syncStatus: status, lastSyncedAt: at ?? nowIso() });
  },

  async refreshFoldersFromCloud(workspaceId) {
    if (!this.initialized) return;
    const ws = workspaceOf(this, workspaceId);
    if (!ws) return;
    const workspace = await this.getWorkspace(ws);
    if (workspace?.syncMode !== 'cloud' || !folderCloudSync) return;
    await folderCloudSync(ws);
  },
};
