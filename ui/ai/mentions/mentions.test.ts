import { describe, expect, it } from 'vitest';
import { activeMentionQuery, insertMention, pickerEntries, resolveMentions, typedMentions, type MentionLibrary } from './mentions';

const library: MentionLibrary = {
  folders: [
    { id: 'f1', name: 'docs' },
    { id: 'f2', name: 'docs-archive' },
    { id: 'f3', name: 'My Notes' },
    { id: 'f4', name: 'Twin' },
    { id: 'f5', name: 'twin' },
  ],
  documents: [
    { id: 'd1', title: 'Overview', folderId: 'f1', content: 'Intro text' },
    { id: 'd2', title: 'my', folderId: null },
    { id: 'd3', title: 'Readme.md', folderId: null, content: 'read me' },
    { id: 'd4', title: 'Notes', folderId: 'f3' },
  ],
};

describe('typed mentions', () => {
  it.each([
    ['@docs please', ['docs']],
    ['write to me@example.com', []],
    ['see (@Readme.md) and @docs, @docs again.', ['Readme.md', 'docs']],
    ['end of sentence @docs.', ['docs']],
    ['no mention here', []],
  ])('%s', (text, want) => expect(typedMentions(text)).toEqual(want));
});

describe('resolving mentions', () => {
  it.each([
    { name: 'exact folder name, not a folder containing it', text: '@docs-archive tidy', folders: ['f2'], files: [], ambiguous: [] },
    { name: 'a shorter name does not reach a longer one', text: '@doc tidy', folders: [], files: [], ambiguous: [] },
    { name: 'a typed name with spaces cannot be carried: "@My Notes" is the document "my"', text: '@My Notes', folders: [], files: ['d2'], ambiguous: [] },
    { name: 'document by exact title with an extension', text: 'use @readme.md', folders: [], files: ['d3'], ambiguous: [] },
    { name: 'two entries with one name are reported', text: '@twin', folders: [], files: [], ambiguous: ['twin'] },
    { name: 'an e-mail address mentions nothing', text: 'mail me@docs', folders: [], files: [], ambiguous: [] },
  ])('$name', ({ text, folders, files, ambiguous }) => {
    const r = resolveMentions(text, [], library);
    expect([r.folders.map((f) => f.id), r.files.map((f) => f.id), r.ambiguous]).toEqual([folders, files, ambiguous]);
  });

  it('a picked entry is kept by id, so a name with spaces resolves to it alone', () => {
    const r = resolveMentions('@My Notes summarise', [{ kind: 'folder', id: 'f3', name: 'My Notes' }], library);
    expect(r.folders).toEqual([{ id: 'f3', title: 'My Notes', documents: [{ id: 'd4', title: 'Notes', path: '/My Notes/Notes', content: '' }] }]);
    expect(r.files).toEqual([]);
  });

  it('a picked entry removed from the text or from the library is dropped', () => {
    expect(resolveMentions('nothing', [{ kind: 'folder', id: 'f1', name: 'docs' }], library).folders).toEqual([]);
    expect(resolveMentions('@gone', [{ kind: 'folder', id: 'fX', name: 'gone' }], library).folders).toEqual([]);
  });
});

describe('the picker', () => {
  it('finds the fragment before the caret only at a word start', () => {
    expect(activeMentionQuery('see @do', 7)).toEqual({ start: 4, query: 'do' });
    expect(activeMentionQuery('me@do', 5)).toBeNull();
    expect(activeMentionQuery('@do more', 8)).toBeNull();
    expect(activeMentionQuery('@', 1)).toEqual({ start: 0, query: '' });
  });

  it('lists folders first, filtered by substring, at most ten', () => {
    expect(pickerEntries('o', library).map((e) => e.id)).toEqual(['f1', 'f2', 'f3', 'd1', 'd4']);
    const many: MentionLibrary = { folders: Array.from({ length: 12 }, (_, i) => ({ id: `f${i}`, name: `f${i}` })), documents: [] };
    expect(pickerEntries('', many)).toHaveLength(10);
  });

  it('replaces the fragment by the name and a space', () => {
    expect(insertMention('see @do now', 4, 7, 'My Notes')).toEqual({ text: 'see @My Notes  now', caret: 14 });
  });
});
