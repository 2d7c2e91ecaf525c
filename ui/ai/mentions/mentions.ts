// Mentions of folders and documents in a request ("@Guides"). A picked entry is kept by
// its id, so names with spaces or shared words never resolve to a different entry; a
// typed mention must start a word ("me@example.com" mentions nothing) and equal a name
// exactly (ignoring case), and one that fits several entries is reported, not guessed.

export type MentionKind = 'folder' | 'document';

export interface MentionEntry {
  kind: MentionKind;
  id: string;
  name: string;
}

export interface LibraryFolder {
  id: string;
  name: string;
  parentId?: string | null;
}

export interface LibraryDocument {
  id: string;
  title: string;
  folderId?: string | null;
  content?: string;
}

export interface MentionLibrary {
  folders: readonly LibraryFolder[];
  documents: readonly LibraryDocument[];
}

export interface MentionedFolder {
  id: string;
  title: string;
  documents: { id: string; title: string; path: string; content: string }[];
}

export interface MentionedFile {
  id: string;
  title: string;
  content: string;
}

export interface ResolvedMentions {
  folders: MentionedFolder[];
  files: MentionedFile[];
  // Typed names that fit more than one entry.
  ambiguous: string[];
}

export const MAX_PICKER_ENTRIES = 10;

// `@` at the start of the text or after white space or an opening bracket, then name characters.
const TYPED_MENTION = /(?<=^|[\s([{"'])@([\w\-./]+(?:\.\w+)?)/gu;

/** typedMentions lists the distinct names typed after `@` at a word start, trailing dots removed. */
export function typedMentions(text: string): string[] {
  const names = new Set<string>();
  for (const m of text.matchAll(TYPED_MENTION)) {
    const name = m[1]!.replace(/[.]+$/, '');
    if (name) names.add(name);
  }
  return [...names];
}

/**
 * activeMentionQuery finds the mention being typed just before the caret: the text after
 * `@` when that `@` starts a word and nothing but name characters follow it; null otherwise.
 */
export function activeMentionQuery(text: string, caret: number): { start: number; query: string } | null {
  const before = text.slice(0, caret);
  const m = /(?:^|[\s([{"'])@([^\s@]*)$/u.exec(before);
  if (!m) return null;
  const query = m[1]!;
  return { start: caret - query.length - 1, query };
}

/** pickerEntries lists the folders, then the documents, whose names hold the query (ignoring case), at most ten. */
export function pickerEntries(query: string, library: MentionLibrary): MentionEntry[] {
  const q = query.toLowerCase();
  const folders = library.folders.filter((f) => f.name.toLowerCase().includes(q)).map((f): MentionEntry => ({ kind: 'folder', id: f.id, name: f.name }));
  const documents = library.documents.filter((d) => d.title.toLowerCase().includes(q)).map((d): MentionEntry => ({ kind: 'document', id: d.id, name: d.title }));
  return [...folders, ...documents].slice(0, MAX_PICKER_ENTRIES);
}

/** insertMention replaces the typed fragment from `start` to the caret by `@<name> `. */
export function insertMention(text: string, start: number, caret: number, name: string): { text: string; caret: number } {
  const inserted = `@${name} `;
  return { text: text.slice(0, start) + inserted + text.slice(caret), caret: start + inserted.length };
}

function folderEntry(folder: LibraryFolder, library: MentionLibrary): MentionedFolder {
  const documents = library.documents
    .filter((d) => (d.folderId ?? null) === folder.id)
    .map((d) => ({ id: d.id, title: d.title, path: `/${folder.name}/${d.title}`, content: d.content ?? '' }));
  return { id: folder.id, title: folder.name, documents };
}

/**
 * resolveMentions turns the request's mentions into folder and file entries: picked entries
 * still named in the text (by id), then typed names that equal exactly one folder or, failing
 * that, exactly one document. Entries that are gone from the library are dropped.
 */
export function resolveMentions(text: string, picked: readonly MentionEntry[], library: MentionLibrary): ResolvedMentions {
  const out: ResolvedMentions = { folders: [], files: [], ambiguous: [] };
  const seen = new Set<string>();
  const add = (kind: MentionKind, id: string) => {
    if (seen.has(id)) return;
    if (kind === 'folder') {
      const folder = library.folders.find((f) => f.id === id);
      if (!folder) return;
      seen.add(id);
      out.folders.push(folderEntry(folder, library));
    } else {
      const doc = library.documents.find((d) => d.id === id);
      if (!doc) return;
      seen.add(id);
      out.files.push({ id: doc.id, title: doc.title, content: doc.content ?? '' });
    }
  };
  const pickedNames = new Set<string>();
  for (const entry of picked) {
    if (!text.includes(`@${entry.name}`)) continue;
    pickedNames.add(entry.name.toLowerCase());
    add(entry.kind, entry.id);
  }
  for (const name of typedMentions(text)) {
    const lower = name.toLowerCase();
    // A picked name with spaces also shows up typed as its first word; the pick decides.
    if ([...pickedNames].some((p) => p === lower || p.startsWith(`${lower} `))) continue;
    const folders = library.folders.filter((f) => f.name.toLowerCase() === lower);
    const documents = library.documents.filter((d) => d.title.toLowerCase() === lower);
    if (folders.length > 1 || (!folders.length && documents.length > 1)) {
      out.ambiguous.push(name);
      continue;
    }
    if (folders.length === 1) add('folder', folders[0]!.id);
    else if (documents.length === 1) add('document', documents[0]!.id);
  }
  return out;
}
