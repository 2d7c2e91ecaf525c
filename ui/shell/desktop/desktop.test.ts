import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BridgeAccess } from './bridgeAccess';
import { DesktopWorkspaceStorage, generateId, sanitizeFileName } from './DesktopWorkspaceStorage';
import { FileWatcherService, type DocumentTextAccess, type FileChangedPayload } from './fileWatcherService';

class MemoryStorage implements Storage {
  private map = new Map<string, string>();
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
  setItem(k: string, v: string) {
    this.map.set(k, v);
  }
}

// A fake host: records commands, answers from a table, and delivers events.
function fakeHost(desktop: boolean, answers: Record<string, (args?: Record<string, unknown>) => unknown> = {}) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const bridge: BridgeAccess = {
    hasBridge: () => true,
    isDesktopMode: () => desktop,
    invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (!answer) throw new Error(`unexpected command ${command}`);
      return answer(args) as T;
    },
    listen: async <T,>(event: string, handler: (payload: T) => void) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler as (p: unknown) => void);
      listeners.set(event, set);
      return () => set.delete(handler as (p: unknown) => void);
    },
  };
  const emit = (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h(payload));
  return { bridge, calls, emit, listeners };
}

describe('sanitizeFileName', () => {
  it.each([
    ['My Notes', 'my-notes.md'],
    ['  Plan: Q3 / 2026!  ', '-plan-q3-2026-.md'],
    ['déjà vu', 'dj-vu.md'],
    ['???', 'untitled.md'],
    ['', 'untitled.md'],
    ['snake_case-and-dash', 'snake_case-and-dash.md'],
    ['a'.repeat(60), `${'a'.repeat(50)}.md`],
  ])('%j → %s', (title, name) => {
    expect(sanitizeFileName(title)).toBe(name);
  });

  it('makes ids of epoch milliseconds and seven base-36 characters', () => {
    expect(generateId(1700000000000, () => 0.5)).toBe('1700000000000_iiiiiii');
    expect(generateId()).toMatch(/^\d+_[0-9a-z]{7}$/);
  });
});

describe('DesktopWorkspaceStorage outside desktop mode (the program as built)', () => {
  it('keeps documents in local storage and never calls the host', async () => {
    const host = fakeHost(false);
    const storage = new MemoryStorage();
    const store = new DesktopWorkspaceStorage(host.bridge, storage);
    await store.ready;
    const id = await store.createNewDocument('Travel plans');
    expect(JSON.parse(storage.getItem(`doc_${id}`)!)).toMatchObject({ id, title: 'Travel plans', content: '# Travel plans\n\nStart writing...' });
    expect(await store.loadDocument(id)).toEqual({ title: 'Travel plans', content: '# Travel plans\n\nStart writing...' });
    await store.deleteDocument(id);
    expect(await store.loadDocument(id)).toBeNull();
    expect(host.calls).toEqual([]);
  });

  it('refuses desktop-only operations with their messages', async () => {
    const store = new DesktopWorkspaceStorage(fakeHost(false).bridge, new MemoryStorage());
    await expect(store.selectWorkspaceFolder()).rejects.toThrow('Workspace folder selection only available in desktop mode');
    await expect(store.listWorkspaceFiles()).rejects.toThrow('Workspace file listing only available in desktop mode');
    await expect(store.loadFileByPath('/x.md')).rejects.toThrow('File loading by path only available in desktop mode');
  });

  it('reports an unparsable stored document as missing', async () => {
    const storage = new MemoryStorage();
    storage.setItem('doc_broken', '{');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = new DesktopWorkspaceStorage(fakeHost(false).bridge, storage);
    expect(await store.loadDocument('broken')).toBeNull();
    expect(error).toHaveBeenCalledWith('Failed to parse document:', expect.anything());
    error.mockRestore();
  });
});

describe('DesktopWorkspaceStorage in desktop mode', () => {
  it('loads the remembered workspace, then saves and reads files through the host', async () => {
    const files = new Map<string, string>();
    const host = fakeHost(true, {
      load_workspace_config: () => ({ workspace_path: '/home/u/Notes', recent_files: [] }),
      save_document_to_file: (a) => void files.set(a!.filePath as string, a!.content as string),
      load_document_from_file: (a) => files.get(a!.filePath as string),
      create_new_file: (a) => `${a!.workspacePath}/${a!.fileName}`,
      delete_file: (a) => void files.delete(a!.filePath as string),
    });
    const storage = new MemoryStorage();
    const store = new DesktopWorkspaceStorage(host.bridge, storage);
    await store.ready;
    expect(store.workspacePath).toBe('/home/u/Notes');

    await store.saveDocument('d1', '# Hi', 'Hello World');
    expect(host.calls.at(-1)).toEqual(['save_document_to_file', { filePath: '/home/u/Notes/hello-world.md', content: '# Hi' }]);
    expect(JSON.parse(storage.getItem('doc_meta_d1')!)).toMatchObject({ title: 'Hello World', filePath: '/home/u/Notes/hello-world.md' });
    expect(await store.loadDocument('d1')).toEqual({ title: 'Hello World', content: '# Hi' });
    expect(await store.loadDocument('unknown')).toBeNull();

    const id = await store.createNewDocument('Fresh');
    expect(host.calls.at(-1)).toEqual(['create_new_file', { workspacePath: '/home/u/Notes', fileName: 'fresh.md' }]);
    expect(JSON.parse(storage.getItem(`doc_meta_${id}`)!).filePath).toBe('/home/u/Notes/fresh.md');

    await store.deleteDocument('d1');
    expect(host.calls.at(-1)).toEqual(['delete_file', { filePath: '/home/u/Notes/hello-world.md' }]);
    expect(storage.getItem('doc_meta_d1')).toBeNull();
  });

  it('remembers a picked folder and writes the first-generation configuration', async () => {
    const host = fakeHost(true, {
      load_workspace_config: () => null,
      select_workspace_folder: () => '/data/ws',
      save_workspace_config: () => null,
      list_workspace_files: () => [{ name: 'a.md' }],
    });
    const store = new DesktopWorkspaceStorage(host.bridge, new MemoryStorage());
    await store.ready;
    await expect(store.listWorkspaceFiles()).rejects.toThrow('No workspace folder selected');
    expect(await store.selectWorkspaceFolder()).toBe('/data/ws');
    expect(host.calls).toContainEqual(['save_workspace_config', { config: { workspace_path: '/data/ws', recent_files: [] } }]);
    expect(await store.listWorkspaceFiles()).toEqual([{ name: 'a.md' }]);
  });

  it('passes a failed save on after logging it', async () => {
    const host = fakeHost(true, {
      load_workspace_config: () => ({ workspace_path: '/w', recent_files: [] }),
      save_document_to_file: () => {
        throw new Error('disk full');
      },
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = new DesktopWorkspaceStorage(host.bridge, new MemoryStorage());
    await store.ready;
    await expect(store.saveDocument('x', 'c', 't')).rejects.toThrow('disk full');
    expect(error).toHaveBeenCalledWith('Failed to save document to file:', expect.any(Error));
    error.mockRestore();
  });
});

describe('fileWatcherService', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const event = (path: string, type: string): FileChangedPayload => ({ path, event_type: type, timestamp: '2026-01-01T00:00:00+00:00' });

  it('debounces modifications of an open document per document, 300 ms after the last one', async () => {
    const host = fakeHost(true, { watch_directory: () => null, stop_watching: () => true });
    const notices: string[] = [];
    const watcher = new FileWatcherService(host.bridge, (n) => notices.push(`${n.title}: ${n.description}`));
    const external = vi.fn();
    const all = vi.fn();
    watcher.onExternalChange(external);
    watcher.onFileChange(all);
    await watcher.startWatching('/ws');
    expect(host.calls[0]).toEqual(['watch_directory', { directoryPath: '/ws' }]);
    watcher.registerOpenDocument('doc-a', '/ws/a.md');
    watcher.registerOpenDocument('doc-b', '/ws/b.md');

    host.emit('file-changed', event('/ws/a.md', 'modified'));
    vi.advanceTimersByTime(200);
    host.emit('file-changed', event('/ws/a.md', 'modified'));
    host.emit('file-changed', event('/ws/b.md', 'modified'));
    vi.advanceTimersByTime(299);
    expect(external).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(external).toHaveBeenCalledTimes(2);
    expect(external.mock.calls.map(([c]) => [c.documentId, c.count])).toEqual([
      ['doc-a', 2],
      ['doc-b', 1],
    ]);
    expect(all).toHaveBeenCalledTimes(3);

    // Notices go out one per second.
    expect(notices).toEqual(['Workspace Changed: File modified: a.md']);
    vi.advanceTimersByTime(2000);
    expect(notices).toHaveLength(3);

    await watcher.stopWatching();
    host.emit('file-changed', event('/ws/a.md', 'modified'));
    expect(all).toHaveBeenCalledTimes(3);
    expect(host.calls.at(-1)).toEqual(['stop_watching', { directoryPath: '/ws' }]);
    watcher.dispose();
  });

  it('describes created, deleted and unknown changes; closed documents get no external change', () => {
    const notices: string[] = [];
    const watcher = new FileWatcherService(fakeHost(true).bridge, (n) => notices.push(n.description));
    const external = vi.fn();
    watcher.onExternalChange(external);
    watcher.registerOpenDocument('d', '/ws/d.md');
    watcher.unregisterOpenDocument('d');
    watcher.handleFileChanged(event('/ws/new.md', 'created'));
    watcher.handleFileChanged(event('/ws/d.md', 'modified'));
    watcher.handleFileChanged(event('/ws/old.md', 'deleted'));
    vi.advanceTimersByTime(5000);
    expect(notices).toEqual(['New file detected: new.md', 'File modified: d.md', 'File deleted: old.md']);
    expect(external).not.toHaveBeenCalled();
    watcher.dispose();
  });

  it('reloads an open document only when the file differs, replacing its text', async () => {
    let disk = 'same';
    const host = fakeHost(true, { load_document_from_file: () => disk });
    const notices: string[] = [];
    const watcher = new FileWatcherService(host.bridge, (n) => notices.push(n.title));
    watcher.registerOpenDocument('d', '/ws/d.md');
    let text = 'same';
    const access: DocumentTextAccess = { read: () => text, replace: (_, t) => void (text = t) };
    expect(await watcher.reloadDocument('d', access)).toBe(false);
    disk = 'changed on disk';
    expect(await watcher.reloadDocument('d', access)).toBe(true);
    expect(text).toBe('changed on disk');
    expect(notices).toEqual(['File Updated']);
  });

  it('reports a failed reload and never reaches a host outside desktop mode', async () => {
    const host = fakeHost(false);
    const notices: string[] = [];
    const watcher = new FileWatcherService(host.bridge, (n) => notices.push(`${n.title}|${n.description}`));
    watcher.registerOpenDocument('d', '/ws/d.md');
    expect(await watcher.reloadDocument('d', { read: () => '', replace: () => {} })).toBe(false);
    expect(notices[0]).toMatch(/^Reload Failed\|Could not reload external changes: Desktop host is not available/);
    await expect(watcher.startWatching('/ws')).rejects.toThrow('Desktop host is not available');
    expect(host.calls).toEqual([]);
  });

  it('compares the modification token for external changes', async () => {
    const host = fakeHost(true, {
      get_file_metadata: (a) => ({ path: a!.filePath, size: 1, modified: 'SystemTime { intervals: 2 }', is_file: true, is_dir: false }),
    });
    const watcher = new FileWatcherService(host.bridge, () => {});
    watcher.registerOpenDocument('d', '/ws/d.md');
    expect(await watcher.hasExternalChanges('d', 'SystemTime { intervals: 1 }')).toBe(true);
    expect(await watcher.hasExternalChanges('d', 'SystemTime { intervals: 2 }')).toBe(false);
  });
});
