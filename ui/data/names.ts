// Naming rules shared by every folder name and document title, so that names stay
// valid as file names when documents leave the library (exports, desktop folders).

export const MAX_ENTRY_NAME_LENGTH = 30;
export const MAX_SERVICE_TITLE_LENGTH = 200;

// The nine characters Windows refuses in file names, and the C0 control characters.
// eslint-disable-next-line no-control-regex
const FORBIDDEN_CHARS = /[<>:"/\\|?*\u0000-\u001f]/g;
// eslint-disable-next-line no-control-regex
const FORBIDDEN_CHAR_TEST = /[<>:"/\\|?*\u0000-\u001f]/;
const RESERVED_DEVICE_NAME = /^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$/i;

export function isReservedDeviceName(name: string): boolean {
  return RESERVED_DEVICE_NAME.test(name);
}

// sanitizeEntryName cleans a wanted name; the result may be empty.
export function sanitizeEntryName(name: string): string {
  let out = String(name ?? '').replace(FORBIDDEN_CHARS, '');
  out = out.replace(/\s+/g, ' ').trim();
  out = out.replace(/^[. ]+/, '').replace(/[. ]+$/, '');
  out = Array.from(out).slice(0, MAX_ENTRY_NAME_LENGTH).join('').trim();
  if (isReservedDeviceName(out)) out += '_';
  return out;
}

export const NAME_MESSAGES = {
  empty: 'Name cannot be empty',
  tooLong: 'Name must be 30 characters or fewer',
  forbidden: 'Name cannot contain < > : " / \\ | ? *',
  reserved: 'That name is reserved by the system',
} as const;

// validateEntryName returns the message shown under a name field, or null when the
// name is acceptable.
export function validateEntryName(input: string): string | null {
  const name = String(input ?? '').trim();
  if (!name) return NAME_MESSAGES.empty;
  if (Array.from(name).length > MAX_ENTRY_NAME_LENGTH) return NAME_MESSAGES.tooLong;
  if (FORBIDDEN_CHAR_TEST.test(name)) return NAME_MESSAGES.forbidden;
  if (isReservedDeviceName(name)) return NAME_MESSAGES.reserved;
  return null;
}

// uniqueSiblingName makes `wanted` unique among its siblings, ignoring case; the
// caller leaves the entry itself out of `siblingNames`.
export function uniqueSiblingName(wanted: string, siblingNames: Iterable<string>): string {
  const base = sanitizeEntryName(wanted);
  const taken = new Set<string>();
  for (const name of siblingNames) taken.add(String(name ?? '').trim().toLowerCase());
  if (!base || !taken.has(base.toLowerCase())) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base} (${n})`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

// clampServiceTitle fits a title into what the cloud service accepts; local titles
// are never changed by it.
export function clampServiceTitle(title: unknown): string {
  if (typeof title !== 'string' || !title) return 'Untitled';
  const clamped = title.length > MAX_SERVICE_TITLE_LENGTH ? title.slice(0, MAX_SERVICE_TITLE_LENGTH).trimEnd() : title;
  return clamped || 'Untitled';
}
