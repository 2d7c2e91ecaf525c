// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { VERSION_LIST_PREFIX, VersionHistoryStore } from '../../data/history/versionHistoryStore';
import { extractUuid } from '../../data/ids';
import { markdownToHtml, yjsToMarkdown } from '../../markdown';
import { replaceFragmentWithHtml } from '../core/fragmentContent';
import { convertFile } from './convertFile';
import { importDroppedFiles, importPickedFiles, type ImportEnvironment, type NoticeKind } from './importFlow';
import { inProcessRunner } from './runner';
import { fileOf, makeDocx, wParagraph } from './testing/fixtures';
import { setupTestEditors } from '../testing/editorFixture';

const makeEditor = setupTestEditors();

class MemoryStorage {
  values = new Map<string, string>();
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}

interface Doc {
  id: string;
  title: string;
  type: string;
  content: string;
}

let manager: YjsDocumentManager;
let versions: VersionHistoryStore;
let storage: MemoryStorage;
let docs: Doc[];
let notices: [NoticeKind, string, string | undefined][];
let opened: string[];
let guest: boolean;
let saved: [string, string][];
let counter = 0;

function env(overrides: Partial<ImportEnvironment> = {}): ImportEnvironment {
  return {
    library: {
      documents: () => docs,
      createDocument: async (title, content) => {
        const doc = { id: `doc_${++counter}-0000-4000-8000-000000000000`, title, type: 'markdown', content };
        docs.push(doc);
        return doc;
      },
      refresh: async () => {},
      open: (id) => opened.push(id),
    },
    notify: (kind, title, options) => notices.push([kind, title, options?.description]),
    isGuestViewer: () => guest,
    reimport: {
      manager,
      versions,
      saveContent: async (id, content) => {
        saved.push([id, content]);
        const doc = docs.find((d) => d.id === id);
        if (doc) doc.content = content;
      },
    },
    convert: (file) => convertFile(file, { runner: inProcessRunner }),
    delay: async () => {},
    ...overrides,
  };
}

function ydocOf(id: string): Y.Doc {
  return manager.getDocument(extractUuid(id), { enableWebSocket: false }).ydoc;
}

async function openedDocument(title: string, markdown: string): Promise<Doc> {
  const doc: Doc = { id: `doc_${++counter}-1111-4000-8000-000000000000`, title, type: 'markdown', content: markdown };
  docs.push(doc);
  const entry = manager.getDocument(extractUuid(doc.id), { enableWebSocket: false });
  await entry.indexeddbProvider.whenSynced;
  replaceFragmentWithHtml(entry.ydoc.getXmlFragment('content'), markdownToHtml(markdown), 'test');
  return doc;
}

beforeEach(() => {
  manager = new YjsDocumentManager({ sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  storage = new MemoryStorage();
  versions = new VersionHistoryStore({ storage, manager });
  docs = [];
  notices = [];
  opened = [];
  saved = [];
  guest = false;
});

afterEach(() => manager.dispose());

describe('import by picker', () => {
  it('counts a mixed batch and reports each failure', async () => {
    const docx = await makeDocx(wParagraph('From Word'));
    await importPickedFiles(
      [
        fileOf('first.md', '# First'),
        fileOf('Report.docx', docx),
        fileOf('paper.pdf', 'x'),
        fileOf('big.md', 'x', 6 * 1024 * 1024),
        fileOf('blank.txt', '  \n'),
        fileOf('broken.docx', 'not a zip'),
      ],
      env(),
    );
    expect(docs.map((d) => [d.title, d.content])).toEqual([
      ['first', '# First'],
      ['Report', 'From Word'],
    ]);
    expect(opened).toEqual([docs[0].id]);
    expect(notices).toEqual(
      expect.arrayContaining([
        ['error', 'Unsupported file type: .pdf', 'Supported: .md, .txt, .docx, .xlsx, .xls, .html, .htm'],
        ['error', 'File too large: big.md', 'Max size: 5MB'],
        ['warning', 'File appears to be empty: blank.txt', undefined],
        ['error', 'Failed to convert broken.docx', expect.stringMatching(/not a Word document/)],
      ]),
    );
    expect(notices.slice(-2)).toEqual([
      ['success', 'Imported 2 documents (1 converted to Markdown)', undefined],
      ['error', 'Failed to import 4 files', undefined],
    ]);
  });

  it('speaks of one document and one file in the singular', async () => {
    await importPickedFiles([fileOf('a.md', 'text'), fileOf('b.pdf', 'x')], env());
    expect(notices.slice(-2)).toEqual([
      ['success', 'Imported 1 document', undefined],
      ['error', 'Failed to import 1 file', undefined],
    ]);
  });

  it('refuses a guest viewing a shared document', async () => {
    guest = true;
    await importPickedFiles([fileOf('a.md', 'text')], env());
    expect(docs).toEqual([]);
    expect(notices).toEqual([['error', 'Sign in to import documents', 'You are viewing a shared document as a guest.']]);
  });

  it('keeps the earlier text as a version and shows the file in the document', async () => {
    const doc = await openedDocument('Plan', '# Plan\n\nold text');
    await importPickedFiles([fileOf('Plan.md', '# Plan\n\nnew text')], env());
    expect(docs).toHaveLength(1);
    expect(notices).toEqual([
      ['success', 'Updated "Plan" (new version created)', undefined],
      ['success', 'Imported 1 document', undefined],
    ]);
    expect(yjsToMarkdown(ydocOf(doc.id))).toBe('# Plan\n\nnew text');
    expect(saved).toEqual([[doc.id, '# Plan\n\nnew text']]);
    const list = JSON.parse(storage.getItem(VERSION_LIST_PREFIX + doc.id)!);
    expect(list.versions).toHaveLength(1);
    expect(list.versions[0]).toMatchObject({ versionNumber: 2, comment: 'Before import from file' });
    const version = manager.getDocument(list.versions[0].yjsDocId, { enableWebSocket: false });
    expect(version.ydoc.getText('_init_markdown').toString()).toBe('# Plan\n\nold text');
    expect(opened).toEqual([]);
  });

  it('shows the imported text in an editor that has the document open', async () => {
    const doc = await openedDocument('Open', '# Open\n\nbefore');
    const editor = makeEditor({ ydoc: ydocOf(doc.id) });
    expect(editor.getText()).toContain('before');
    await importPickedFiles([fileOf('Open.md', '# Open\n\nafter the import')], env());
    expect(editor.getText()).toContain('after the import');
    expect(editor.getText()).not.toContain('before');
  });

  it('changes nothing when the file holds the text the document already has', async () => {
    const doc = await openedDocument('Notes', '# Notes\n\n- one\n- two');
    const before = Y.encodeStateVector(ydocOf(doc.id));
    // Other line endings and list markers, the same text once read.
    await importPickedFiles([fileOf('Notes.MD', '# Notes\r\n\r\n* one\r\n* two\r\n')], env());
    expect(notices).toEqual([['info', '"Notes" is already up to date', undefined]]);
    expect(Y.encodeStateVector(ydocOf(doc.id))).toEqual(before);
    expect(storage.getItem(VERSION_LIST_PREFIX + doc.id)).toBeNull();
    expect(saved).toEqual([]);
  });

  it('compares with the stored text of a document never opened', async () => {
    docs.push({ id: 'doc_aaaaaaaa-2222-4000-8000-000000000000', title: 'Stored', type: 'markdown', content: 'Same *text*' });
    await importPickedFiles([fileOf('Stored.txt', 'Same _text_\n')], env());
    expect(notices).toEqual([['info', '"Stored" is already up to date', undefined]]);
  });

  it('leaves the document untouched when no version could be made', async () => {
    const doc = await openedDocument('Kept', 'original');
    const failing = { createVersion: async () => null };
    await importPickedFiles([fileOf('Kept.md', 'replacement')], env({ reimport: { manager, versions: failing, saveContent: async () => void saved.push(['x', 'y']) } }));
    expect(yjsToMarkdown(ydocOf(doc.id))).toBe('original');
    expect(saved).toEqual([]);
    expect(notices).toEqual([['error', 'Failed to import 1 file', undefined]]);
  });

  it('recognises a long file name by the title it was given', async () => {
    const name = 'A very long file name: that goes on and on.md';
    await importPickedFiles([fileOf(name, 'first')], env());
    expect(docs.map((d) => d.title)).toEqual(['A very long file name that goe']);
    await importPickedFiles([fileOf(name, 'second')], env());
    expect(docs).toHaveLength(1);
    expect(notices).toContainEqual(['success', 'Updated "A very long file name that goe" (new version created)', undefined]);
  });
});

describe('import by drop', () => {
  it('imports the Markdown file and warns about the other', async () => {
    await importDroppedFiles([fileOf('paper.pdf', 'x'), fileOf('notes.md', '# Dropped')], env());
    expect(docs.map((d) => d.title)).toEqual(['notes']);
    expect(notices).toEqual([
      ['success', 'Imported 1 document', undefined],
      ['warning', 'Skipped Unsupported file type', 'Supported: .md, .txt, .docx, .xlsx, .xls, .html, .htm'],
    ]);
    expect(opened).toEqual([]);
  });

  it.each([
    [['a.pdf'], 'Cannot open: Unsupported file type'],
    [['a.pdf', 'b.zip', 'c'], 'Cannot open: 3 unsupported files'],
  ])('refuses %j alone', async (names, message) => {
    await importDroppedFiles(
      names.map((n) => fileOf(n, 'x')),
      env(),
    );
    expect(notices).toEqual([['error', message, 'Supported: .md, .txt, .docx, .xlsx, .xls, .html, .htm']]);
  });

  it('makes a new document even when the title exists', async () => {
    await openedDocument('Same', 'old');
    await importDroppedFiles([fileOf('Same.md', 'new')], env());
    expect(docs.map((d) => d.title)).toEqual(['Same', 'Same']);
  });

  it('does nothing for a guest viewing a shared document', async () => {
    guest = true;
    await importDroppedFiles([fileOf('a.md', 'x')], env());
    expect(docs).toEqual([]);
    expect(notices).toEqual([]);
  });

  it('reports an unexpected failure of the library', async () => {
    const broken = env();
    broken.library.refresh = async () => {
      throw new Error('database closed');
    };
    await importDroppedFiles([fileOf('a.md', 'x')], broken);
    expect(notices).toEqual([['error', 'Failed to import documents', undefined]]);
  });
});
