// Page side of the sidebar benchmark: seeds a workspace in the real IndexedDB of the
// browser, then times the raw read of its records (the floor), the sidebar's first
// complete render from the database, and answering searches typed into it.

import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter } from 'react-router-dom';
import { db } from '../../../data/database';
import { DocumentDataProvider } from '../../../data/documents/DocumentDataProvider';
import type { DocumentRecord, FolderRecord } from '../../../data/records';
import { SyncProvider } from '../../../data/sync-context';
import { WorkspaceDataProvider } from '../../../data/workspace-context';
import { workspaceService } from '../../../data/workspace-service';
import { Sidebar } from '../Sidebar';

export interface BenchFigures {
  documents: number;
  folders: number;
  floorMs: number[];
  renderMs: number[];
  serviceSearchMs: number[];
  searchMs: Record<string, number[]>;
}

const LOREM = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. ';

// Resolves on the first animation frame where `done` holds: the time includes the paint.
function until(done: () => boolean, timeoutMs = 60000): Promise<void> {
  const start = performance.now();
  return new Promise((resolve, reject) => {
    const tick = () => {
      if (done()) return resolve();
      if (performance.now() - start > timeoutMs) return reject(new Error('timed out'));
      requestAnimationFrame(tick);
    };
    tick();
  });
}

async function seed(documents: number, folders: number): Promise<string> {
  await workspaceService.init();
  const ws = workspaceService.getCurrentWorkspaceId() as string;
  if ((await db.documents.where('workspaceId').equals(ws).count()) >= documents) return ws;
  const now = new Date().toISOString();
  const folderRecords: FolderRecord[] = [];
  for (let i = 0; i < folders; i++) {
    // Half the folders at the top level, each with one subfolder.
    const parentId = i % 2 === 1 ? folderRecords[i - 1].id : null;
    folderRecords.push({ id: `fld_bench-${i}`, workspaceId: ws, name: `Folder ${String(i).padStart(3, '0')}`, icon: '📁', parentId, position: i, isExpanded: true, createdAt: now, updatedAt: now, syncStatus: 'local', version: 1 });
  }
  const docs: DocumentRecord[] = [];
  for (let i = 0; i < documents; i++) {
    const stamp = new Date(Date.UTC(2025, 0, 1) + i * 60000).toISOString();
    docs.push({
      id: `doc_bench-${i}`,
      workspaceId: ws,
      // One in twenty at the root, the rest spread over the folders.
      folderId: i % 20 === 0 ? null : folderRecords[i % folders].id,
      title: `Doc ${String(i).padStart(5, '0')}`,
      type: 'markdown',
      content: `# Doc ${i}\n\n${LOREM.repeat(4)}${i % 500 === 0 ? 'quasar' : ''}`,
      starred: i % 97 === 0,
      tags: [],
      createdAt: stamp,
      updatedAt: stamp,
      lastOpenedAt: i % 50 === 0 ? stamp : undefined,
      syncMode: 'local-only',
      syncStatus: 'local',
      version: 1,
    });
  }
  await db.folders.bulkAdd(folderRecords);
  await db.documents.bulkAdd(docs);
  return ws;
}

function setSearch(value: string) {
  const input = document.querySelector<HTMLInputElement>('input[aria-label="Search documents"]')!;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}
const firstTitle = () => document.querySelector('.sb-scroll .sb-doc-row .sb-name')?.textContent ?? '';
const rowCount = () => document.querySelectorAll('.sb-scroll .sb-doc-row').length;

async function benchmark(documents: number, folders: number, rounds: number): Promise<BenchFigures> {
  const ws = await seed(documents, folders);
  const figures: BenchFigures = { documents, folders, floorMs: [], renderMs: [], serviceSearchMs: [], searchMs: {} };
  const container = document.getElementById('root')!;
  // Half the seeded folders are top-level, beside the workspace's "Getting Started".
  const topLevel = Math.ceil(folders / 2) + 1;
  // Queries and the first title each must show (newest first): one exact title, every title, a rare content word.
  const queries: [string, string][] = [
    ['doc 07777', 'Doc 07777'],
    ['doc 0', `Doc ${String(documents - 1).padStart(5, '0')}`],
    ['quasar', `Doc ${String(Math.floor((documents - 1) / 500) * 500).padStart(5, '0')}`],
  ];
  for (const [q] of queries) figures.searchMs[q] = [];

  for (let round = 0; round < rounds; round++) {
    let t = performance.now();
    const [docs, flds] = await Promise.all([db.documents.where('workspaceId').equals(ws).toArray(), db.folders.where('workspaceId').equals(ws).toArray()]);
    figures.floorMs.push(performance.now() - t);
    if (docs.length < documents || flds.length < folders) throw new Error('seeding failed');

    t = performance.now();
    await workspaceService.searchDocuments('quasar', ws);
    figures.serviceSearchMs.push(performance.now() - t);

    let root: Root | null = createRoot(container);
    t = performance.now();
    root.render(
      <MemoryRouter initialEntries={['/workspace']}>
        <SyncProvider>
          <WorkspaceDataProvider>
            <DocumentDataProvider>
              <Sidebar />
            </DocumentDataProvider>
          </WorkspaceDataProvider>
        </SyncProvider>
      </MemoryRouter>,
    );
    // Complete: every top-level folder and the first page of root documents are on screen.
    await until(() => document.querySelectorAll('.sb-folder-row').length === topLevel && rowCount() === 20);
    figures.renderMs.push(performance.now() - t);

    for (const [q, first] of queries) {
      t = performance.now();
      setSearch(q);
      await until(() => firstTitle() === first);
      figures.searchMs[q].push(performance.now() - t);
      setSearch('');
      await until(() => document.querySelectorAll('.sb-folder-row').length === topLevel);
    }
    root.unmount();
    root = null;
  }
  return figures;
}

(window as unknown as { sidebarBench: unknown }).sidebarBench = { benchmark };
document.body.dataset.ready = 'true';
