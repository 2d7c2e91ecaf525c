// Document and folder operations on the local library, used by the shell's
// library adapter until the workspace service carries its own document
// operations. The rules follow the service's: unique titles among the documents
// of the same workspace and folder, fresh records "local-only" at version 1.
import type { UnifiedDatabase } from '../../data/database';
import { generateDocumentId } from '../../data/ids';
import { uniqueSiblingName } from '../../data/names';
import { nowIso, type DocumentRecord, type DocumentType } from '../../data/records';

export interface NewDocumentInput {
  workspaceId: string;
  folderId?: string | null;
  title: string;
  type: DocumentType;
  content?: string;
}

export async function createLocalDocument(db: UnifiedDatabase, input: NewDocumentInput): Promise<DocumentRecord> {
  const folderId = input.folderId ?? null;
  const siblings = await db.documents.where('workspaceId').equals(input.workspaceId).toArray();
  const title = uniqueSiblingName(
    input.title,
    siblings.filter((d) => (d.folderId ?? null) === folderId).map((d) => d.title),
  );
  const now = nowIso();
  const record: DocumentRecord = {
    id: generateDocumentId(),
    workspaceId: input.workspaceId,
    folderId,
    title: title || 'Untitled',
    type: input.type,
    content: input.content ?? '',
    starred: false,
    tags: [],
    createdAt: now,
    updatedAt: now,
    syncMode: 'local-only',
    syncStatus: 'local',
    version: 1,
  };
  await db.documents.add(record);
  return record;
}

export async function moveLocalDocument(db: UnifiedDatabase, id: string, folderId: string | null): Promise<void> {
  const record = await db.documents.get(id);
  if (!record || (record.folderId ?? null) === folderId) return;
  const siblings = await db.documents.where('workspaceId').equals(record.workspaceId).toArray();
  const title = uniqueSiblingName(
    record.title,
    siblings.filter((d) => d.id !== id && (d.folderId ?? null) === folderId).map((d) => d.title),
  );
  await db.documents.update(id, {
    folderId,
    title,
    updatedAt: nowIso(),
    version: record.version + 1,
    ...(record.syncStatus === 'synced' ? { syncStatus: 'modified' as const } : {}),
  });
}

export async function markLocalDocumentOpened(db: UnifiedDatabase, id: string): Promise<void> {
  await db.documents.update(id, { lastOpenedAt: nowIso() });
}
