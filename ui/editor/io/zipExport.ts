/**
 * Many documents out of the program at once: one ZIP archive of Markdown files
 * in the library's folder layout. Each document's text comes from its
 * collaborative state, which is newer than the record's copy. Entry names are
 * made safe to unpack on any system, and the download starts only once the
 * whole archive has been built.
 */
import JSZip from 'jszip';
import * as Y from 'yjs';
import { extractUuid } from '../../data/ids';
import { yjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { base64ToBinary, editorJsonToMarkdown, htmlToMarkdown, yjsToEditorJson, CONTENT_FRAGMENT } from '../../markdown';
import { ASSET_SCHEME } from '../core/assets';
import { inlineAsset, UNTITLED_EXPORT } from './exportDocument';
import { loaded } from './reimport';
import type { Notify } from './importFlow';

export const SELECTED_FILES = 'Selected_Files';
export const NO_DOCUMENTS = 'No documents found in this folder';

export interface ZipDocument {
  id: string;
  title: string;
  folderId: string | null;
  /** The record's Markdown. */
  content?: string | null;
  /** The record's collaborative state, base64. */
  yjsStateB64?: string | null;
  /** The document's id at the service, when it has one. */
  cloudId?: string | null;
}

export interface ZipFolder {
  id: string;
  name: string;
  parentId: string | null;
}

export type ZipScope = { kind: 'workspace'; name: string } | { kind: 'folder'; folderId: string } | { kind: 'selection'; documentIds: readonly string[] };

/** A document's Markdown and the pictures it refers to (reference → data URI). */
export interface ExportedMarkdown {
  markdown: string;
  pictures: Map<string, string>;
}

// ---- names -------------------------------------------------------------------

/** An archive's name: characters no file system takes become "_", white space is tidied, 200 characters at most. */
export function cleanArchiveName(name: string): string {
  return name
    .replace(/[<>:"/\\|?*]/g, '_')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, 200);
}

// Names Windows keeps for devices, with or without an extension.
const DEVICE_NAME = /^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])(\..*)?$/i;

/**
 * One path segment of an entry: the archive-name cleaning, then no control
 * characters, no trailing dots or spaces, no device names; nothing that could
 * climb out of the archive ("", "." and ".." become "_").
 */
export function cleanSegment(name: string): string {
  // eslint-disable-next-line no-control-regex
  let segment = cleanArchiveName(name.replace(/[\u0000-\u001f\u007f]/g, '')).replace(/[. ]+$/, '');
  if (DEVICE_NAME.test(segment)) segment = `_${segment}`;
  return segment === '' || segment === '.' || segment === '..' ? '_' : segment;
}

/** The local date and time as YYYYMMDD_HHMM. */
export function archiveStamp(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}_${two(date.getHours())}${two(date.getMinutes())}`;
}

/** Hands out names unique within one folder of the archive, ignoring case: "Notes.md", "Notes (2).md". */
class FolderNames {
  private readonly taken = new Map<string, Set<string>>();

  claim(folder: string, name: string, extension = ''): string {
    let used = this.taken.get(folder);
    if (!used) this.taken.set(folder, (used = new Set()));
    for (let n = 1; ; n++) {
      const candidate = n === 1 ? `${name}${extension}` : `${name} (${n})${extension}`;
      if (!used.has(candidate.toLowerCase())) {
        used.add(candidate.toLowerCase());
        return candidate;
      }
    }
  }
}

// ---- which documents, where --------------------------------------------------

/** The folder and every folder below it; a cycle in the parent links ends the walk. */
function folderAndBelow(folderId: string, folders: readonly ZipFolder[]): Set<string> {
  const found = new Set([folderId]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const folder of folders) {
      if (folder.parentId && found.has(folder.parentId) && !found.has(folder.id)) {
        found.add(folder.id);
        grew = true;
      }
    }
  }
  return found;
}

/** The chain of folders from the root down to `folderId`, stopping where the parent links loop. */
function folderChain(folderId: string | null, byId: ReadonlyMap<string, ZipFolder>): ZipFolder[] {
  const chain: ZipFolder[] = [];
  const seen = new Set<string>();
  for (let id = folderId; id && !seen.has(id); ) {
    seen.add(id);
    const folder = byId.get(id);
    if (!folder) break;
    chain.unshift(folder);
    id = folder.parentId;
  }
  return chain;
}

export interface ZipPlan {
  /** The archive's name, also its top folder's; the download adds ".zip". */
  name: string;
  entries: { document: ZipDocument; folder: string; fileName: string }[];
}

/** Chooses the documents of `scope` and gives each its folder and file name inside the archive. */
export function planArchive(scope: ZipScope, documents: readonly ZipDocument[], folders: readonly ZipFolder[], now: Date): ZipPlan {
  const byId = new Map(folders.map((f) => [f.id, f]));
  let chosen: ZipDocument[];
  let label: string;
  if (scope.kind === 'workspace') {
    chosen = [...documents];
    label = scope.name;
  } else if (scope.kind === 'folder') {
    const below = folderAndBelow(scope.folderId, folders);
    chosen = documents.filter((d) => d.folderId !== null && below.has(d.folderId));
    label = byId.get(scope.folderId)?.name ?? '';
  } else {
    const wanted = new Set(scope.documentIds);
    chosen = documents.filter((d) => wanted.has(d.id));
    label = SELECTED_FILES;
  }
  if (chosen.length === 0) throw new Error(NO_DOCUMENTS);
  const name = cleanSegment(cleanArchiveName(`${label}_${archiveStamp(now)}`));

  // Folder paths: each folder's name cleaned and made unique among its siblings.
  const names = new FolderNames();
  const folderPaths = new Map<string, string>();
  const pathOf = (folderId: string | null): string => {
    let path = name;
    for (const folder of folderChain(folderId, byId)) {
      const known = folderPaths.get(folder.id);
      if (known !== undefined) {
        path = known;
        continue;
      }
      path = `${path}/${names.claim(path, cleanSegment(folder.name))}`;
      folderPaths.set(folder.id, path);
    }
    return path;
  };
  const entries = chosen.map((document) => {
    const folder = scope.kind === 'selection' ? name : pathOf(document.folderId);
    const title = document.title?.trim() ? document.title : UNTITLED_EXPORT;
    const file = cleanSegment(`${title}.md`);
    const stem = file.toLowerCase().endsWith('.md') ? file.slice(0, -3) : file;
    return { document, folder, fileName: names.claim(folder, stem, '.md') };
  });
  return { name, entries };
}

// ---- each document's Markdown ------------------------------------------------

/** What the export needs of the document manager: a document's state, taken and given back. */
export interface CollaborativeDocuments {
  getDocument(id: string, options: { enableWebSocket: boolean }): { ydoc: Y.Doc; isInitialized: boolean; indexeddbProvider: { whenSynced: Promise<unknown> } };
  releaseDocument(id: string): void;
}

export interface MarkdownSourceDeps {
  manager?: CollaborativeDocuments;
  /** The service's copy of a document, for a signed-in user whose record holds no state. */
  fetchRemote?: (serviceId: string) => Promise<{ content?: string | null; yjs_state_b64?: string | null } | null>;
  signedIn?: boolean;
}

/** The pictures a Markdown text refers to, when the document holds them well formed. */
function picturesOf(markdown: string, ydoc: Y.Doc): Map<string, string> {
  const pictures = new Map<string, string>();
  if (!markdown.includes(ASSET_SCHEME)) return pictures;
  for (const [reference] of markdown.matchAll(/kavrinel:\/\/img\/[a-z0-9]+-[a-z0-9]+/g)) {
    const data = inlineAsset(ydoc, reference);
    if (data) pictures.set(reference, data);
  }
  return pictures;
}

function fragmentMarkdown(documentId: string, ydoc: Y.Doc): ExportedMarkdown | null {
  const fragment = ydoc.getXmlFragment(CONTENT_FRAGMENT);
  if (fragment.length === 0) return null;
  let markdown: string;
  try {
    markdown = editorJsonToMarkdown(yjsToEditorJson(ydoc));
  } catch (error) {
    console.warn(`[Export] Yjs→PM JSON failed for ${documentId}, trying XML toString:`, error);
    markdown = htmlToMarkdown(fragment.toString());
  }
  return markdown.trim() ? { markdown, pictures: picturesOf(markdown, ydoc) } : null;
}

/**
 * A document's Markdown for export: from its collaborative state (the live or
 * stored one, else the record's or the service's copy), else the record's text.
 * The stored state is only read: a copy is hydrated, never the document itself.
 */
export async function exportedMarkdown(document: ZipDocument, deps: MarkdownSourceDeps = {}): Promise<ExportedMarkdown> {
  const manager: CollaborativeDocuments = deps.manager ?? yjsDocumentManager;
  let content = document.content ?? '';
  let state = document.yjsStateB64 ?? null;
  if (deps.signedIn && !state && deps.fetchRemote) {
    const serviceId = document.cloudId || (document.id.startsWith('doc_') ? null : document.id);
    if (serviceId) {
      try {
        const remote = await deps.fetchRemote(serviceId);
        if (remote?.content) content = remote.content;
        if (remote?.yjs_state_b64) state = remote.yjs_state_b64;
      } catch {
        // The local copy is exported instead.
      }
    }
  }
  const fallback = { markdown: content, pictures: new Map<string, string>() };
  const id = extractUuid(document.id);
  let entry;
  try {
    entry = manager.getDocument(id, { enableWebSocket: false });
  } catch (error) {
    console.error('❌ [Export] Could not open the collaborative state of', document.id, error);
    return fallback;
  }
  try {
    if (await loaded(entry)) {
      const live = fragmentMarkdown(document.id, entry.ydoc);
      if (live) return live;
    }
    if (state) {
      const copy = new Y.Doc();
      try {
        Y.applyUpdate(copy, base64ToBinary(state));
        const stored = fragmentMarkdown(document.id, copy);
        if (stored) return stored;
      } finally {
        copy.destroy();
      }
    }
    return fallback;
  } catch (error) {
    console.error('❌ [Export] Could not read the collaborative state of', document.id, error);
    return fallback;
  } finally {
    manager.releaseDocument(id);
  }
}

// ---- the archive ---------------------------------------------------------------

const PICTURE_EXTENSIONS: Record<string, string> = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp', 'image/svg+xml': 'svg', 'image/avif': 'avif', 'image/bmp': 'bmp' };

/** Stores a document's pictures in "assets/" beside it and points its Markdown at them. */
function placePictures(zip: JSZip, folder: string, exported: ExportedMarkdown, names: FolderNames): string {
  let markdown = exported.markdown;
  for (const [reference, data] of exported.pictures) {
    const [, type, base64] = /^data:([^;]+);base64,(.*)$/s.exec(data) ?? [];
    if (!base64) continue;
    const key = reference.slice(ASSET_SCHEME.length);
    const file = names.claim(`${folder}/assets`, key, `.${PICTURE_EXTENSIONS[type.toLowerCase()] ?? 'img'}`);
    zip.file(`${folder}/assets/${file}`, base64, { base64: true });
    markdown = markdown.split(reference).join(`assets/${file}`);
  }
  return markdown;
}

export interface ZipExportDeps extends MarkdownSourceDeps {
  documents: readonly ZipDocument[];
  folders: readonly ZipFolder[];
  download(blob: Blob, fileName: string): void;
  notify: Notify;
  now?: () => Date;
  /** Told after each document has been read, for a progress line. */
  onProgress?: (done: number, total: number) => void;
}

/** Builds the whole archive of `scope` and answers its bytes with its name and document count. */
export async function buildArchive(scope: ZipScope, deps: ZipExportDeps): Promise<{ name: string; count: number; blob: Blob }> {
  const plan = planArchive(scope, deps.documents, deps.folders, (deps.now ?? (() => new Date()))());
  const zip = new JSZip();
  const pictureNames = new FolderNames();
  let done = 0;
  for (const { document, folder, fileName } of plan.entries) {
    const exported = await exportedMarkdown(document, deps);
    zip.file(`${folder}/${fileName}`, placePictures(zip, folder, exported, pictureNames));
    deps.onProgress?.(++done, plan.entries.length);
  }
  const blob = await zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 6 } });
  return { name: plan.name, count: plan.entries.length, blob };
}

/** The export a user starts from the downloads panel: the archive, then its download and a notice. */
export async function exportZip(scope: ZipScope, deps: ZipExportDeps): Promise<boolean> {
  try {
    const { name, count, blob } = await buildArchive(scope, deps);
    deps.download(blob, `${name}.zip`);
    deps.notify('success', `Downloaded ${count} ${count === 1 ? 'document' : 'documents'} from "${name}"`);
    return true;
  } catch (error) {
    if (error instanceof Error && error.message === NO_DOCUMENTS) deps.notify('error', NO_DOCUMENTS);
    else deps.notify('error', `Failed to export folder: ${error instanceof Error && error.message ? error.message : 'Unknown error'}`);
    return false;
  }
}
