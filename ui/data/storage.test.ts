import { afterEach, describe, expect, it, vi } from 'vitest';
import { createJsonStorageAccess, createStorageAccess } from './storage';

// A minimal Storage with a switchable quota.
class FakeStorage implements Storage {
  data = new Map<string, string>();
  full = false;
  refuseAll = false;
  get length() {
    return this.data.size;
  }
  clear() {
    this.data.clear();
  }
  key(i: number) {
    return [...this.data.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.data.has(k) ? (this.data.get(k) as string) : null;
  }
  setItem(k: string, v: string) {
    if (this.refuseAll || (this.full && k !== '__storage_test__')) throw new DOMException('quota', 'QuotaExceededError');
    this.data.set(k, v);
  }
  removeItem(k: string) {
    this.data.delete(k);
  }
}

afterEach(() => vi.restoreAllMocks());

describe('local-storage access layer', () => {
  it('uses local storage when the probe works, and removes the probe key', () => {
    const backend = new FakeStorage();
    const access = createStorageAccess(() => backend);
    access.setItem('a', '1');
    expect(backend.getItem('a')).toBe('1');
    expect(backend.getItem('__storage_test__')).toBeNull();
    expect(access.getItem('a')).toBe('1');
    expect(access.isPersistent()).toBe(true);
  });

  it('falls back to memory for the whole run when the probe fails', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const backend = new FakeStorage();
    backend.refuseAll = true;
    const access = createStorageAccess(() => backend);
    access.setItem('a', '1');
    expect(access.getItem('a')).toBe('1');
    expect(backend.data.size).toBe(0);
    expect(access.isPersistent()).toBe(false);
    expect(warn).toHaveBeenCalledWith('⚠️ localStorage unavailable, using in-memory fallback');
    access.removeItem('a');
    expect(access.getItem('a')).toBeNull();
  });

  it('falls back when there is no local storage at all', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const access = createStorageAccess(() => {
      throw new Error('SecurityError');
    });
    access.setItem('k', 'v');
    expect(access.getItem('k')).toBe('v');
  });

  it('keeps one value in memory when its write hits the quota, without serving the stale stored copy', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const backend = new FakeStorage();
    const access = createStorageAccess(() => backend);
    access.setItem('token', 'old');
    backend.full = true;
    access.setItem('token', 'new');
    expect(warn).toHaveBeenCalledWith('⚠️ localStorage.setItem failed for', 'token', ', using memory');
    expect(access.getItem('token')).toBe('new');
    // Other keys still read local storage first.
    backend.data.set('other', 'x');
    expect(access.getItem('other')).toBe('x');
    // A later run (fresh layer over the same storage) no longer sees the value.
    expect(createStorageAccess(() => backend).getItem('token')).toBeNull();
    access.removeItem('token');
    expect(access.getItem('token')).toBeNull();
  });

  it('JSON variant round-trips values and returns null for text that does not parse', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const backend = new FakeStorage();
    const json = createJsonStorageAccess(createStorageAccess(() => backend));
    json.set('obj', { a: [1, 2] });
    expect(json.get('obj')).toEqual({ a: [1, 2] });
    expect(json.get('missing')).toBeNull();
    backend.data.set('bad', '{oops');
    expect(json.get('bad')).toBeNull();
    expect(warn).toHaveBeenCalledWith('⚠️ Failed to parse JSON for key:', 'bad');
    json.remove('obj');
    expect(json.get('obj')).toBeNull();
  });
});
