import { describe, expect, it } from 'vitest';
import {
  buildFolderTree,
  dedupeByCanonicalKey,
  isDocumentSyncDisabled,
  isWorkspaceVisible,
  serviceDocumentToView,
  toDocumentView,
  toFolderView,
  toWorkspaceView,
  type DocumentRecord,
  type FolderRecord,
  type WorkspaceRecord,
} from './records';

const U = '3f2b8c1e-9d4a-4b7e-8c21-5a6f7e8d9c0b';

describe('isWorkspaceVisible', () => {
  it.each([
    [{}, null, true],
    [{}, 'A', true],
    [{ ownedByUserId: 'A' }, 'A', true],
    [{ ownedByUserId: 'A' }, 'B', false],
    [{ ownedByUserId: 'A' }, null, false],
    [{ ownedByUserId: 'A' }, '', false],
  ])('%j seen by %j -> %j', (ws, account, expected) => expect(isWorkspaceVisible(ws, account)).toBe(expected));
});

describe('toDocumentView', () => {
  it('fills defaults for a sparse record', () => {
    const before = Date.now();
    const view = toDocumentView({});
    expect(view).toMatchObject({ id: '', type: 'markdown', title: 'Untitled', content: '', folderId: null, workspaceId: '', starred: false, tags: [], metadata: {} });
    expect(view.sync).toEqual({ status: 'local', cloudId: undefined, yjsVersion: undefined, yjsStateB64: undefined, localVersion: 1 });
    expect(view.createdAt.getTime()).toBeGreaterThanOrEqual(before);
    expect('lastOpenedAt' in view).toBe(false);
  });

  it('shows an unparseable update time as now and drops an unparseable opened time', () => {
    const before = Date.now();
    const view = toDocumentView({ id: 'doc_1', createdAt: '2024-01-02T03:04:05.000Z', updatedAt: 'garbage', lastOpenedAt: 'also garbage', lastSyncedAt: 'nope' });
    expect(view.createdAt.toISOString()).toBe('2024-01-02T03:04:05.000Z');
    expect(view.updatedAt.getTime()).toBeGreaterThanOrEqual(before);
    expect(view.lastOpenedAt).toBeUndefined();
    expect(view.sync.lastSyncedAt).toBeUndefined();
  });

  it('copies sync fields and keeps non-array tags out', () => {
    const record = {
      id: 'doc_1',
      tags: 'x' as unknown as string[],
      syncStatus: 'modified',
      cloudId: U,
      version: 7,
      yjsVersion: 3,
      yjsStateB64: 'AAE=',
      lastSyncedAt: '2024-05-01T00:00:00.000Z',
    } as Partial<DocumentRecord>;
    const view = toDocumentView(record);
    expect(view.tags).toEqual([]);
    expect(view.sync).toEqual({ status: 'modified', cloudId: U, yjsVersion: 3, yjsStateB64: 'AAE=', localVersion: 7, lastSyncedAt: new Date('2024-05-01T00:00:00.000Z') });
  });
});

describe('serviceDocumentToView', () => {
  it('shows a listed service document in the current workspace', () => {
    const view = serviceDocumentToView(
      { id: U, title: '', folder_id: 'f', is_starred: true, created_at: '2024-01-01T00:00:00.000Z', updated_at: '2024-01-02T00:00:00.000Z', version: 4, yjs_version: 9, yjs_state_b64: 'AA==' },
      'ws_local',
    );
    expect(view).toMatchObject({ id: U, type: 'markdown', title: 'Untitled', content: '', folderId: 'f', workspaceId: 'ws_local', starred: true, tags: [], metadata: { syncMode: 'cloud-only' } });
    expect(view.sync).toMatchObject({ status: 'synced', localVersion: 4, yjsVersion: 9, yjsStateB64: 'AA==' });
    expect(view.sync.lastSyncedAt).toBeInstanceOf(Date);
  });
});

describe('workspace and folder views', () => {
  const ws: WorkspaceRecord = { id: 'ws_1', name: 'W', icon: '', createdAt: 'c', updatedAt: 'u', syncMode: 'local', syncStatus: 'local', version: 3 };
  it('toWorkspaceView', () => {
    const view = toWorkspaceView(ws);
    expect(view.icon).toBe('📁');
    expect(view.sync).toEqual({ status: 'local', cloudVersion: 3, localVersion: 3 });
    expect(toWorkspaceView({ ...ws, lastSyncedAt: '2024-01-01T00:00:00.000Z' }).sync.lastSyncedAt).toEqual(new Date('2024-01-01T00:00:00.000Z'));
  });

  it('toFolderView and buildFolderTree', () => {
    const folder = (id: string, parentId: string | null, position: number): FolderRecord => ({
      id, workspaceId: 'ws_1', name: id, icon: '📁', parentId, position, isExpanded: true, createdAt: 'c', updatedAt: 'u', syncStatus: 'local', version: 1,
    });
    const views = [folder('b', null, 1), folder('a', null, 0), folder('a1', 'a', 0), folder('orphan', 'gone', 2)].map(toFolderView);
    expect(views[2]).toEqual({ id: 'a1', workspace_id: 'ws_1', parent_id: 'a', name: 'a1', icon: '📁', position: 0, created_at: 'c', updated_at: 'u' });
    const tree = buildFolderTree(views);
    expect(tree.map((n) => n.id)).toEqual(['a', 'b', 'orphan']);
    expect(tree[0].children.map((n) => n.id)).toEqual(['a1']);
    expect(tree[0].document_count).toBe(0);
  });
});

describe('dedupeByCanonicalKey', () => {
  it('lists one document once, the later entry winning', () => {
    const list = [
      { id: `doc_${U}`, title: 'prefixed' },
      { id: 'doc_other', title: 'other' },
      { id: U, title: 'bare' },
    ];
    expect(dedupeByCanonicalKey(list).map((d) => d.title)).toEqual(['bare', 'other']);
  });
});

describe('isDocumentSyncDisabled', () => {
  it.each([
    ['local', true],
    ['synced', false],
    ['modified', false],
  ] as const)('%s -> %j', (status, expected) => expect(isDocumentSyncDisabled({ syncStatus: status })).toBe(expected));
});
