// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { bytesToBase64 } from './base64';
import { retryDelay, useYjsDocument, type YjsDocumentEnvironment } from './useYjsDocument';
import { YjsDocumentManager, type LiveConnection } from './yjsDocumentManager';

let counter = 0;
const freshUuid = () => `aaaaaaaa-bbbb-4ccc-8ddd-${String(Date.now() % 1e6).padStart(6, '0')}${String(counter++).padStart(6, '0')}`;
const managers: YjsDocumentManager[] = [];

function environment(overrides: Partial<YjsDocumentEnvironment> = {}): YjsDocumentEnvironment {
  const manager = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  managers.push(manager);
  return {
    manager,
    getSession: () => ({ signedIn: false, user: null }),
    isGlobalSyncOnline: () => true,
    lookupDocument: async () => undefined,
    fetchServiceDocument: async () => null,
    websocketUrl: 'ws://service.invalid',
    isOnline: () => true,
    getShareToken: () => null,
    ...overrides,
  };
}

afterEach(() => {
  cleanup();
  for (const manager of managers.splice(0)) manager.dispose();
  vi.restoreAllMocks();
});

describe('useYjsDocument', () => {
  it('goes from initializing to local-only for a guest and releases on unmount', async () => {
    const env = environment();
    const id = freshUuid();
    const { result, unmount } = renderHook(() => useYjsDocument('doc_' + id, env));
    expect(result.current.status).toBe('initializing');
    await waitFor(() => expect(result.current.status).toBe('local-only'));
    expect(result.current.ydoc).toBe(env.manager.getDocumentInstance(id)!.ydoc);
    expect(result.current.websocketProvider).toBeNull();
    expect(env.manager.getRefCount(id)).toBe(1);
    unmount();
    expect(env.manager.getRefCount(id)).toBe(0);
  });

  it('is synced with a live connection for a signed-in user with permission', async () => {
    const connection: LiveConnection = { destroy: vi.fn() };
    const env = environment({ getSession: () => ({ signedIn: true, user: { id: 'usr_1', fullName: 'Ada' } }) });
    const open = vi.fn(() => connection);
    env.manager.configure({ openConnection: open });
    const id = freshUuid();
    const { result } = renderHook(() => useYjsDocument(id, env));
    await waitFor(() => expect(result.current.status).toBe('synced'));
    expect(open).toHaveBeenCalledWith(expect.objectContaining({ documentId: id, user: { name: 'Ada', color: '#3b82f6' } }));
  });

  it('stays local-only for a sync-disabled document', async () => {
    const open = vi.fn(() => ({ destroy: () => {} }));
    const env = environment({
      getSession: () => ({ signedIn: true, user: { id: 'usr_1' } }),
      lookupDocument: async () => ({ syncStatus: 'local' }),
    });
    env.manager.configure({ openConnection: open });
    const id = freshUuid();
    const { result } = renderHook(() => useYjsDocument(id, env));
    await waitFor(() => expect(result.current.status).toBe('local-only'));
    await waitFor(() => expect(env.manager.getDocumentInstance(id)!.websocketProvider).toBeNull());
  });

  it('reports offline and comes back online', async () => {
    const env = environment();
    const id = freshUuid();
    const { result } = renderHook(() => useYjsDocument(id, env));
    await waitFor(() => expect(result.current.status).toBe('local-only'));
    act(() => void window.dispatchEvent(new Event('offline')));
    expect(result.current.status).toBe('offline');
    act(() => void window.dispatchEvent(new Event('online')));
    expect(result.current.status).toBe('local-only');
  });

  it('fills an empty document from the service copy once', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const source = new Y.Doc();
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText('from the service')]);
    source.getXmlFragment('content').insert(0, [paragraph]);
    const fetch = vi.fn(async () => ({ yjs_state_b64: bytesToBase64(Y.encodeStateAsUpdate(source)) }));
    const env = environment({ getSession: () => ({ signedIn: true, user: null }), fetchServiceDocument: fetch, isGlobalSyncOnline: () => false });
    const id = freshUuid();
    const { result } = renderHook(() => useYjsDocument(id, env));
    await waitFor(() => expect(result.current.ydoc?.getXmlFragment('content').toString()).toBe('<paragraph>from the service</paragraph>'));
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith(id);
  });

  it('reports an error when the document cannot be created and retries with back-off', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const env = environment();
    let failures = 1;
    const original = env.manager.getDocument.bind(env.manager);
    vi.spyOn(env.manager, 'getDocument').mockImplementation((id, options) => {
      if (failures-- > 0) throw new Error('Failed to create Yjs document: broken');
      return original(id, options);
    });
    const id = freshUuid();
    const { result } = renderHook(() => useYjsDocument(id, env));
    expect(result.current.status).toBe('error');
    expect(result.current.error?.message).toBe('Failed to create Yjs document: broken');
    // The first retry comes one to two seconds later, on the real clock.
    await waitFor(() => expect(result.current.status).toBe('local-only'), { timeout: 15_000 });
  });

  it.each([
    [0, 0, 1000],
    [2, 0.5, 4500],
    [10, 0, 30000],
  ])('retry %i with random %f waits %i ms', (attempt, random, ms) => {
    expect(retryDelay(attempt, () => random)).toBe(ms);
  });
});
