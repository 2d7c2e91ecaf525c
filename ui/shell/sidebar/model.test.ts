import { describe, expect, it } from 'vitest';
import { toDocumentView } from '../../data/records';
import { filterDocuments, folderDeleteMessage, isWithin, showMoreLabel, subtreeCounts } from './model';

describe('sidebar rules', () => {
  it('delete confirmation texts', () => {
    const cases: [number, number, string][] = [
      [0, 0, 'Delete "Notes"?\n\nThis folder is empty.'],
      [1, 0, 'Delete "Notes"?\n\n📁 1 subfolder will be deleted.\n\n⚠️ This action cannot be undone!'],
      [0, 1, 'Delete "Notes"?\n\n📄 1 document will be deleted.\n\n⚠️ This action cannot be undone!'],
      [2, 5, 'Delete "Notes"?\n\n📁 2 subfolders will be deleted.\n📄 5 documents will be deleted.\n\n⚠️ This action cannot be undone!'],
      [0, 0 + 3, 'Delete "Notes"?\n\n📄 3 documents will be deleted.\n\n⚠️ This action cannot be undone!'],
    ];
    for (const [folders, docs, text] of cases) expect(folderDeleteMessage('Notes', folders, docs), `${folders}/${docs}`).toBe(text);
  });

  it('counts every nested level', () => {
    const folders = [
      { id: 'a', parent_id: null },
      { id: 'b', parent_id: 'a' },
      { id: 'c', parent_id: 'b' },
      { id: 'd', parent_id: null },
    ];
    const docs = [{ folderId: 'a' }, { folderId: 'c' }, { folderId: 'c' }, { folderId: 'd' }, { folderId: null }];
    expect(subtreeCounts('a', folders, docs)).toEqual({ subfolders: 2, documents: 3 });
    expect(subtreeCounts('d', folders, docs)).toEqual({ subfolders: 0, documents: 1 });
    expect(isWithin('c', 'a', folders)).toBe(true);
    expect(isWithin('d', 'a', folders)).toBe(false);
    expect(isWithin(null, 'a', folders)).toBe(false);
  });

  it('paging label', () => {
    const cases: [number, number, string | null][] = [
      [20, 20, null],
      [20, 21, 'Show 1 more (1 remaining)'],
      [20, 75, 'Show 20 more (55 remaining)'],
      [40, 55, 'Show 15 more (15 remaining)'],
    ];
    for (const [shown, total, label] of cases) expect(showMoreLabel(shown, total)).toBe(label);
  });

  it('filters: all, recent (10 newest opened), starred; a search replaces the filter', () => {
    const docs = Array.from({ length: 14 }, (_, i) =>
      toDocumentView({
        id: `d${i}`,
        title: `Doc ${i}`,
        content: i === 3 ? 'Contains NEEDLE' : '',
        starred: i % 5 === 0,
        lastOpenedAt: i < 12 ? new Date(Date.UTC(2025, 0, 1, 0, i)).toISOString() : undefined,
      }),
    );
    expect(filterDocuments(docs, 'all', '')).toHaveLength(14);
    expect(filterDocuments(docs, 'recent', '').map((d) => d.id)).toEqual(['d11', 'd10', 'd9', 'd8', 'd7', 'd6', 'd5', 'd4', 'd3', 'd2']);
    expect(filterDocuments(docs, 'starred', '').map((d) => d.id)).toEqual(['d0', 'd5', 'd10']);
    expect(filterDocuments(docs, 'starred', 'needle').map((d) => d.id)).toEqual(['d3']);
    expect(filterDocuments(docs, 'recent', 'doc 1').map((d) => d.id)).toEqual(['d1', 'd10', 'd11', 'd12', 'd13']);
  });
});
