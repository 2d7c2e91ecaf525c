// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { ySyncPluginKey } from '@tiptap/y-tiptap';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { base64ToBytes, bytesToBase64 } from '../../data/collab/base64';
import { YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { RELOAD_SNAPSHOT_PREFIX, type ReloadSnapshot } from '../../data/history/reloadSnapshot';
import { setupTestEditors } from '../../editor/testing/editorFixture';
import { editorJsonToMarkdown } from '../../markdown/editorJsonToMarkdown';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import type { BridgeAccess } from './bridgeAccess';
import { ORIGIN_FILE_RELOAD, createCollabDocumentText, reloadExternalChange } from './collabText';
import { FileWatcherService, type ExternalChange } from './fileWatcherService';

const UUID = '5b3f8a2e-1c4d-4e6f-8a9b-0c1d2e3f4a5b';
const DOC_ID = `doc_${UUID}`;
const FILE_PATH = '/home/u/Notes/field-notes.md';

// What another program wrote, in the form this program writes Markdown (table
// rows end with "| "), so that reading the document back must give the file exactly.
const FILE = [
  '# Field notes',
  '',
  'Seen on **Tuesday**, *early*, with `binoculars`.',
  '',
  '- heron',
  '- kingfisher',
  '',
  '| Bird | Count | ',
  '| --- | --- | ',
  '| heron | 2 | ',
  '',
  '```js',
  'const total = 2;',
  '```',
].join('\n');

const makeEditor = setupTestEditors();
let manager: YjsDocumentManager;
let disk: string;
let notices: string[];
let watcher: FileWatcherService;
let snapshots: Map<string, string>;

function desktopHost(): BridgeAccess {
  return {
    hasBridge: () => true,
    isDesktopMode: () => true,
    invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
      if (command !== 'load_document_from_file' || args?.filePath !== FILE_PATH) throw new Error(`unexpected ${command}`);
      return disk as T;
    },
    listen: async () => () => {},
  };
}

const change: ExternalChange = { documentId: DOC_ID, filePath: FILE_PATH, count: 1, lastModified: 0 };
const reload = () => reloadExternalChange(change, { watcher, manager, snapshotStorage: { setItem: (k, v) => void snapshots.set(k, v) } });

function storedSnapshots(): ReloadSnapshot[] {
  return [...snapshots.entries()].filter(([key]) => key.startsWith(`${RELOAD_SNAPSHOT_PREFIX}${DOC_ID}:`)).map(([, value]) => JSON.parse(value) as ReloadSnapshot);
}

beforeEach(() => {
  manager = new YjsDocumentManager({ markDirty: vi.fn(), sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  disk = FILE;
  notices = [];
  watcher = new FileWatcherService(desktopHost(), (n) => notices.push(`${n.title}: ${n.description}`));
  watcher.registerOpenDocument(DOC_ID, FILE_PATH);
  snapshots = new Map();
});

afterEach(() => {
  watcher.dispose();
  manager.dispose();
  vi.restoreAllMocks();
});

describe('reloading an open document from its file', () => {
  it('shows the file in the editor after a snapshot of the earlier state, in one transaction', async () => {
    const { ydoc } = manager.getDocument(UUID);
    const editor = makeEditor({ ydoc });
    editor.commands.setContent('<h1>Draft</h1><p>typed before the file changed</p>');
    const earlier = Y.encodeStateAsUpdate(ydoc);
    const earlierVector = Y.encodeStateVector(ydoc);
    const origins: unknown[] = [];
    ydoc.on('afterTransaction', (tr: Y.Transaction) => origins.push(tr.origin));

    expect(await reload()).toBe(true);

    expect(editorJsonToMarkdown(editor.getJSON())).toBe(FILE);
    expect(editor.view.dom.querySelector('h1')?.textContent).toBe('Field notes');
    expect(editor.view.dom.textContent).not.toContain('typed before');
    // Only the editor's own follow-ups may come after the reload's single change.
    expect(origins.filter((origin) => origin !== ySyncPluginKey)).toEqual([ORIGIN_FILE_RELOAD]);
    expect(notices).toEqual(['File Updated: Document was modified externally and reloaded']);

    const [snapshot, ...more] = storedSnapshots();
    expect(more).toEqual([]);
    expect(snapshot).toMatchObject({ documentId: DOC_ID, reason: 'external-file-reload', filePath: FILE_PATH, vector: bytesToBase64(earlierVector) });
    // The vector marks the state before the reload: the earlier text plus everything after the vector is today's document.
    const rebuilt = new Y.Doc();
    Y.applyUpdate(rebuilt, earlier);
    Y.applyUpdate(rebuilt, Y.encodeStateAsUpdate(ydoc, base64ToBytes(snapshot.vector!)));
    expect(rebuilt.getXmlFragment('content').toString()).toBe(ydoc.getXmlFragment('content').toString());

    // Read back through the converters, the document now equals the file: a second reload changes nothing.
    expect(createCollabDocumentText(manager).read(DOC_ID)).toBe(FILE);
    origins.length = 0;
    expect(await reload()).toBe(false);
    expect(origins).toEqual([]);
    expect(storedSnapshots()).toHaveLength(2);
  });

  it('keeps the blocks the file did not change, so an editor keeps its place in them', async () => {
    const { ydoc } = manager.getDocument(UUID);
    const editor = makeEditor({ ydoc });
    const text = createCollabDocumentText(manager);
    text.replace(DOC_ID, FILE);
    const heading = ydoc.getXmlFragment('content').get(0);
    disk = FILE.replace('- kingfisher', '- kingfisher\n- dipper');

    expect(await reload()).toBe(true);

    expect(ydoc.getXmlFragment('content').get(0)).toBe(heading);
    expect(editorJsonToMarkdown(editor.getJSON())).toBe(disk);
  });

  it('takes the file into a document no editor shows yet, dropping the older hand-over and marking the library dirty', async () => {
    const markDirty = vi.fn();
    manager.configure({ markDirty });
    const { ydoc } = manager.getDocument(UUID);
    ydoc.getText('_init_markdown').insert(0, markdownToHtml('# Stored before'));

    expect(await reload()).toBe(true);

    expect(ydoc.getText('_init_markdown').toString()).toBe('');
    const editor = makeEditor({ ydoc });
    expect(editorJsonToMarkdown(editor.getJSON())).toBe(FILE);
    await expect.poll(() => markDirty.mock.calls).toEqual([[UUID]]);
  });

  it('writes the snapshot and reports the failure for a document that is not open', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await reload()).toBe(false);
    expect(storedSnapshots()).toEqual([expect.objectContaining({ vector: null, reason: 'external-file-reload' })]);
    expect(notices).toEqual([`Reload Failed: Could not reload external changes: Document ${DOC_ID} is not open`]);
  });
});
