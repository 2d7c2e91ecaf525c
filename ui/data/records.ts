// Plain data records of the local library and the in-memory views handed to the UI.
// Records are stored as structured objects, so unset optional fields are absent.

import { getCanonicalDocKey } from './ids';

export type WorkspaceSyncMode = 'local' | 'cloud';
export type LinkSyncStatus = 'local' | 'synced';
export type DocumentType = 'markdown' | 'mindmap' | 'presentation';
export type DocumentSyncMode = 'local-only' | 'cloud-enabled' | 'cloud';
export type DocumentSyncStatus = 'local' | 'synced' | 'modified' | 'pending' | 'syncing' | 'error' | 'conflict';
export type MappedEntityType = 'workspace' | 'folder' | 'document';

export interface WorkspaceRecord {
  id: string;
  name: string;
  icon: string;
  description?: string;
  createdAt: string;
  updatedAt: string;
  syncMode: WorkspaceSyncMode;
  syncStatus: LinkSyncStatus;
  version: number;
  ownedByUserId?: string;
  cloudId?: string;
  lastSyncedAt?: string;
}

export interface FolderRecord {
  id: string;
  workspaceId: string;
  name: string;
  icon: string;
  // null, never absent, for top-level folders: index queries compare with null.
  parentId: string | null;
  position: number;
  isExpanded: boolean;
  createdAt: string;
  updatedAt: string;
  syncStatus: LinkSyncStatus;
  version: number;
  lastSyncedAt?: string;
  cloudId?: string;
}

export interface DocumentRecord {
  id: string;
  workspaceId: string;
  folderId: string | null;
  title: string;
  type: DocumentType;
  content: string;
  starred: boolean;
  tags: string[];
  createdAt: string;
  updatedAt: string;
  lastOpenedAt?: string;
  syncMode: DocumentSyncMode;
  syncStatus: DocumentSyncStatus;
  version: number;
  cloudId?: string;
  lastSyncedAt?: string;
  yjsVersion?: number;
  yjsStateB64?: string;
  hasUnpushedChanges?: boolean;
  userSyncDisabled?: boolean;
  metadata?: Record<string, unknown>;
}

export interface GuestUserRecord {
  id: string;
  badge: string;
  sessionCount: number;
  createdAt: string;
  lastSeenAt: string;
}

export interface SettingEntry {
  key: string;
  value: unknown;
}

export interface IdMapping {
  localId: string;
  cloudId: string;
  entityType: MappedEntityType;
  createdAt: string;
}

export interface TabRecord {
  id: string;
  documentId: string;
  title: string;
  icon: string;
  hasUnsavedChanges: boolean;
  isPinned: boolean;
  lastAccessedAt: number;
}

export const nowIso = (): string => new Date().toISOString();

// isWorkspaceVisible: an unowned workspace belongs to the guest of this device and is
// visible to everyone; an owned one only to its own signed-in account.
export function isWorkspaceVisible(workspace: Pick<WorkspaceRecord, 'ownedByUserId'>, accountId: string | null | undefined): boolean {
  if (!workspace.ownedByUserId) return true;
  return !!accountId && workspace.ownedByUserId === accountId;
}

export function isDocumentSyncDisabled(doc: Pick<DocumentRecord, 'syncStatus'>): boolean {
  return doc.syncStatus === 'local';
}

// ---- views ----------------------------------------------------------------

export interface DocumentSyncView {
  status: DocumentSyncStatus;
  cloudId?: string;
  lastSyncedAt?: Date;
  localVersion: number;
  yjsVersion?: number;
  yjsStateB64?: string;
}

export interface DocumentView {
  id: string;
  type: DocumentType;
  title: string;
  content: string;
  folderId: string | null;
  workspaceId: string;
  starred: boolean;
  tags: string[];
  createdAt: Date;
  updatedAt: Date;
  lastOpenedAt?: Date;
  metadata: Record<string, unknown>;
  sync: DocumentSyncView;
}

function parseDate(value: unknown): Date | undefined {
  if (typeof value !== 'string' && typeof value !== 'number' && !(value instanceof Date)) return undefined;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

export function toDocumentView(record: Partial<DocumentRecord>): DocumentView {
  const view: DocumentView = {
    id: record.id ?? '',
    type: record.type ?? 'markdown',
    title: record.title || 'Untitled',
    content: record.content ?? '',
    folderId: record.folderId ?? null,
    workspaceId: record.workspaceId ?? '',
    starred: record.starred ?? false,
    tags: Array.isArray(record.tags) ? record.tags : [],
    createdAt: parseDate(record.createdAt) ?? new Date(),
    updatedAt: parseDate(record.updatedAt) ?? new Date(),
    metadata: record.metadata ?? {},
    sync: {
      status: record.syncStatus ?? 'local',
      cloudId: record.cloudId,
      yjsVersion: record.yjsVersion,
      yjsStateB64: record.yjsStateB64,
      localVersion: record.version ?? 1,
    },
  };
  const opened = parseDate(record.lastOpenedAt);
  if (opened) view.lastOpenedAt = opened;
  const synced = parseDate(record.lastSyncedAt);
  if (synced) view.sync.lastSyncedAt = synced;
  return view;
}

// Fields of a service document that a listing view needs (see the cloud API types).
export interface ListedServiceDocument {
  id: string;
  title?: string | null;
  content?: string | null;
  folder_id?: string | null;
  is_starred?: boolean;
  tags?: string[] | null;
  created_at?: string;
  updated_at?: string;
  version?: number;
  yjs_version?: number;
  yjs_state_b64?: string;
}

// serviceDocumentToView shows a document the service lists but this device does not
// store, inside the current local workspace.
export function serviceDocumentToView(doc: ListedServiceDocument, currentWorkspaceId: string): DocumentView {
  return {
    id: doc.id,
    type: 'markdown',
    title: doc.title || 'Untitled',
    content: doc.content ?? '',
    folderId: doc.folder_id ?? null,
    workspaceId: currentWorkspaceId,
    starred: !!doc.is_starred,
    tags: Array.isArray(doc.tags) ? doc.tags : [],
    createdAt: parseDate(doc.created_at) ?? new Date(),
    updatedAt: parseDate(doc.updated_at) ?? new Date(),
    metadata: { syncMode: 'cloud-only' },
    sync: {
      status: 'synced',
      lastSyncedAt: new Date(),
      localVersion: doc.version ?? 1,
      yjsVersion: doc.yjs_version,
      yjsStateB64: doc.yjs_state_b64,
    },
  };
}

export interface WorkspaceView {
  id: string;
  name: string;
  icon: string;
  description?: string;
  createdAt: string;
  updatedAt: string;
  syncStatus: LinkSyncStatus;
  cloudId?: string;
  lastSyncedAt?: string;
  version: number;
  sync: {
    status: LinkSyncStatus;
    lastSyncedAt?: Date;
    cloudVersion: number;
    localVersion: number;
  };
}

export function toWorkspaceView(record: WorkspaceRecord): WorkspaceView {
  const view: WorkspaceView = {
    id: record.id,
    name: record.name,
    icon: record.icon || '📁',
    description: record.description,
    createdAt: record.createdAt,
    updatedAt: record.updatedAt,
    syncStatus: record.syncStatus,
    cloudId: record.cloudId,
    lastSyncedAt: record.lastSyncedAt,
    version: record.version,
    sync: {
      status: record.syncStatus ?? 'synced',
      cloudVersion: record.version,
      localVersion: record.version,
    },
  };
  const synced = parseDate(record.lastSyncedAt);
  if (synced) view.sync.lastSyncedAt = synced;
  return view;
}

export interface FolderView {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  name: string;
  icon: string;
  position: number;
  created_at: string;
  updated_at: string;
}

export interface FolderTreeNode extends FolderView {
  children: FolderTreeNode[];
  document_count: number;
}

export function toFolderView(record: FolderRecord): FolderView {
  return {
    id: record.id,
    workspace_id: record.workspaceId,
    parent_id: record.parentId ?? null,
    name: record.name,
    icon: record.icon,
    position: record.position,
    created_at: record.createdAt,
    updated_at: record.updatedAt,
  };
}

// buildFolderTree nests folders under their parents (ascending position); folders
// whose parent is not in the list are shown at the top level.
export function buildFolderTree(folders: FolderView[]): FolderTreeNode[] {
  const nodes = new Map<string, FolderTreeNode>();
  for (const folder of [...folders].sort((a, b) => a.position - b.position)) {
    nodes.set(folder.id, { ...folder, children: [], document_count: 0 });
  }
  const roots: FolderTreeNode[] = [];
  for (const node of nodes.values()) {
    const parent = node.parent_id ? nodes.get(node.parent_id) : undefined;
    if (parent && parent !== node) parent.children.push(node);
    else roots.push(node);
  }
  return roots;
}

// dedupeByCanonicalKey keeps one entry per document; of several with the same key
// the one listed later wins, in the position of the first.
export function dedupeByCanonicalKey<T extends { id?: string; cloudId?: string; sync?: { cloudId?: string } }>(docs: T[]): T[] {
  const byKey = new Map<string, T>();
  for (const doc of docs) byKey.set(getCanonicalDocKey(doc), doc);
  return [...byKey.values()];
}
