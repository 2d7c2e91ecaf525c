// The one HTTP client of the cloud service. It adds the platform, device and bearer
// headers, turns failed answers into { message, status, details }, and answers an
// expired token with one shared refresh and one repetition of the request.

import { safeStorage, type StorageAccess } from '../data/storage';
import { hasDesktopBridge } from '../platform/bridge/client';
import {
  DEFAULT_API_BASE_URL,
  HEADER_AUTHORIZATION,
  HEADER_CLIENT_PLATFORM,
  HEADER_CONTENT_TYPE,
  HEADER_DEVICE_ID,
  apiPaths,
  type ApiErrorBody,
  type ApiErrorShape,
  type ValidationErrorEntry,
} from './api-types';
import { cloudConfig } from './config';
import { needsRefresh, tokenExpiresAt } from './jwt';
import { SESSION_KEYS, getDeviceId } from './session-store';

export class ApiError extends Error implements ApiErrorShape {
  readonly status: number;
  readonly details: unknown;
  constructor(message: string, status: number, details: unknown) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.details = details;
  }
}

export function isApiError(error: unknown): error is ApiErrorShape {
  return !!error && typeof error === 'object' && typeof (error as ApiErrorShape).status === 'number' && 'message' in error;
}

// Renews the session; on success the new bearer token is stored (setToken) and the
// client repeats the request with it. The account session provides it. It throws a
// SessionEndedError when the identity provider refused the session; any other
// failure (timeout, lost network) leaves the session as it is.
export type TokenRefresher = () => Promise<unknown>;

// The session is over: an authoritative refusal, not a failure to reach anyone.
// `announced` is set when "auth:unauthorized" was already dispatched for it.
export class SessionEndedError extends Error {
  readonly announced: boolean;
  constructor(message: string, announced = false) {
    super(message);
    this.name = 'SessionEndedError';
    this.announced = announced;
  }
}

export function isSessionEnded(error: unknown): error is SessionEndedError {
  return error instanceof SessionEndedError;
}

export interface ApiClientOptions {
  baseUrl?: string;
  fetch?: typeof fetch;
  storage?: StorageAccess;
  // The bridge test (true inside the desktop host); the host's bridge object by default.
  isDesktopHost?: () => boolean;
  refreshToken?: TokenRefresher | null;
  // Where "auth:unauthorized" is dispatched; the window by default.
  events?: EventTarget;
}

export interface RequestOptions {
  headers?: Record<string, string>;
  // Cancels the request (and a repetition after a refresh); the call rejects with an AbortError.
  signal?: AbortSignal;
}

// 401 on these paths means wrong credentials, not an expired token.
const NO_REFRESH_PATHS = [apiPaths.authRefresh(), apiPaths.authLogin(), apiPaths.authRegister()];

function configuredBaseUrl(): string {
  return cloudConfig.apiBaseUrl || DEFAULT_API_BASE_URL;
}

function defaultEvents(): EventTarget | undefined {
  return typeof window !== 'undefined' ? window : undefined;
}

function pathOnly(path: string): string {
  const cut = path.search(/[?#]/);
  return cut < 0 ? path : path.slice(0, cut);
}

// errorMessage reads the message out of a failed answer's body.
export function errorMessage(status: number, statusText: string, body: ApiErrorBody | undefined, isJson: boolean): string {
  if (!isJson || !body || typeof body !== 'object') return statusText || `Request failed with status ${status}`;
  const detail = body.detail;
  if (status === 422 && Array.isArray(detail)) {
    return detail
      .map((entry: ValidationErrorEntry) => {
        const loc = Array.isArray(entry?.loc) && entry.loc.length ? entry.loc[entry.loc.length - 1] : 'field';
        return `${loc}: ${entry?.msg || 'Validation error'}`;
      })
      .join(', ');
  }
  if (typeof detail === 'string') return detail;
  if (typeof body.message === 'string' && body.message) return body.message;
  return statusText || 'Request failed';
}

// Only a readable token with an expiry counts: an opaque bearer is left to the service.
function isExpiring(token: string | null): boolean {
  return !!token && tokenExpiresAt(token) !== null && needsRefresh(token);
}

export class ApiClient {
  private baseUrl: string;
  private readonly fetchImpl: typeof fetch;
  private readonly storage: StorageAccess;
  private isDesktopHost: () => boolean;
  private refresher: TokenRefresher | null;
  private readonly events: EventTarget | undefined;
  // One refresh at a time; concurrent 401s wait on the same one.
  private refreshing: Promise<void> | null = null;

  constructor(options: ApiClientOptions = {}) {
    this.baseUrl = options.baseUrl ?? configuredBaseUrl();
    this.fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.storage = options.storage ?? safeStorage;
    this.isDesktopHost = options.isDesktopHost ?? (() => hasDesktopBridge());
    this.refresher = options.refreshToken ?? null;
    this.events = options.events ?? defaultEvents();
  }

  getBaseUrl(): string {
    return this.baseUrl;
  }
  setBaseUrl(url: string): void {
    this.baseUrl = url.replace(/\/+$/, '');
  }
  setRefreshHandler(refresher: TokenRefresher | null): void {
    this.refresher = refresher;
  }
  setPlatformProbe(isDesktopHost: () => boolean): void {
    this.isDesktopHost = isDesktopHost;
  }

  setToken(token: string): void {
    this.storage.setItem(SESSION_KEYS.bearerToken, token);
  }
  clearToken(): void {
    this.storage.removeItem(SESSION_KEYS.bearerToken);
  }
  getToken(): string | null {
    return this.storage.getItem(SESSION_KEYS.bearerToken);
  }

  get<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
    return this.request<T>('GET', path, undefined, options.headers, options.signal);
  }
  post<T = unknown>(path: string, body?: unknown, options: RequestOptions = {}): Promise<T> {
    return this.request<T>('POST', path, body, options.headers, options.signal);
  }
  put<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.request<T>('PUT', path, body);
  }
  patch<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.request<T>('PATCH', path, body);
  }
  delete<T = unknown>(path: string): Promise<T> {
    return this.request<T>('DELETE', path);
  }

  // uploadFile sends multipart form data; the browser sets its own content type.
  uploadFile<T = unknown>(path: string, file: Blob, fields: Record<string, string> = {}): Promise<T> {
    return this.send<T>(path, () => {
      const form = new FormData();
      form.append('file', file);
      for (const [name, value] of Object.entries(fields)) form.append(name, value);
      return { method: 'POST', headers: this.headers(false), body: form };
    });
  }

  private request<T>(method: string, path: string, body?: unknown, extraHeaders?: Record<string, string>, signal?: AbortSignal): Promise<T> {
    return this.send<T>(path, () => ({
      method,
      headers: { ...this.headers(true), ...(extraHeaders ?? {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
      ...(signal ? { signal } : {}),
    }));
  }

  private headers(json: boolean): Record<string, string> {
    const headers: Record<string, string> = {};
    if (json) headers[HEADER_CONTENT_TYPE] = 'application/json';
    const desktop = this.isDesktopHost();
    headers[HEADER_CLIENT_PLATFORM] = desktop ? 'desktop' : 'web';
    if (desktop) headers[HEADER_DEVICE_ID] = getDeviceId(this.storage);
    const token = this.getToken();
    if (token) headers[HEADER_AUTHORIZATION] = `Bearer ${token}`;
    return headers;
  }

  // `init` is rebuilt for the repetition so that it carries the refreshed token.
  // Only an authoritative answer ends the session: the refresh refused, or 401 again
  // on the repeated request. A refresh that could not reach the provider, or a
  // repetition that fails otherwise, fails this request and keeps the session.
  private async send<T>(path: string, init: () => RequestInit): Promise<T> {
    const url = this.baseUrl + path;
    // A bearer that is known to run out renews before the request leaves: a burst of
    // calls then costs one refresh instead of a refused round trip each.
    if (this.refresher && !NO_REFRESH_PATHS.includes(pathOnly(path)) && isExpiring(this.getToken())) {
      try {
        await this.refreshOnce();
      } catch (error) {
        if (!isSessionEnded(error)) throw error;
        this.giveUp(path, error.announced);
        throw error;
      }
    }
    const sentToken = this.getToken();
    const response = await this.fetchImpl(url, init());
    if (response.status === 401 && sentToken && !NO_REFRESH_PATHS.includes(pathOnly(path))) {
      const firstError = await this.toError(response);
      // A token that changed while this request was out was renewed by someone else:
      // repeat with it at once instead of refreshing again.
      if (this.getToken() === sentToken) {
        try {
          await this.refreshOnce();
        } catch (error) {
          if (!isSessionEnded(error)) throw error;
          this.giveUp(path, error.announced);
          throw firstError;
        }
      }
      // Signed out while the refresh ran: nothing to repeat with.
      if (!this.getToken()) throw firstError;
      const repeated = await this.fetchImpl(url, init());
      if (repeated.status === 401) {
        const error = await this.toError(repeated);
        this.giveUp(path, false);
        throw error;
      }
      if (!repeated.ok) throw await this.toError(repeated);
      return (await this.readBody(repeated)) as T;
    }
    if (!response.ok) throw await this.toError(response);
    return (await this.readBody(response)) as T;
  }

  private giveUp(path: string, announced: boolean): void {
    this.clearToken();
    if (!announced) this.events?.dispatchEvent(new CustomEvent('auth:unauthorized', { detail: { path: pathOnly(path) } }));
  }

  private refreshOnce(): Promise<void> {
    if (!this.refreshing) {
      const refresher = this.refresher;
      this.refreshing = (async () => {
        if (!refresher) throw new SessionEndedError('Session expired and no token refresh is available');
        await refresher();
      })().finally(() => {
        this.refreshing = null;
      });
    }
    return this.refreshing;
  }

  private async readBody(response: Response): Promise<unknown> {
    if (response.status === 204) return {};
    const text = await response.text();
    if (!text) return {};
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }

  private async toError(response: Response): Promise<ApiError> {
    let text = '';
    try {
      text = await response.text();
    } catch {
      // body unreadable: treated as not JSON
    }
    let body: unknown;
    let isJson = false;
    try {
      body = JSON.parse(text);
      isJson = true;
    } catch {
      body = text;
    }
    const message = errorMessage(response.status, response.statusText, body as ApiErrorBody, isJson);
    const error = new ApiError(message, response.status, body);
    console.error('API Error:', { message, status: response.status }, body);
    return error;
  }
}

export const apiClient = new ApiClient();
