import { describe, expect, it } from 'vitest';
import { PRESENCE_COLORS, hashString, presenceColor, presenceIdentity, presenceName } from './presence';
import { candidateIds, hasSyncPermission } from './syncPermission';

describe('presence identity', () => {
  it.each([
    [{ fullName: 'Ada Lovelace', username: 'ada', email: 'ada@x.org' }, 'Ada Lovelace'],
    [{ username: 'ada', email: 'ada@x.org' }, 'ada'],
    [{ email: 'grace.hopper@navy.mil' }, 'grace.hopper'],
    [{}, 'Anonymous'],
    [null, 'Anonymous'],
  ])('name of %j is %s', (user, name) => {
    expect(presenceName(user)).toBe(name);
  });

  // Expected values computed independently (Java-style String.hashCode).
  it.each([
    ['anonymous', -2095811475, '#ec4899'],
    ['usr_1', 111590470, '#3b82f6'],
    ['alice@example.com', 2145772861, '#ef4444'],
    ['', 0, '#3b82f6'],
  ])('hash of %j is %i and colour %s', (key, hash, color) => {
    expect(hashString(key)).toBe(hash);
    expect(presenceColor(key)).toBe(color);
  });

  it('colours by id, then e-mail, then "anonymous"', () => {
    expect(presenceIdentity({ id: 'usr_1', email: 'alice@example.com' }).color).toBe('#3b82f6');
    expect(presenceIdentity({ email: 'alice@example.com' }).color).toBe('#ef4444');
    expect(presenceIdentity(null)).toEqual({ name: 'Anonymous', color: '#ec4899' });
    expect(PRESENCE_COLORS).toHaveLength(10);
  });
});

describe('sync permission', () => {
  const uuid = '3f2504e0-4f89-41d3-9a0c-0305e82c3301';

  it('looks under the given id, the prefixed id and the bare id', () => {
    expect(candidateIds(uuid)).toEqual([uuid, 'doc_' + uuid]);
    expect(candidateIds('doc_' + uuid)).toEqual(['doc_' + uuid, uuid]);
  });

  it.each([
    [{ ['doc_' + uuid]: { syncStatus: 'local' as const } }, false],
    [{ [uuid]: { syncStatus: 'synced' as const } }, true],
    [{}, true],
  ])('records %j give permission %s', async (records, expected) => {
    const lookup = async (id: string) => (records as Record<string, { syncStatus: 'local' | 'synced' }>)[id];
    expect(await hasSyncPermission(uuid, lookup)).toBe(expected);
  });

  it('grants permission when the lookup fails', async () => {
    const original = console.warn;
    console.warn = () => {};
    try {
      expect(await hasSyncPermission(uuid, async () => Promise.reject(new Error('db closed')))).toBe(true);
    } finally {
      console.warn = original;
    }
  });
});
