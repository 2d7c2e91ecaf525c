import { describe, expect, it } from 'vitest';
import { DEVICE_ID_KEY, EnvironmentDetector } from './environmentDetector';

function memory(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
  };
}

describe('EnvironmentDetector', () => {
  it('creates the device id on the first start and reuses it later', () => {
    const storage = memory();
    const first = new EnvironmentDetector({ storage, eventTarget: null }).detect();
    expect(first.deviceId).toMatch(/^device_\d+_[0-9a-z]{9}$/);
    expect(storage.values.get(DEVICE_ID_KEY)).toBe(first.deviceId);
    const second = new EnvironmentDetector({ storage, eventTarget: null }).detect();
    expect(second.deviceId).toBe(first.deviceId);
  });

  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) Chrome/140', false, 'WEB'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)', false, 'MOBILE'],
    ['Mozilla/5.0 (Linux; Android 14)', false, 'MOBILE'],
    ['Mozilla/5.0 (Linux; Android 14)', true, 'DESKTOP'],
  ])('platform of %j (desktop mode %s) is %s', (agent, desktop, platform) => {
    const env = new EnvironmentDetector({ storage: memory(), eventTarget: null, userAgent: () => agent, isDesktopMode: () => desktop }).detect();
    expect(env.platform).toBe(platform);
  });

  it('derives the account, the cloud permission and storage keys', () => {
    const storage = memory({ device_id: 'device_1_abc', auth_token: 't', user: JSON.stringify({ id: 'u1' }) });
    const detector = new EnvironmentDetector({ storage, eventTarget: null, isOnline: () => true });
    expect(detector.getStorageKey('d')).toBe('yjs_d');
    const env = detector.detect();
    expect(env).toMatchObject({ auth: 'AUTHENTICATED', userId: 'u1', network: 'ONLINE' });
    expect(detector.isCloudSyncAllowed()).toBe(true);
    expect(detector.getStorageKey('d')).toBe('yjs_user_u1_d');

    const guest = new EnvironmentDetector({ storage: memory({ device_id: 'device_1_abc' }), eventTarget: null, isOnline: () => false });
    guest.detect();
    expect(guest.isCloudSyncAllowed()).toBe(false);
    expect(guest.getStorageKey('d')).toBe('yjs_guest_device_1_abc_d');
  });

  it('follows online, offline and storage events', () => {
    const storage = memory();
    const events = new EventTarget();
    const detector = new EnvironmentDetector({ storage, eventTarget: events, isOnline: () => true });
    detector.detect();
    const seen: string[] = [];
    detector.subscribe((env) => seen.push(`${env.network}/${env.auth}`));
    events.dispatchEvent(new Event('offline'));
    storage.values.set('auth_token', 'x');
    events.dispatchEvent(Object.assign(new Event('storage'), { key: 'auth_token' }));
    events.dispatchEvent(new Event('online'));
    expect(seen).toEqual(['OFFLINE/GUEST', 'OFFLINE/AUTHENTICATED', 'ONLINE/AUTHENTICATED']);
    detector.destroy();
  });
});
