// The stored account session: which local-storage keys hold it and how to read who is
// signed in. The account service writes these keys; everything else only reads them.

import { generateUUID } from '../data/ids';
import { safeJsonStorage, safeStorage, type StorageAccess } from '../data/storage';

export const SESSION_KEYS = {
  accessToken: 'cognito_access_token',
  idToken: 'cognito_id_token',
  refreshToken: 'cognito_refresh_token',
  refreshTokenCopy: 'refresh_token',
  username: 'cognito_username',
  bearerToken: 'auth_token',
  user: 'user',
  deviceId: 'quorvel_device_id',
} as const;

export interface StoredUser {
  id: string;
  email: string;
  username: string;
  full_name?: string;
  is_active: boolean;
  is_verified: boolean;
  is_superuser: boolean;
  created_at: string;
  updated_at: string;
}

// Who is signed in, as the library sees it.
export interface AccountSource {
  hasAccessToken(): boolean;
  // The stored user's id while an access token is present; otherwise null.
  getAccountId(): string | null;
}

export function createAccountSource(storage: StorageAccess = safeStorage): AccountSource {
  const hasAccessToken = () => !!storage.getItem(SESSION_KEYS.accessToken);
  return {
    hasAccessToken,
    getAccountId() {
      if (!hasAccessToken()) return null;
      const text = storage.getItem(SESSION_KEYS.user);
      if (!text) return null;
      try {
        const user = JSON.parse(text) as Partial<StoredUser> | null;
        return user && typeof user.id === 'string' && user.id ? user.id : null;
      } catch {
        return null;
      }
    },
  };
}

export const accountSource: AccountSource = createAccountSource();

export function getStoredUser(): StoredUser | null {
  return safeJsonStorage.get<StoredUser>(SESSION_KEYS.user);
}

// getDeviceId returns this installation's random device id, made on first use.
export function getDeviceId(storage: StorageAccess = safeStorage): string {
  let id = storage.getItem(SESSION_KEYS.deviceId);
  if (!id) {
    id = generateUUID();
    storage.setItem(SESSION_KEYS.deviceId, id);
  }
  return id;
}
