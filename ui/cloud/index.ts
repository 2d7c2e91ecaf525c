// Public surface of the cloud client.
export * from './api-types';
export {
  ApiClient,
  ApiError,
  SessionEndedError,
  apiClient,
  errorMessage,
  isApiError,
  isSessionEnded,
  type ApiClientOptions,
  type RequestOptions,
  type TokenRefresher,
} from './api-client';
export { SESSION_KEYS, accountSource, createAccountSource, getDeviceId, getStoredUser, type AccountSource, type StoredUser } from './session-store';
export { cloudConfig, makeCloudConfig, type CloudConfig } from './config';
export { IdentityClient, IdentityError, IDENTITY_MESSAGES, isIdentityError, isTransportFailure, secretHash } from './identity-client';
export { AuthService, authService, refreshSession, nameAttributes, REFRESH_LOCK_NAME, type AuthResult, type LoginResult, type MfaChallenge, type SignupInput } from './auth-service';
export { decodeTokenPayload, needsRefresh, tokenExpiresAt } from './jwt';
