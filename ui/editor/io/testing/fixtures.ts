/**
 * Small import files made on the spot: Word documents as WordprocessingML
 * zipped with JSZip, workbooks by the spreadsheet library's own writer.
 */
import JSZip from 'jszip';

const CONTENT_TYPES =
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
  '</Types>';

const PACKAGE_RELS =
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
  '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>' +
  '</Relationships>';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

export function xmlText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** A paragraph, optionally in a named style ("Heading1"). */
export function wParagraph(text: string, style?: string): string {
  const props = style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : '';
  return `<w:p>${props}<w:r><w:t xml:space="preserve">${xmlText(text)}</w:t></w:r></w:p>`;
}

export interface DocxParts {
  /** The children of w:body. */
  body: string;
  /** Relationships of the document part (hyperlinks, images), as Relationship elements. */
  relationships?: string;
  /** Further files of the package. */
  extra?: Record<string, string | Uint8Array>;
}

export async function makeDocx(parts: DocxParts | string): Promise<Uint8Array> {
  const { body, relationships = '', extra = {} } = typeof parts === 'string' ? { body: parts } : parts;
  const zip = new JSZip();
  zip.file('[Content_Types].xml', CONTENT_TYPES);
  zip.file('_rels/.rels', PACKAGE_RELS);
  zip.file('word/document.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="${W}" xmlns:r="${R}"><w:body>${body}</w:body></w:document>`);
  zip.file(
    'word/_rels/document.xml.rels',
    `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${relationships}</Relationships>`,
  );
  for (const [name, data] of Object.entries(extra)) zip.file(name, data);
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}

/** A workbook with the given sheets, each a list of rows. */
export async function makeWorkbook(sheets: { name: string; rows: unknown[][] }[], bookType: 'xlsx' | 'xls' = 'xlsx'): Promise<Uint8Array> {
  const XLSX = await import('@e965/xlsx');
  const book = XLSX.utils.book_new();
  for (const sheet of sheets) {
    const data = XLSX.utils.aoa_to_sheet(sheet.rows);
    XLSX.utils.book_append_sheet(book, data, sheet.name);
    // An assignment to "__proto__" would not make a sheet: define it as the file would name it.
    Object.defineProperty(book.Sheets, sheet.name, { value: data, enumerable: true, configurable: true, writable: true });
  }
  const out = XLSX.write(book, { type: 'array', bookType }) as ArrayBuffer;
  return new Uint8Array(out);
}

/** A file as the picker hands it over, from bytes or text. */
export function fileOf(name: string, data: Uint8Array | string, size?: number): { name: string; size: number; arrayBuffer(): Promise<ArrayBuffer> } {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
  return {
    name,
    size: size ?? bytes.byteLength,
    arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer,
  };
}

/**
 * Rewrites the uncompressed size every central-directory entry declares, the
 * way a hostile archive lies about what it holds.
 */
export function declareUncompressedSize(zip: Uint8Array, size: number): Uint8Array {
  const out = zip.slice();
  const view = new DataView(out.buffer);
  for (let at = 0; at + 46 <= out.byteLength; at++) {
    if (view.getUint32(at, true) !== 0x02014b50) continue;
    view.setUint32(at + 24, size, true);
    at += 45;
  }
  return out;
}
