// Public surface of the cloud client.
export * from './api-types';
export { ApiClient, ApiError, apiClient, errorMessage, isApiError, type ApiClientOptions, type RequestOptions, type TokenRefresher } from './api-client';
export { SESSION_KEYS, accountSource, createAccountSource, getDeviceId, getStoredUser, type AccountSource, type StoredUser } from './session-store';
