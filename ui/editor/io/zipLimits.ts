/**
 * Word and Excel 2007+ files are ZIP archives. Before one is handed to a
 * parser, its central directory is read (nothing is inflated) and archives
 * that declare too many entries or too much content are refused: a few
 * kilobytes can otherwise declare gigabytes and take the converter down.
 */

export const MAX_ZIP_ENTRIES = 5000;
export const MAX_ZIP_UNCOMPRESSED = 200 * 1024 * 1024;

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL_HEADER = 0x02014b50;

export class ZipLimitError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ZipLimitError';
  }
}

function findEndOfDirectory(view: DataView): number {
  // The record is 22 bytes plus a comment of at most 65,535 bytes, at the very end.
  const last = view.byteLength - 22;
  const first = Math.max(0, last - 0xffff);
  for (let at = last; at >= first; at--) if (view.getUint32(at, true) === EOCD) return at;
  return -1;
}

function big(view: DataView, at: number): number {
  const value = view.getBigUint64(at, true);
  return value > BigInt(Number.MAX_SAFE_INTEGER) ? Number.MAX_SAFE_INTEGER : Number(value);
}

export interface ZipSummary {
  entries: number;
  uncompressed: number;
}

/** Reads what the archive declares, or throws a `ZipLimitError` saying why it is refused. */
export function checkZipLimits(input: ArrayBuffer | Uint8Array, label = 'file'): ZipSummary {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const notZip = () => new ZipLimitError(`The ${label} is damaged or not a ${label} (no ZIP directory found)`);
  if (view.byteLength < 22) throw notZip();
  const end = findEndOfDirectory(view);
  if (end < 0) throw notZip();
  let entries = view.getUint16(end + 10, true);
  let offset = view.getUint32(end + 16, true);
  if ((entries === 0xffff || offset === 0xffffffff) && end >= 20 && view.getUint32(end - 20, true) === ZIP64_LOCATOR) {
    const record = big(view, end - 12);
    if (record + 56 > view.byteLength || view.getUint32(record, true) !== ZIP64_EOCD) throw notZip();
    entries = big(view, record + 32);
    offset = big(view, record + 48);
  }
  if (entries > MAX_ZIP_ENTRIES) throw new ZipLimitError(`The ${label} has too many parts (${entries}; at most ${MAX_ZIP_ENTRIES})`);
  let total = 0;
  let at = offset;
  for (let i = 0; i < entries; i++) {
    if (at + 46 > view.byteLength || view.getUint32(at, true) !== CENTRAL_HEADER) throw notZip();
    let size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    if (size === 0xffffffff) {
      // The real size sits in the ZIP64 extra field (id 1), first of its values.
      let extra = at + 46 + nameLength;
      const extraEnd = Math.min(extra + extraLength, view.byteLength);
      while (extra + 4 <= extraEnd) {
        const id = view.getUint16(extra, true);
        const length = view.getUint16(extra + 2, true);
        if (id === 1 && extra + 12 <= extraEnd) {
          size = big(view, extra + 4);
          break;
        }
        extra += 4 + length;
      }
    }
    total += size;
    if (total > MAX_ZIP_UNCOMPRESSED) throw new ZipLimitError(`The ${label} declares more than ${MAX_ZIP_UNCOMPRESSED / 1024 / 1024} MB of content`);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return { entries, uncompressed: total };
}
