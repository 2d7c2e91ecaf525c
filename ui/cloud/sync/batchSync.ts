// At sign-in, the documents that changed while nobody was signed in (or the network
// was gone) go to the service in a few batch requests instead of one push each.

import * as Y from 'yjs';
import { db as defaultDb, type UnifiedDatabase } from '../../data/database';
import { extractUuid } from '../../data/ids';
import { clampServiceTitle } from '../../data/names';
import { nowIso, type DocumentRecord } from '../../data/records';
import { workspaceService as defaultWorkspaceService, type WorkspaceApi, type WorkspaceService } from '../../data/workspace-service';
import { binaryToBase64, yjsToMarkdown } from '../../markdown/yjs';
import { apiClient } from '../api-client';
import { apiPaths, type BatchAnswer, type BatchOperation, type BatchResult } from '../api-types';
import { accountSource as defaultAccountSource, type AccountSource } from '../session-store';
import { managerDocumentStore, type SyncDocumentStore } from './documentStore';
import { syncRequestLimiter, type RequestLimiter } from './limiter';
import { selectiveSyncService, type SelectiveSyncService } from './selectiveSyncService';

// The service refuses more than 500 operations or 32 MB in one request; these leave room.
export const BATCH_MAX_OPERATIONS = 100;
export const BATCH_MAX_BYTES = 8 * 1024 * 1024;

export interface BatchProgress {
  total: number;
  completed: number;
  successful: number;
  failed: number;
  currentOperation: string;
}

export interface WorkspaceBatchResult {
  total: number;
  successful: number;
  failed: number;
  conflicts: number;
}

export interface BatchSyncDeps {
  db?: UnifiedDatabase;
  service?: WorkspaceService;
  api?: WorkspaceApi;
  account?: AccountSource;
  documents?: SyncDocumentStore;
  sync?: Pick<SelectiveSyncService, 'pushDocument' | 'ensureFolderExists' | 'ensureWorkspaceExists'>;
  limiter?: RequestLimiter;
}

interface Prepared {
  op: BatchOperation;
  record: DocumentRecord;
  bytes: number;
  stateVector: Uint8Array;
}

const sameBytes = (a: Uint8Array | null, b: Uint8Array) => !!a && a.length === b.length && a.every((x, i) => x === b[i]);

// A document goes into the batch when it was never sent ("pending"), changed since
// ("modified"), or holds edits not yet sent while linked; documents being pushed
// right now, or switched off by the user, stay out.
export function needsBatch(doc: DocumentRecord): 'create' | 'update' | null {
  if (doc.syncStatus === 'local' || doc.syncStatus === 'syncing' || doc.userSyncDisabled) return null;
  if (doc.syncStatus === 'pending' && !doc.cloudId) return 'create';
  if (!doc.cloudId) return null;
  if (doc.syncStatus === 'modified' || doc.syncStatus === 'pending' || doc.hasUnpushedChanges) return 'update';
  return null;
}

// Splits operations into requests within both limits (a single oversized one travels alone).
export function chunkOperations<T extends { bytes: number }>(items: T[], maxOps = BATCH_MAX_OPERATIONS, maxBytes = BATCH_MAX_BYTES): T[][] {
  const chunks: T[][] = [];
  let current: T[] = [];
  let size = 0;
  for (const item of items) {
    if (current.length && (current.length >= maxOps || size + item.bytes > maxBytes)) {
      chunks.push(current);
      current = [];
      size = 0;
    }
    current.push(item);
    size += item.bytes;
  }
  if (current.length) chunks.push(current);
  return chunks;
}

export class BatchSyncService {
  private readonly db: UnifiedDatabase;
  private readonly service: WorkspaceService;
  private readonly api: WorkspaceApi;
  private readonly account: AccountSource;
  private readonly documents: SyncDocumentStore;
  private readonly sync: Pick<SelectiveSyncService, 'pushDocument' | 'ensureFolderExists' | 'ensureWorkspaceExists'>;
  private readonly limiter: RequestLimiter;
  private progress: ((progress: BatchProgress) => void) | null = null;
  // Time spent loading and serialising documents in the last run (benchmarks print it).
  lastPreparationMs = 0;

  constructor(deps: BatchSyncDeps = {}) {
    this.db = deps.db ?? defaultDb;
    this.service = deps.service ?? defaultWorkspaceService;
    this.api = deps.api ?? apiClient;
    this.account = deps.account ?? defaultAccountSource;
    this.documents = deps.documents ?? managerDocumentStore();
    this.sync = deps.sync ?? selectiveSyncService;
    this.limiter = deps.limiter ?? syncRequestLimiter;
  }

  setProgressCallback(callback: ((progress: BatchProgress) => void) | null): void {
    this.progress = callback;
  }

  async syncAllWorkspaces(): Promise<Record<string, WorkspaceBatchResult>> {
    const results: Record<string, WorkspaceBatchResult> = {};
    for (const workspace of await this.service.getAllWorkspaces()) {
      if (workspace.syncMode !== 'cloud') continue;
      try {
        results[workspace.id] = await this.syncWorkspace(workspace.id);
      } catch (error) {
        console.error('❌ [BatchSync] Workspace failed:', workspace.id, error);
      }
    }
    return results;
  }

  async syncWorkspace(workspaceId: string, atomic = false): Promise<WorkspaceBatchResult> {
    const account = this.account.getAccountId();
    const totals: WorkspaceBatchResult = { total: 0, successful: 0, failed: 0, conflicts: 0 };
    if (!account) return totals;
    const workspace = await this.db.workspaces.get(workspaceId);
    if (!workspace) return totals;
    const candidates = (await this.db.documents.where('workspaceId').equals(workspaceId).toArray()).filter((d) => needsBatch(d));
    if (candidates.length === 0) return totals;
    const serviceWorkspaceId = await this.sync.ensureWorkspaceExists(workspaceId, workspace);

    const started = performance.now();
    const prepared: Prepared[] = [];
    const folderIds = new Map<string, string | null>();
    for (const record of candidates) {
      let folderId: string | null = null;
      if (record.folderId) {
        if (!folderIds.has(record.folderId)) {
          const cloudFolder = await this.sync.ensureFolderExists(record.folderId, serviceWorkspaceId).catch(() => undefined);
          if (!cloudFolder) console.warn(`[BatchSync] Could not ensure cloud folder ${record.folderId}; syncing doc to root:`, record.id);
          folderIds.set(record.folderId, cloudFolder ?? null);
        }
        folderId = folderIds.get(record.folderId) ?? null;
      }
      prepared.push(await this.prepare(record, folderId));
    }
    this.lastPreparationMs = performance.now() - started;

    totals.total = prepared.length;
    let completed = 0;
    for (const chunk of chunkOperations(prepared)) {
      let answer: BatchAnswer;
      try {
        answer = await this.limiter.run(() =>
          this.api.post<BatchAnswer>(apiPaths.documentsBatch(), { workspace_id: serviceWorkspaceId, operations: chunk.map((p) => p.op), atomic }),
        );
      } catch (error) {
        console.error('❌ [BatchSync] Batch request failed:', error);
        totals.failed += chunk.length;
        completed += chunk.length;
        this.report(totals, completed, 'batch failed');
        continue;
      }
      // Someone else signed in meanwhile: these answers are not about their library.
      if (this.account.getAccountId() !== account) return totals;
      const byClient = new Map(chunk.map((p) => [p.op.client_id, p]));
      const answered: [Prepared, BatchResult][] = [];
      for (const result of answer.results ?? []) {
        const item = byClient.get(result.client_id);
        if (!item) continue;
        byClient.delete(result.client_id);
        answered.push([item, result]);
      }
      // Successes are written in one transaction; conflicts need the network and go after.
      const successes = answered.filter(([, r]) => r.status === 'success');
      await this.db.transaction('rw', this.db.documents, async () => {
        for (const [item, result] of successes) await this.apply(item, result, totals, account);
      });
      completed += successes.length;
      this.report(totals, completed, successes.at(-1)?.[0].record.title ?? '');
      for (const [item, result] of answered) {
        if (result.status === 'success') continue;
        await this.apply(item, result, totals, account);
        completed++;
        this.report(totals, completed, item.record.title);
      }
      // Operations the service did not answer (an atomic batch that stopped) stay as they are.
      totals.failed += byClient.size;
      completed += byClient.size;
    }
    return totals;
  }

  private report(totals: WorkspaceBatchResult, completed: number, currentOperation: string): void {
    this.progress?.({ total: totals.total, completed, successful: totals.successful, failed: totals.failed, currentOperation });
  }

  private async prepare(record: DocumentRecord, folderId: string | null): Promise<Prepared> {
    return this.documents.withDocument(extractUuid(record.id), async ({ doc }) => {
      const content = doc.getXmlFragment('content').length === 0 ? '' : yjsToMarkdown(doc);
      const state = binaryToBase64(Y.encodeStateAsUpdate(doc));
      const stateVector = Y.encodeStateVector(doc);
      const common = { title: clampServiceTitle(record.title), content, folder_id: folderId, tags: record.tags ?? [], is_starred: !!record.starred, yjs_state_b64: state };
      const op: BatchOperation =
        needsBatch(record) === 'create'
          ? { operation: 'create', client_id: 'create_' + record.id, document_id: record.id, data: { id: extractUuid(record.id), content_type: 'markdown', ...common } }
          : { operation: 'update', client_id: 'update_' + record.id, document_id: extractUuid(record.cloudId as string), data: common, expected_version: record.yjsVersion ?? 0 };
      return { op, record, stateVector, bytes: content.length + state.length + record.title.length + 200 };
    });
  }

  private async apply(item: Prepared, result: BatchResult, totals: WorkspaceBatchResult, account: string): Promise<void> {
    const id = item.record.id;
    if (result.status === 'success') {
      totals.successful++;
      // Edits made after the state was read still have to go out.
      const current = this.documents.stateVector(extractUuid(id));
      const unchanged = current === null || sameBytes(current, item.stateVector);
      const yjsVersion = (result as BatchResult & { yjs_version?: number }).yjs_version;
      await this.db.documents.update(id, {
        syncStatus: unchanged ? 'synced' : 'modified',
        cloudId: extractUuid(String(result.document_id ?? item.record.cloudId ?? id)),
        ...(typeof yjsVersion === 'number' ? { yjsVersion } : {}),
        lastSyncedAt: nowIso(),
        ...(unchanged ? { hasUnpushedChanges: false } : {}),
      });
      return;
    }
    if (result.status === 'conflict') {
      // Merge through a single push (one pull, one more push); only its failure is a conflict.
      if (this.account.getAccountId() !== account) return;
      const retried = await this.sync.pushDocument(id, undefined, 0, { source: 'batch' });
      if (retried.success) {
        totals.successful++;
        return;
      }
      totals.conflicts++;
      totals.failed++;
      await this.db.documents.update(id, { syncStatus: 'conflict', hasUnpushedChanges: true });
      return;
    }
    totals.failed++;
    console.warn('⚠️ [BatchSync] Operation failed:', result.client_id, result.error);
  }
}

export const batchSyncService = new BatchSyncService();
