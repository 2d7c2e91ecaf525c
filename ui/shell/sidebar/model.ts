// Rules of the sidebar that do not need React: filtering, paging, delete texts,
// subtree counts and the drag payload.

import type { DocumentView, FolderView } from '../../data/records';

export const SIDEBAR_ITEM_TYPE = 'application/x-quorvel-sidebar-item';
export const PAGE_SIZE = 20;
export const RECENT_LIMIT = 10;
export const ROOT_FOLDER_LABEL = 'Root (no folder)';

export type SidebarFilter = 'all' | 'recent' | 'starred';

export interface DragItem {
  type: 'document' | 'folder';
  id: string;
  title: string;
}

// The flat list shown for a filter or a search (a search replaces the filter).
export function filterDocuments(documents: DocumentView[], filter: SidebarFilter, search: string): DocumentView[] {
  const needle = search.trim().toLowerCase();
  if (needle) return documents.filter((d) => d.title.toLowerCase().includes(needle) || (d.content ?? '').toLowerCase().includes(needle));
  if (filter === 'starred') return documents.filter((d) => d.starred);
  if (filter === 'recent') {
    return documents
      .filter((d) => d.lastOpenedAt)
      .sort((a, b) => (b.lastOpenedAt as Date).getTime() - (a.lastOpenedAt as Date).getTime())
      .slice(0, RECENT_LIMIT);
  }
  return documents;
}

// The paging button's text, or null when everything is shown.
export function showMoreLabel(shown: number, total: number): string | null {
  const hidden = total - shown;
  if (hidden <= 0) return null;
  return `Show ${Math.min(PAGE_SIZE, hidden)} more (${hidden} remaining)`;
}

export const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

// Every folder below `folderId` and every document inside the folder or below it.
export function subtreeCounts(folderId: string, folders: Pick<FolderView, 'id' | 'parent_id'>[], documents: Pick<DocumentView, 'folderId'>[]): { subfolders: number; documents: number } {
  const children = new Map<string, string[]>();
  for (const f of folders) {
    if (!f.parent_id) continue;
    if (!children.has(f.parent_id)) children.set(f.parent_id, []);
    children.get(f.parent_id)!.push(f.id);
  }
  const inside = new Set<string>([folderId]);
  const queue = [folderId];
  while (queue.length) {
    for (const child of children.get(queue.shift()!) ?? []) {
      if (inside.has(child)) continue;
      inside.add(child);
      queue.push(child);
    }
  }
  return { subfolders: inside.size - 1, documents: documents.filter((d) => d.folderId && inside.has(d.folderId)).length };
}

// The confirmation text for deleting a folder.
export function folderDeleteMessage(name: string, subfolders: number, documents: number): string {
  const lines: string[] = [];
  if (subfolders > 0) lines.push(`📁 ${subfolders} subfolder${subfolders === 1 ? '' : 's'} will be deleted.`);
  if (documents > 0) lines.push(`📄 ${documents} document${documents === 1 ? '' : 's'} will be deleted.`);
  const closing = subfolders + documents > 0 ? '⚠️ This action cannot be undone!' : 'This folder is empty.';
  return [`Delete "${name}"?`, '', ...(lines.length ? [...lines, ''] : []), closing].join('\n');
}

// True when `folderId` is `ancestorId` or lies below it (a folder cannot move into itself).
export function isWithin(folderId: string | null, ancestorId: string, folders: Pick<FolderView, 'id' | 'parent_id'>[]): boolean {
  const byId = new Map(folders.map((f) => [f.id, f.parent_id]));
  const seen = new Set<string>();
  let current = folderId;
  while (current && !seen.has(current)) {
    if (current === ancestorId) return true;
    seen.add(current);
    current = byId.get(current) ?? null;
  }
  return false;
}

export function documentIcon(type: string): string {
  return type === 'presentation' ? '📊' : type === 'mindmap' ? '🧠' : '📄';
}
