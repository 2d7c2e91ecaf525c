// Pure rules of the workspace home view: folder chips, sort orders and the
// initial content of a new document.
import type { LibraryDocument, LibraryDocumentType, LibraryFolder } from '../library/library';

export type SortOrder = 'recent' | 'alphabetical' | 'created' | 'type';

export const SORT_ORDERS: { id: SortOrder; label: string }[] = [
  { id: 'recent', label: 'Recently opened' },
  { id: 'alphabetical', label: 'Alphabetical' },
  { id: 'created', label: 'Date created' },
  { id: 'type', label: 'Document type' },
];

/** "all", "unfiled" or a folder id. */
export type ChipId = string;
export const ALL_CHIP = 'all';
export const UNFILED_CHIP = 'unfiled';

export interface FolderChip {
  id: ChipId;
  label: string;
  icon?: string;
  count: number;
}

export function folderChips(documents: LibraryDocument[], folders: LibraryFolder[]): FolderChip[] {
  const counts = new Map<string | null, number>();
  for (const doc of documents) counts.set(doc.folderId, (counts.get(doc.folderId) ?? 0) + 1);
  const topLevel = folders.filter((f) => f.parentId === null).sort((a, b) => a.position - b.position);
  return [
    { id: ALL_CHIP, label: 'All', count: documents.length },
    { id: UNFILED_CHIP, label: 'Unfiled', count: counts.get(null) ?? 0 },
    ...topLevel.map((f) => ({ id: f.id, label: f.name, icon: f.icon, count: counts.get(f.id) ?? 0 })),
  ];
}

export function documentsOfChip(documents: LibraryDocument[], chip: ChipId): LibraryDocument[] {
  if (chip === ALL_CHIP) return documents;
  if (chip === UNFILED_CHIP) return documents.filter((d) => d.folderId === null);
  return documents.filter((d) => d.folderId === chip);
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
const TYPE_NAMES: Record<LibraryDocumentType, string> = { markdown: 'Markdown', mindmap: 'Mind map', presentation: 'Presentation' };

export function typeName(type: LibraryDocumentType): string {
  return TYPE_NAMES[type] ?? type;
}

const recentTime = (d: LibraryDocument) => (d.lastOpenedAt ?? d.updatedAt).getTime();

export function sortDocuments(documents: LibraryDocument[], order: SortOrder): LibraryDocument[] {
  const list = [...documents];
  switch (order) {
    case 'recent':
      return list.sort((a, b) => recentTime(b) - recentTime(a));
    case 'alphabetical':
      return list.sort((a, b) => collator.compare(a.title, b.title));
    case 'created':
      return list.sort((a, b) => b.createdAt.getTime() - a.createdAt.getTime());
    case 'type':
      return list.sort((a, b) => collator.compare(typeName(a.type), typeName(b.type)));
  }
}

/** Initial content of a document created from the home view. */
export function initialContent(type: LibraryDocumentType, title: string): string {
  switch (type) {
    case 'markdown':
      return `# ${title}\n\n`;
    case 'mindmap':
      return JSON.stringify({
        nodes: [{ id: '1', type: 'mindNode', data: { label: title }, position: { x: 500, y: 300 } }],
        edges: [],
      });
    case 'presentation':
      return JSON.stringify({
        title,
        slides: [{ layout: 'title', content: { title, subtitle: '' }, order: 0 }],
      });
  }
}

export const NEW_DOCUMENT_TITLES: Record<LibraryDocumentType, string> = {
  markdown: 'Untitled Document',
  mindmap: 'Untitled Mind Map',
  presentation: 'Untitled Presentation',
};

/** The document's editor route for its view. */
export function documentPath(doc: Pick<LibraryDocument, 'id' | 'type'>): string {
  const view = doc.type === 'mindmap' ? 'mindmap' : doc.type === 'presentation' ? 'slides' : 'edit';
  return `/workspace/doc/${doc.id}/${view}`;
}

/** Third and fourth segment of a workspace path: document id and view ("home" when absent). */
export function parseWorkspacePath(pathname: string): { documentId: string | null; view: string } {
  const segments = pathname.split('/').filter(Boolean);
  // ['workspace', 'doc', id, view]
  if (segments[0] !== 'workspace' || segments[1] !== 'doc' || !segments[2]) return { documentId: null, view: 'home' };
  return { documentId: decodeURIComponent(segments[2]), view: segments[3] ?? 'home' };
}

export function formatRelative(date: Date, now: Date = new Date()): string {
  const seconds = Math.round((now.getTime() - date.getTime()) / 1000);
  if (seconds < 60) return 'just now';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  const days = Math.round(hours / 24);
  if (days < 7) return days === 1 ? 'yesterday' : `${days} days ago`;
  return date.toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: now.getFullYear() === date.getFullYear() ? undefined : 'numeric' });
}
