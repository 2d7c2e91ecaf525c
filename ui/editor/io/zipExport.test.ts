// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import JSZip from 'jszip';
import * as Y from 'yjs';
import { binaryToBase64 } from '../../markdown';
import { storeImageAsset } from '../core/assets';
import { replaceFragmentWithHtml } from '../core/fragmentContent';
import {
  NO_DOCUMENTS,
  archiveStamp,
  cleanArchiveName,
  cleanSegment,
  exportZip,
  exportedMarkdown,
  planArchive,
  type ZipDocument,
  type ZipExportDeps,
  type ZipFolder,
} from './zipExport';

const NOW = new Date(2026, 11, 14, 9, 5);
const LIVE = '6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b';
const PIC = '0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d';
const STAMP = '20261214_0905';

function ydocWith(html: string): Y.Doc {
  const ydoc = new Y.Doc();
  replaceFragmentWithHtml(ydoc.getXmlFragment('content'), html, 'test');
  return ydoc;
}

/** A document manager over given Y.Docs (ids without "doc_"), counting what is taken and given back. */
function fakeManager(docs: Record<string, Y.Doc> = {}, options: { failOn?: string } = {}) {
  const held = new Map<string, number>();
  return {
    held,
    getDocument: vi.fn((id: string) => {
      if (id === options.failOn) throw new Error('database closed');
      held.set(id, (held.get(id) ?? 0) + 1);
      return { ydoc: docs[id] ?? new Y.Doc(), isInitialized: true, indexeddbProvider: { whenSynced: Promise.resolve() } };
    }),
    releaseDocument: vi.fn((id: string) => held.set(id, (held.get(id) ?? 0) - 1)),
  };
}

describe('archive and entry names', () => {
  it.each([
    ['Q3 plan: draft?', 'Q3 plan_ draft_'],
    ['a<b>c|d"e/f\\g*h', 'a_b_c_d_e_f_g_h'],
    ['  many \t\n spaces  ', 'many spaces'],
    ['x'.repeat(250), 'x'.repeat(200)],
  ])('cleanArchiveName(%j) = %j', (name, cleaned) => expect(cleanArchiveName(name)).toBe(cleaned));

  it.each([
    ['..', '_'],
    ['.', '_'],
    ['', '_'],
    ['   ', '_'],
    ['...', '_'],
    ['CON', '_CON'],
    ['con.md', '_con.md'],
    ['LPT1', '_LPT1'],
    ['Console', 'Console'],
    ['Notes. . ', 'Notes'],
    ['bell\u0007and\u0000nul', 'bellandnul'],
    ['../../etc/passwd', '.._.._etc_passwd'],
    ['Café 日本語', 'Café 日本語'],
  ])('cleanSegment(%j) = %j', (name, cleaned) => expect(cleanSegment(name)).toBe(cleaned));

  it('stamps the local date and time as YYYYMMDD_HHMM', () => {
    expect(archiveStamp(NOW)).toBe(STAMP);
    expect(archiveStamp(new Date(2027, 0, 2, 23, 59))).toBe('20270102_2359');
  });
});

describe('planning the archive', () => {
  const folders: ZipFolder[] = [
    { id: 'f_work', name: 'Work', parentId: null },
    { id: 'f_q3', name: 'Q3: plans', parentId: 'f_work' },
    { id: 'f_up', name: '..', parentId: 'f_work' },
    { id: 'f_home', name: 'Home', parentId: null },
  ];
  const documents: ZipDocument[] = [
    { id: 'doc_1', title: 'Readme', folderId: null },
    { id: 'doc_2', title: 'Notes', folderId: 'f_work' },
    { id: 'doc_3', title: 'notes', folderId: 'f_work' },
    { id: 'doc_4', title: 'Budget?', folderId: 'f_q3' },
    { id: 'doc_5', title: 'CON', folderId: 'f_up' },
    { id: 'doc_6', title: 'Groceries', folderId: 'f_home' },
    { id: 'doc_7', title: '', folderId: 'f_missing' },
  ];
  const paths = (plan: ReturnType<typeof planArchive>) => plan.entries.map((e) => `${e.folder}/${e.fileName}`);

  it('the whole workspace keeps every folder, sub-folders included, and makes names unique ignoring case', () => {
    const plan = planArchive({ kind: 'workspace', name: 'My: Space' }, documents, folders, NOW);
    expect(plan.name).toBe(`My_ Space_${STAMP}`);
    expect(paths(plan)).toEqual([
      `My_ Space_${STAMP}/Readme.md`,
      `My_ Space_${STAMP}/Work/Notes.md`,
      `My_ Space_${STAMP}/Work/notes (2).md`,
      `My_ Space_${STAMP}/Work/Q3_ plans/Budget_.md`,
      `My_ Space_${STAMP}/Work/_/_CON.md`,
      `My_ Space_${STAMP}/Home/Groceries.md`,
      // A folder that no longer exists leaves its document at the top; a blank title has a name.
      `My_ Space_${STAMP}/Untitled Document.md`,
    ]);
  });

  it('a folder takes the folders below it, not the documents at the root, under its path from the root', () => {
    const plan = planArchive({ kind: 'folder', folderId: 'f_work' }, documents, folders, NOW);
    expect(plan.name).toBe(`Work_${STAMP}`);
    expect(paths(plan)).toEqual([`Work_${STAMP}/Work/Notes.md`, `Work_${STAMP}/Work/notes (2).md`, `Work_${STAMP}/Work/Q3_ plans/Budget_.md`, `Work_${STAMP}/Work/_/_CON.md`]);
  });

  it('selected documents all go to the top folder', () => {
    const plan = planArchive({ kind: 'selection', documentIds: ['doc_4', 'doc_2', 'doc_3'] }, documents, folders, NOW);
    expect(paths(plan)).toEqual([`Selected_Files_${STAMP}/Notes.md`, `Selected_Files_${STAMP}/notes (2).md`, `Selected_Files_${STAMP}/Budget_.md`]);
  });

  it('a loop in the parent links ends instead of hanging', () => {
    const looping: ZipFolder[] = [
      { id: 'a', name: 'A', parentId: 'b' },
      { id: 'b', name: 'B', parentId: 'a' },
    ];
    const plan = planArchive({ kind: 'folder', folderId: 'a' }, [{ id: 'doc_1', title: 'Inside', folderId: 'b' }], looping, NOW);
    expect(paths(plan)).toEqual([`A_${STAMP}/A/B/Inside.md`]);
  });

  it('refuses an export without documents', () => {
    expect(() => planArchive({ kind: 'folder', folderId: 'f_home' }, [], folders, NOW)).toThrow(NO_DOCUMENTS);
  });
});

describe("a document's Markdown for export", () => {
  it('comes from the collaborative state, newer than the record, and the document is given back', async () => {
    const manager = fakeManager({ [LIVE]: ydocWith('<h1>Live title</h1><p>Typed after the last save</p>') });
    const result = await exportedMarkdown({ id: `doc_${LIVE}`, title: 'Live', folderId: null, content: '# Old text' }, { manager });
    expect(result.markdown).toContain('# Live title');
    expect(result.markdown).toContain('Typed after the last save');
    expect(manager.held.get(LIVE)).toBe(0);
  });

  it("falls back to the record's state (read on a copy), then to the record's text", async () => {
    const state = binaryToBase64(Y.encodeStateAsUpdate(ydocWith('<p>From the stored state</p>')));
    const manager = fakeManager();
    const fromState = await exportedMarkdown({ id: 'doc_a', title: 'A', folderId: null, content: 'record text', yjsStateB64: state }, { manager });
    expect(fromState.markdown.trim()).toBe('From the stored state');
    const fromRecord = await exportedMarkdown({ id: 'doc_b', title: 'B', folderId: null, content: 'record text' }, { manager });
    expect(fromRecord.markdown).toBe('record text');
    expect([...manager.held.values()]).toEqual([0, 0]);
  });

  it("asks the service for a signed-in user's document without stored state, never for a local-only id", async () => {
    const state = binaryToBase64(Y.encodeStateAsUpdate(ydocWith('<p>The service copy</p>')));
    const fetchRemote = vi.fn(async () => ({ content: 'service text', yjs_state_b64: state }));
    const manager = fakeManager();
    const linked = await exportedMarkdown({ id: 'doc_x', title: 'X', folderId: null, content: 'local', cloudId: 'srv-1' }, { manager, fetchRemote, signedIn: true });
    expect(fetchRemote).toHaveBeenCalledWith('srv-1');
    expect(linked.markdown.trim()).toBe('The service copy');
    await exportedMarkdown({ id: 'doc_y', title: 'Y', folderId: null, content: 'local' }, { manager, fetchRemote, signedIn: true });
    await exportedMarkdown({ id: 'doc_z', title: 'Z', folderId: null, content: 'local', cloudId: 'srv-2' }, { manager, fetchRemote, signedIn: false });
    expect(fetchRemote).toHaveBeenCalledTimes(1);
    const failing = vi.fn(async () => Promise.reject(new Error('offline')));
    expect((await exportedMarkdown({ id: 'doc_w', title: 'W', folderId: null, content: 'kept', cloudId: 'srv-3' }, { manager, fetchRemote: failing, signedIn: true })).markdown).toBe('kept');
  });

  it("keeps the record's text when the collaborative state cannot be opened", async () => {
    const manager = fakeManager({}, { failOn: 'broken' });
    const result = await exportedMarkdown({ id: 'doc_broken', title: 'Broken', folderId: null, content: 'still here' }, { manager });
    expect(result.markdown).toBe('still here');
  });
});

describe('exporting an archive', () => {
  function deps(documents: ZipDocument[], folders: ZipFolder[], docs: Record<string, Y.Doc> = {}): ZipExportDeps & { downloads: { blob: Blob; fileName: string }[]; notices: string[][] } {
    const downloads: { blob: Blob; fileName: string }[] = [];
    const notices: string[][] = [];
    return {
      documents,
      folders,
      manager: fakeManager(docs),
      now: () => NOW,
      download: (blob, fileName) => downloads.push({ blob, fileName }),
      notify: (kind, title) => notices.push([kind, title]),
      downloads,
      notices,
    };
  }

  it('writes every document with its pictures, compressed, and downloads it once complete', async () => {
    const picture = 'data:image/png;base64,iVBORw0KGgo=';
    const illustrated = new Y.Doc();
    const reference = storeImageAsset(illustrated, picture);
    replaceFragmentWithHtml(illustrated.getXmlFragment('content'), `<p>Figure:</p><img src="${reference}" alt="chart">`, 'test');
    const run = deps(
      [
        { id: `doc_${PIC}`, title: 'Report', folderId: 'f_sub' },
        { id: 'doc_txt', title: 'Report', folderId: 'f_sub', content: 'Second report ' + 'words '.repeat(200) },
      ],
      [
        { id: 'f_top', name: 'Top', parentId: null },
        { id: 'f_sub', name: 'Sub', parentId: 'f_top' },
      ],
      { [PIC]: illustrated },
    );
    expect(await exportZip({ kind: 'workspace', name: 'Team' }, run)).toBe(true);
    expect(run.downloads.map((d) => d.fileName)).toEqual([`Team_${STAMP}.zip`]);
    expect(run.notices).toEqual([['success', `Downloaded 2 documents from "Team_${STAMP}"`]]);

    const bytes = new Uint8Array(await run.downloads[0].blob.arrayBuffer());
    const zip = await JSZip.loadAsync(bytes);
    const top = `Team_${STAMP}/Top/Sub`;
    // The local header of each document names DEFLATE (8) as its method (the name follows the 30-byte header).
    const methodOf = (name: string) => {
      const at = Buffer.from(bytes).indexOf(Buffer.from(name, 'utf8'));
      return bytes[at - 22] | (bytes[at - 21] << 8);
    };
    expect(methodOf(`${top}/Report.md`)).toBe(8);
    expect(methodOf(`${top}/Report (2).md`)).toBe(8);
    const key = reference.slice('kavrinel://img/'.length);
    expect(
      Object.values(zip.files)
        .filter((f) => !f.dir)
        .map((f) => f.name)
        .sort(),
    ).toEqual([`${top}/Report (2).md`, `${top}/Report.md`, `${top}/assets/${key}.png`]);
    const report = await zip.file(`${top}/Report.md`)!.async('string');
    expect(report).toContain(`![chart](assets/${key}.png)`);
    expect(report).not.toContain('kavrinel://');
    expect(Buffer.from(await zip.file(`${top}/assets/${key}.png`)!.async('uint8array')).toString('base64')).toBe('iVBORw0KGgo=');
    expect(await zip.file(`${top}/Report (2).md`)!.async('string')).toContain('Second report');
  });

  it('says so when there is nothing to export, and downloads nothing', async () => {
    const run = deps([{ id: 'doc_1', title: 'Loose', folderId: null }], [{ id: 'f_empty', name: 'Empty', parentId: null }]);
    expect(await exportZip({ kind: 'folder', folderId: 'f_empty' }, run)).toBe(false);
    expect(run.notices).toEqual([['error', NO_DOCUMENTS]]);
    expect(run.downloads).toEqual([]);
  });

  it('reports a failure with its message and downloads nothing', async () => {
    const run = deps([{ id: 'doc_1', title: 'One', folderId: null, content: 'text' }], []);
    run.onProgress = () => {
      throw new Error('disk full');
    };
    expect(await exportZip({ kind: 'workspace', name: 'W' }, run)).toBe(false);
    expect(run.notices).toEqual([['error', 'Failed to export folder: disk full']]);
    expect(run.downloads).toEqual([]);
  });
});
