/**
 * Importing files as documents: by the picker (files over a document of the
 * same title update it) and by drop (every file a new document). Each file is
 * handled on its own and reported by a notice; one failing file never stops
 * the others.
 */
import { sanitizeEntryName } from '../../data/names';
import { checkImportFile, SUPPORTED_TEXT, titleFromFileName } from './formats';
import { convertFile, type ConversionResult, type ImportedFile } from './convertFile';
import { reimportDocument, type ReimportDeps, type ReimportOutcome } from './reimport';

export const UNTITLED_DOCUMENT = 'Untitled Document';

export type NoticeKind = 'success' | 'error' | 'warning' | 'info';
export interface NoticeOptions {
  description?: string;
  duration?: number;
}
export type Notify = (kind: NoticeKind, title: string, options?: NoticeOptions) => void;

export interface ImportLibrary {
  /** The documents of the current workspace. */
  documents(): readonly { id: string; title: string; type?: string; content?: string | null }[];
  createDocument(title: string, content: string): Promise<{ id: string }>;
  refresh(): Promise<void>;
  open(id: string): void;
}

export interface ImportEnvironment {
  library: ImportLibrary;
  notify: Notify;
  /** True while a guest views a document shared with them. */
  isGuestViewer(): boolean;
  reimport: Omit<ReimportDeps, 'saveContent'> & Partial<Pick<ReimportDeps, 'saveContent'>>;
  convert?: (file: ImportedFile) => Promise<ConversionResult>;
  delay?: (ms: number) => Promise<void>;
}

type FileOutcome = { kind: 'created'; id: string; converted: boolean } | { kind: 'updated'; converted: boolean } | { kind: 'up-to-date' } | { kind: 'failed' } | { kind: 'skipped' };

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** The document title for a file name, cleaned as every title is. */
export function importTitle(fileName: string): string {
  return sanitizeEntryName(titleFromFileName(fileName)) || UNTITLED_DOCUMENT;
}

function guestRefused(env: ImportEnvironment): boolean {
  if (!env.isGuestViewer()) return false;
  env.notify('error', 'Sign in to import documents', { description: 'You are viewing a shared document as a guest.' });
  return true;
}

/** Checks and converts a file; reports and returns null when it cannot be imported. */
async function readFile(file: ImportedFile, env: ImportEnvironment, skipUnsupported: boolean): Promise<{ content: string; converted: boolean } | 'failed' | 'skipped'> {
  const check = checkImportFile(file);
  if (!check.ok) {
    if (check.reason === 'unsupported' && skipUnsupported) return 'skipped';
    env.notify('error', check.title, { description: check.description });
    return 'failed';
  }
  const result = await (env.convert ?? ((f: ImportedFile) => convertFile(f)))(file);
  if (!result.success) {
    env.notify('error', `Failed to convert ${file.name}`, { description: result.error });
    return 'failed';
  }
  if (!result.content.trim()) {
    env.notify('warning', `File appears to be empty: ${file.name}`);
    return 'failed';
  }
  return { content: result.content, converted: check.format.kind !== 'text' };
}

function reportTotals(env: ImportEnvironment, outcomes: FileOutcome[]): { imported: number; failed: number } {
  let imported = 0;
  let converted = 0;
  let failed = 0;
  for (const outcome of outcomes) {
    if (outcome.kind === 'created' || outcome.kind === 'updated') {
      imported++;
      if (outcome.converted) converted++;
    } else if (outcome.kind === 'failed') failed++;
  }
  if (imported > 0) env.notify('success', `Imported ${plural(imported, 'document')}` + (converted > 0 ? ` (${converted} converted to Markdown)` : ''));
  if (failed > 0) env.notify('error', `Failed to import ${plural(failed, 'file')}`);
  return { imported, failed };
}

async function pickedFile(file: ImportedFile, env: ImportEnvironment): Promise<FileOutcome> {
  const read = await readFile(file, env, false);
  if (read === 'failed' || read === 'skipped') return { kind: 'failed' };
  const title = importTitle(file.name);
  const existing = env.library.documents().find((d) => d.title === title && (d.type === undefined || d.type === 'markdown'));
  if (existing) {
    const outcome: ReimportOutcome = await reimportDocument(existing, read.content, {
      ...env.reimport,
      saveContent: env.reimport.saveContent ?? (async () => {}),
    });
    if (outcome === 'up-to-date') {
      env.notify('info', `"${title}" is already up to date`, { duration: 2000 });
      return { kind: 'up-to-date' };
    }
    if (outcome === 'updated') {
      env.notify('success', `Updated "${title}" (new version created)`, { duration: 3000 });
      return { kind: 'updated', converted: read.converted };
    }
    return { kind: 'failed' };
  }
  const created = await env.library.createDocument(title, read.content);
  return { kind: 'created', id: created.id, converted: read.converted };
}

/** Imports files chosen in the picker (or handed over by the "importFile" event). */
export async function importPickedFiles(files: readonly ImportedFile[], env: ImportEnvironment): Promise<void> {
  if (guestRefused(env)) return;
  try {
    const outcomes = await Promise.all(
      files.map((file) =>
        pickedFile(file, env).catch((error: unknown): FileOutcome => {
          console.error('❌ [Import] Failed:', file.name, error);
          return { kind: 'failed' };
        }),
      ),
    );
    await (env.delay ?? sleep)(100);
    await env.library.refresh();
    // The first file of the batch that made a new document, in the order they were picked.
    const first = outcomes.find((o): o is Extract<FileOutcome, { kind: 'created' }> => o.kind === 'created');
    if (first) env.library.open(first.id);
    reportTotals(env, outcomes);
  } catch (error) {
    console.error('❌ [Import] Failed to import documents:', error);
    env.notify('error', 'Failed to import documents');
  }
}

/** Imports files dropped on the window (outside the editor): each becomes a new document. */
export async function importDroppedFiles(files: readonly ImportedFile[], env: ImportEnvironment): Promise<void> {
  if (env.isGuestViewer()) return;
  try {
    const outcomes = await Promise.all(
      files.map(async (file): Promise<FileOutcome> => {
        try {
          const read = await readFile(file, env, true);
          if (read === 'failed' || read === 'skipped') return { kind: read };
          const created = await env.library.createDocument(importTitle(file.name), read.content);
          return { kind: 'created', id: created.id, converted: read.converted };
        } catch (error) {
          console.error('❌ [Import] Failed:', file.name, error);
          return { kind: 'failed' };
        }
      }),
    );
    await (env.delay ?? sleep)(50);
    await env.library.refresh();
    const { imported, failed } = reportTotals(env, outcomes);
    const skipped = outcomes.filter((o) => o.kind === 'skipped').length;
    if (skipped > 0) {
      const what = skipped === 1 ? 'Unsupported file type' : `${skipped} unsupported files`;
      if (imported === 0 && failed === 0) env.notify('error', `Cannot open: ${what}`, { description: SUPPORTED_TEXT });
      else env.notify('warning', `Skipped ${what}`, { description: SUPPORTED_TEXT });
    }
  } catch (error) {
    console.error('❌ [Import] Failed to import documents:', error);
    env.notify('error', 'Failed to import documents');
  }
}

/** Whether a drag carries files from outside the page (not text or a sidebar item). */
export function isFileDrag(types: readonly string[] | DOMStringList | null | undefined): boolean {
  if (!types) return false;
  return Array.from(types as ArrayLike<string>).includes('Files');
}

