import { describe, expect, it } from 'vitest';
import {
  extractUuid,
  extractUUID,
  generateDocumentId,
  generateFolderId,
  generateGuestUserId,
  generateUUID,
  generateUserId,
  generateWorkspaceId,
  getCanonicalDocKey,
  getEntityType,
  idGenerator,
  isLegacyId,
  isValidUUID,
  migrateLegacyId,
  toCloudId,
  toLocalDocId,
  uuidFromBytes,
} from './ids';

const U = '3f2b8c1e-9d4a-4b7e-8c21-5a6f7e8d9c0b';
const V1 = 'a8098c1a-f86e-11da-bd1a-00112444be1e';
const V4_SHAPE = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('extractUuid', () => {
  it.each([
    ['', ''],
    [`doc_${U}`, U],
    [`ws_${U}`, U],
    [`doc_${U.toUpperCase()}`, U.toUpperCase()],
    [`doc_${V1}`, V1], // any version
    ['doc_not-a-uuid', 'doc_not-a-uuid'],
    [U, U], // no "_": unchanged
    ['plainid', 'plainid'],
    [`doc_ws_${U}`, `doc_ws_${U}`], // after the FIRST "_" is "ws_…", not a UUID
  ])('%j -> %j', (input, expected) => {
    expect(extractUuid(input)).toBe(expected);
    expect(extractUUID(input)).toBe(expected);
  });
});

describe('toCloudId and toLocalDocId', () => {
  it.each([
    [`doc_${U}`, U],
    [`ws_${U}`, U],
    [`fld_${U}`, U],
    [`doc_ws_${U}`, `ws_${U}`], // one prefix only
    [`usr_${U}`, `usr_${U}`],
    [U, U],
  ])('toCloudId(%j) = %j', (input, expected) => expect(toCloudId(input)).toBe(expected));

  it.each([
    [U, `doc_${U}`],
    [`doc_${U}`, `doc_${U}`],
  ])('toLocalDocId(%j) = %j', (input, expected) => expect(toLocalDocId(input)).toBe(expected));
});

describe('getCanonicalDocKey', () => {
  it.each([
    [{ id: `doc_${U}` }, U],
    [{ id: U }, U],
    [{ id: 'doc_x', cloudId: U }, U],
    [{ id: 'doc_x', sync: { cloudId: `doc_${U}` } }, U],
    [{ id: 'doc_x', cloudId: U, sync: { cloudId: 'other' } }, U],
    [{}, ''],
  ])('%j -> %j', (doc, expected) => expect(getCanonicalDocKey(doc)).toBe(expected));
});

describe('isValidUUID and isLegacyId', () => {
  it.each([
    [`fld_${U.toUpperCase()}`, true],
    [`doc_${U}`, true],
    [U, true],
    [`doc_${V1}`, false], // version 1 refused
    [`ws_${U.slice(0, 19)}c${U.slice(20)}`, false], // variant nibble c
    ['', false],
    ['doc_', false],
    [`a_b_${U}`, true], // part after the LAST "_"
  ])('isValidUUID(%j) = %j', (id, expected) => expect(isValidUUID(id)).toBe(expected));

  it.each([
    ['', true],
    ['guest-workspace', true],
    ['folder-123', true],
    ['doc-abc', true],
    [`ws_${V1}`, true],
    ['whatever', true],
    [`ws_${U}`, false],
    [`doc_${U}`, false],
    [U, false],
  ])('isLegacyId(%j) = %j', (id, expected) => expect(isLegacyId(id)).toBe(expected));
});

describe('getEntityType', () => {
  it.each([
    [`ws_${U}`, 'workspace'],
    [`fld_${U}`, 'folder'],
    [`doc_${U}`, 'document'],
    [`usr_${U}`, 'user'],
    [`guest_${U}`, 'guest'],
    [`tab_${U}`, 'unknown'],
    [U, 'unknown'],
    ['', 'unknown'],
  ])('%j -> %s', (id, expected) => expect(getEntityType(id)).toBe(expected));
});

describe('generators', () => {
  it('prefix a lower-case version 4 UUID', () => {
    const cases: [() => string, string][] = [
      [generateWorkspaceId, 'ws_'],
      [generateFolderId, 'fld_'],
      [generateDocumentId, 'doc_'],
      [generateUserId, 'usr_'],
      [generateGuestUserId, 'guest_'],
      [generateUUID, ''],
    ];
    for (const [make, prefix] of cases) {
      const id = make();
      expect(id.startsWith(prefix)).toBe(true);
      expect(id.slice(prefix.length)).toMatch(V4_SHAPE);
      expect(isValidUUID(id)).toBe(true);
      expect(isLegacyId(id)).toBe(false);
    }
    expect(generateDocumentId()).not.toBe(generateDocumentId());
  });

  it('fall back to the random source and set version and variant bits', () => {
    const fromBytes = generateUUID({ getRandomValues: <T extends ArrayBufferView | null>(a: T) => {
      (a as unknown as Uint8Array).fill(0xff);
      return a;
    } });
    expect(fromBytes).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    expect(uuidFromBytes(new Uint8Array(16))).toBe('00000000-0000-4000-8000-000000000000');
  });

  it('fail without any random source', () => {
    expect(() => generateUUID({})).toThrow(/random/);
  });

  it('migrateLegacyId makes a fresh id of the kind', () => {
    expect(getEntityType(migrateLegacyId('guest-workspace', 'workspace'))).toBe('workspace');
    expect(getEntityType(migrateLegacyId('folder-1', 'folder'))).toBe('folder');
    expect(getEntityType(migrateLegacyId('doc-1', 'document'))).toBe('document');
    const plain = migrateLegacyId('x', 'tab');
    expect(plain).toMatch(V4_SHAPE);
  });

  it('idGenerator gathers the functions', () => {
    expect(Object.keys(idGenerator).sort()).toEqual(
      ['workspace', 'folder', 'document', 'user', 'guest', 'uuid', 'isValid', 'isLegacy', 'getType', 'extract', 'toCloud', 'toLocal', 'migrate'].sort(),
    );
    expect(idGenerator.toCloud(`doc_${U}`)).toBe(U);
  });
});
