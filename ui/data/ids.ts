// Identifiers of the local library: a type prefix and a lower-case version 4 UUID.
// The cloud service names the same things by the bare UUID.

export const WS_PREFIX = 'ws_';
export const FLD_PREFIX = 'fld_';
export const DOC_PREFIX = 'doc_';
export const USR_PREFIX = 'usr_';
export const GUEST_PREFIX = 'guest_';

export type EntityType = 'workspace' | 'folder' | 'document' | 'user' | 'guest' | 'unknown';

// Ids that earlier releases used for their single fixed workspaces.
const LEGACY_FIXED_IDS = new Set(['guest-workspace', 'desktop-workspace']);

const ANY_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const V4_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

interface RandomSource {
  randomUUID?: () => string;
  getRandomValues?: <T extends ArrayBufferView | null>(array: T) => T;
}

function platformCrypto(): RandomSource | undefined {
  return (globalThis as { crypto?: RandomSource }).crypto;
}

// uuidFromBytes turns 16 random bytes into a version 4 UUID in the 8-4-4-4-12 grouping.
export function uuidFromBytes(bytes: Uint8Array): string {
  if (bytes.length !== 16) throw new RangeError('A UUID needs exactly 16 random bytes');
  const b = Uint8Array.from(bytes);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

// generateUUID prefers the platform's random-UUID function and falls back to its
// cryptographic random source; without either there is no safe way to make an id.
export function generateUUID(source: RandomSource | undefined = platformCrypto()): string {
  if (source?.randomUUID) return source.randomUUID().toLowerCase();
  if (source?.getRandomValues) return uuidFromBytes(source.getRandomValues(new Uint8Array(16)));
  throw new Error('No cryptographic random source available to generate a UUID');
}

export const generateWorkspaceId = (): string => WS_PREFIX + generateUUID();
export const generateFolderId = (): string => FLD_PREFIX + generateUUID();
export const generateDocumentId = (): string => DOC_PREFIX + generateUUID();
export const generateUserId = (): string => USR_PREFIX + generateUUID();
export const generateGuestUserId = (): string => GUEST_PREFIX + generateUUID();

// extractUuid returns the UUID after the first "_" when there is one; any other id
// (including one whose tail is not a UUID) comes back unchanged.
export function extractUuid(id: string): string {
  if (!id) return id;
  const cut = id.indexOf('_');
  if (cut < 0) return id;
  const tail = id.slice(cut + 1);
  return ANY_UUID.test(tail) ? tail : id;
}
export const extractUUID = extractUuid;

// toCloudId removes exactly one known prefix, so "doc_ws_…" keeps its "ws_".
export function toCloudId(id: string): string {
  for (const prefix of [DOC_PREFIX, WS_PREFIX, FLD_PREFIX]) {
    if (id.startsWith(prefix)) return id.slice(prefix.length);
  }
  return id;
}

export function toLocalDocId(id: string): string {
  return id.startsWith(DOC_PREFIX) ? id : DOC_PREFIX + id;
}

export interface CanonicalKeySource {
  id?: string;
  cloudId?: string;
  sync?: { cloudId?: string };
}

// getCanonicalDocKey gives two views of one document (local prefixed id, bare
// service id) the same key.
export function getCanonicalDocKey(doc: CanonicalKeySource): string {
  return extractUuid(doc.cloudId || doc.sync?.cloudId || doc.id || '');
}

export function isValidUUID(id: string): boolean {
  if (!id) return false;
  const cut = id.lastIndexOf('_');
  return V4_UUID.test(cut < 0 ? id : id.slice(cut + 1));
}

export function isLegacyId(id: string): boolean {
  if (!id) return true;
  if (LEGACY_FIXED_IDS.has(id)) return true;
  if ((id.startsWith('folder-') || id.startsWith('doc-')) && !id.includes('_')) return true;
  return !isValidUUID(id);
}

export function getEntityType(id: string): EntityType {
  if (!id) return 'unknown';
  if (id.startsWith(WS_PREFIX)) return 'workspace';
  if (id.startsWith(FLD_PREFIX)) return 'folder';
  if (id.startsWith(DOC_PREFIX)) return 'document';
  if (id.startsWith(USR_PREFIX)) return 'user';
  if (id.startsWith(GUEST_PREFIX)) return 'guest';
  return 'unknown';
}

// migrateLegacyId hands out a fresh id of the given kind; the old id carries no
// information worth keeping.
export function migrateLegacyId(_oldId: string, type: string): string {
  switch (type) {
    case 'workspace':
      return generateWorkspaceId();
    case 'folder':
      return generateFolderId();
    case 'document':
      return generateDocumentId();
    default:
      return generateUUID();
  }
}

export const idGenerator = {
  workspace: generateWorkspaceId,
  folder: generateFolderId,
  document: generateDocumentId,
  user: generateUserId,
  guest: generateGuestUserId,
  uuid: generateUUID,
  isValid: isValidUUID,
  isLegacy: isLegacyId,
  getType: getEntityType,
  extract: extractUuid,
  toCloud: toCloudId,
  toLocal: toLocalDocId,
  migrate: migrateLegacyId,
} as const;
