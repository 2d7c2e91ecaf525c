/**
 * Which files the interface imports, how large they may be and how each is
 * turned into Markdown. Extensions are matched without regard to case.
 */

export type ImportKind = 'text' | 'html' | 'docx' | 'spreadsheet';

export const MB = 1024 * 1024;
export const TEXT_LIMIT = 5 * MB;
export const OFFICE_LIMIT = 10 * MB;

export interface ImportFormat {
  extension: string;
  kind: ImportKind;
  limit: number;
}

export const IMPORT_FORMATS: readonly ImportFormat[] = [
  { extension: '.md', kind: 'text', limit: TEXT_LIMIT },
  { extension: '.txt', kind: 'text', limit: TEXT_LIMIT },
  { extension: '.docx', kind: 'docx', limit: OFFICE_LIMIT },
  { extension: '.xlsx', kind: 'spreadsheet', limit: OFFICE_LIMIT },
  { extension: '.xls', kind: 'spreadsheet', limit: OFFICE_LIMIT },
  { extension: '.html', kind: 'html', limit: TEXT_LIMIT },
  { extension: '.htm', kind: 'html', limit: TEXT_LIMIT },
];

/** The list users see wherever a file was refused. */
export const SUPPORTED_TEXT = 'Supported: ' + IMPORT_FORMATS.map((f) => f.extension).join(', ');

/** The value of a file input's `accept` attribute. */
export const ACCEPT_ATTRIBUTE = IMPORT_FORMATS.map((f) => f.extension).join(',');

/** The final ".ext" of a file name in lower case, or "" when it has none. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot < 0 || dot === name.length - 1) return '';
  return name.slice(dot).toLowerCase();
}

export function formatFor(name: string): ImportFormat | null {
  const extension = fileExtension(name);
  return IMPORT_FORMATS.find((f) => f.extension === extension) ?? null;
}

/** A limit as the messages give it ("5MB"). */
export function limitText(limit: number): string {
  return `${Math.round(limit / MB)}MB`;
}

const TITLE_SUFFIX = /\.(?:md|txt|docx|xlsx|xls|html|htm)$/i;

/** The title of the document made from a file: its name without a known extension. */
export function titleFromFileName(name: string): string {
  return name.replace(TITLE_SUFFIX, '');
}

export type FileCheck =
  | { ok: true; format: ImportFormat }
  | { ok: false; reason: 'unsupported'; title: string; description: string }
  | { ok: false; reason: 'too-large'; title: string; description: string };

/** Decides whether a file may be imported at all, before anything of it is read. */
export function checkImportFile(file: { name: string; size: number }): FileCheck {
  const format = formatFor(file.name);
  if (!format) {
    return { ok: false, reason: 'unsupported', title: `Unsupported file type: ${fileExtension(file.name) || 'unknown'}`, description: SUPPORTED_TEXT };
  }
  if (file.size > format.limit) {
    return { ok: false, reason: 'too-large', title: `File too large: ${file.name}`, description: `Max size: ${limitText(format.limit)}` };
  }
  return { ok: true, format };
}
