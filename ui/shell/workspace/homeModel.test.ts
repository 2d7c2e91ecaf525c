import { describe, expect, it } from 'vitest';
import type { LibraryDocument, LibraryFolder } from '../library/library';
import { documentPath, documentsOfChip, folderChips, initialContent, parseWorkspacePath, sortDocuments } from './homeModel';

const day = (n: number) => new Date(Date.UTC(2026, 0, n));
function doc(id: string, over: Partial<LibraryDocument> = {}): LibraryDocument {
  return { id, title: id, type: 'markdown', folderId: null, createdAt: day(1), updatedAt: day(1), ...over };
}

const docs: LibraryDocument[] = [
  doc('a', { title: 'zebra notes', type: 'presentation', createdAt: day(3), updatedAt: day(10) }),
  doc('b', { title: 'Apple', type: 'mindmap', createdAt: day(5), updatedAt: day(4), lastOpenedAt: day(20), folderId: 'f1' }),
  doc('c', { title: 'banana 10', type: 'markdown', createdAt: day(1), updatedAt: day(12), folderId: 'f1' }),
  doc('d', { title: 'banana 9', type: 'markdown', createdAt: day(2), updatedAt: day(2), folderId: 'f2' }),
];
const folders: LibraryFolder[] = [
  { id: 'f2', name: 'Later', icon: '📁', parentId: null, position: 1 },
  { id: 'f1', name: 'Getting Started', icon: '📁', parentId: null, position: 0 },
  { id: 'f3', name: 'Nested', icon: '📁', parentId: 'f1', position: 0 },
];

describe('home view rules', () => {
  it.each([
    // last opened time, else last update time, newest first
    ['recent', ['b', 'c', 'a', 'd']],
    // title in locale order (case-insensitive, numbers by value)
    ['alphabetical', ['b', 'd', 'c', 'a']],
    ['created', ['b', 'a', 'd', 'c']],
    // type name in locale order: Markdown, Mind map, Presentation
    ['type', ['c', 'd', 'b', 'a']],
  ] as const)('sort order %s', (order, ids) => {
    expect(sortDocuments(docs, order).map((d) => d.id)).toEqual(ids);
  });

  it('offers all, Unfiled and one chip per top-level folder with counts', () => {
    expect(folderChips(docs, folders)).toEqual([
      { id: 'all', label: 'All', count: 4 },
      { id: 'unfiled', label: 'Unfiled', count: 1 },
      { id: 'f1', label: 'Getting Started', icon: '📁', count: 2 },
      { id: 'f2', label: 'Later', icon: '📁', count: 1 },
    ]);
    expect(documentsOfChip(docs, 'unfiled').map((d) => d.id)).toEqual(['a']);
    expect(documentsOfChip(docs, 'f1').map((d) => d.id)).toEqual(['b', 'c']);
  });

  it('gives new documents their initial content', () => {
    expect(initialContent('markdown', 'Plan')).toBe('# Plan\n\n');
    expect(JSON.parse(initialContent('mindmap', 'Plan'))).toEqual({
      nodes: [{ id: '1', type: 'mindNode', data: { label: 'Plan' }, position: { x: 500, y: 300 } }],
      edges: [],
    });
    expect(JSON.parse(initialContent('presentation', 'Talk'))).toEqual({
      title: 'Talk',
      slides: [{ layout: 'title', content: { title: 'Talk', subtitle: '' }, order: 0 }],
    });
  });

  it.each([
    ['/workspace', null, 'home'],
    ['/workspace/doc/doc_1/edit', 'doc_1', 'edit'],
    ['/workspace/doc/doc_1/mindmap', 'doc_1', 'mindmap'],
  ])('reads %s', (path, id, view) => {
    expect(parseWorkspacePath(path)).toEqual({ documentId: id, view });
  });
});

describe('documentPath', () => {
  it.each([
    ['markdown', '/workspace/doc/d1/edit'],
    ['mindmap', '/workspace/doc/d1/mindmap'],
    ['presentation', '/workspace/doc/d1/slides'],
  ] as const)('a %s document opens at %s', (type, path) => {
    expect(documentPath({ id: 'd1', type })).toBe(path);
  });
});
