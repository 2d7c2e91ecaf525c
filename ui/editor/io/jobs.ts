/**
 * The parsing that runs inside the converter worker: Word documents to HTML
 * and workbooks to rows of text. Only plain strings leave this module, so
 * nothing the parsers build (objects keyed by names from the file) reaches
 * the page. The libraries are imported here only: this module is the
 * worker's, and the page never loads them.
 */
import mammoth from 'mammoth';
import * as XLSX from '@e965/xlsx';
import type { WorkSheet as XLSXSheet } from '@e965/xlsx';
import type { SheetRows } from './spreadsheet';

export type ConvertRequest = { kind: 'docx' | 'spreadsheet'; bytes: ArrayBuffer };

export type ConvertAnswer =
  | { ok: true; kind: 'docx'; html: string; warnings: string[] }
  | { ok: true; kind: 'spreadsheet'; sheets: SheetRows[] }
  | { ok: false; error: string };

/** Rows read per sheet; the Markdown size limit applies afterwards as well. */
export const MAX_SHEET_ROWS = 100_000;

function message(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}

async function docxToHtml(bytes: ArrayBuffer): Promise<ConvertAnswer> {
  // Linked (external) images would read files or fetch addresses named by the document.
  // The browser build reads `arrayBuffer`, the Node build (tests, benchmarks) `buffer`.
  const input = { arrayBuffer: bytes, buffer: new Uint8Array(bytes) } as unknown as { arrayBuffer: ArrayBuffer };
  const result = await mammoth.convertToHtml(input, { externalFileAccess: false });
  return { ok: true, kind: 'docx', html: String(result.value), warnings: result.messages.map((m) => String(m.message)) };
}

async function workbookRows(bytes: ArrayBuffer): Promise<ConvertAnswer> {
  const workbook = XLSX.read(new Uint8Array(bytes), {
    type: 'array',
    cellFormula: false,
    cellHTML: false,
    cellStyles: false,
    bookVBA: false,
    sheetRows: MAX_SHEET_ROWS,
  });
  const sheets: SheetRows[] = [];
  for (const name of workbook.SheetNames) {
    const sheet = sheetNamed(workbook.Sheets, name);
    const rows = sheet ? XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, defval: '', raw: false }) : [];
    sheets.push({ name: String(name), rows: rows.map((row) => (Array.isArray(row) ? Array.from(row, (cell) => (cell == null ? '' : String(cell))) : [])) });
  }
  return { ok: true, kind: 'spreadsheet', sheets };
}

/**
 * The reader files sheets by name in a plain object, so a sheet named
 * "__proto__" ends up as that object's prototype rather than a property of it;
 * it is looked for there. A name never read from the file (an inherited
 * "toString") is no sheet.
 */
function sheetNamed(sheets: object, name: string): XLSXSheet | undefined {
  const found: unknown = Object.prototype.hasOwnProperty.call(sheets, name)
    ? (sheets as Record<string, unknown>)[name]
    : name === '__proto__'
      ? Object.getPrototypeOf(sheets)
      : undefined;
  return found && typeof found === 'object' && found !== Object.prototype ? (found as XLSXSheet) : undefined;
}

/** Runs one conversion; failures come back as answers, never as exceptions. */
export async function runConvertJob(request: ConvertRequest): Promise<ConvertAnswer> {
  try {
    if (request.kind === 'docx') return await docxToHtml(request.bytes);
    if (request.kind === 'spreadsheet') return await workbookRows(request.bytes);
    return { ok: false, error: 'Unknown conversion' };
  } catch (error) {
    return { ok: false, error: message(error) };
  }
}
