import { useCallback, useEffect, useRef, useState } from 'react';
import * as Y from 'yjs';
import { apiClient } from '../../cloud/api-client';
import { apiPaths, type ServiceDocument } from '../../cloud/api-types';
import { accountSource, getStoredUser } from '../../cloud/session-store';
import { db } from '../database';
import { extractUuid } from '../ids';
import { safeStorage } from '../storage';
import { GLOBAL_SYNC_MODE_KEY } from '../sync-context';
import { base64ToBytes } from './base64';
import { ORIGIN_REST_FALLBACK } from './origins';
import { presenceIdentity, type PresenceSource } from './presence';
import { PERMISSION_EVENTS, eventConcernsDocument, hasSyncPermission, type DocumentLookup } from './syncPermission';
import { SHARE_TOKEN_KEY, yjsDocumentManager, type LiveConnection, type YjsDocumentManager } from './yjsDocumentManager';

export type YjsDocumentStatus = 'initializing' | 'local-only' | 'synced' | 'offline' | 'error';

export interface YjsDocumentState {
  ydoc: Y.Doc | null;
  status: YjsDocumentStatus;
  online: boolean;
  websocketProvider: LiveConnection | null;
  syncStatus: { local: 'loading' | 'loaded'; cloud: 'connected' | 'disconnected' };
  error: Error | null;
  retry: () => void;
}

export const MAX_RETRY_ATTEMPTS = 5;
export const REST_FALLBACK_DELAY_MS = 500;

export function retryDelay(attempt: number, random: () => number = Math.random): number {
  return Math.min(1000 * 2 ** attempt, 30000) + random() * 1000;
}

/** What the editor page's document needs from the rest of the application. */
export interface YjsDocumentEnvironment {
  manager: YjsDocumentManager;
  getSession(): { signedIn: boolean; user: PresenceSource | null };
  isGlobalSyncOnline(): boolean;
  lookupDocument: DocumentLookup;
  /** The service's copy of a document, for the REST fallback; null when unavailable. */
  fetchServiceDocument(bareId: string): Promise<{ yjs_state_b64?: string | null } | null>;
  websocketUrl: string;
  isOnline(): boolean;
  getShareToken(): string | null;
}

function readShareToken(): string | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage.getItem(SHARE_TOKEN_KEY);
  } catch {
    return null;
  }
}

// The session, the global sync mode, the library and the service are read
// from their owners; the live connection's address arrives with the
// collaboration layer (configureYjsDocumentEnvironment).
const environment: YjsDocumentEnvironment = {
  manager: yjsDocumentManager,
  getSession: () => {
    const signedIn = accountSource.hasAccessToken();
    const user = signedIn ? getStoredUser() : null;
    return {
      signedIn,
      user: user ? { id: user.id, email: user.email, username: user.username, fullName: user.full_name } : null,
    };
  },
  isGlobalSyncOnline: () => safeStorage.getItem(GLOBAL_SYNC_MODE_KEY) !== 'offline',
  lookupDocument: (id) => db.documents.get(id),
  fetchServiceDocument: (bareId) => apiClient.get<ServiceDocument>(apiPaths.document(bareId)),
  websocketUrl: '',
  isOnline: () => (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
  getShareToken: readShareToken,
};

export function configureYjsDocumentEnvironment(overrides: Partial<YjsDocumentEnvironment>): void {
  Object.assign(environment, overrides);
}

/** Events after which the hook re-reads the session and the global sync mode. */
const SESSION_EVENTS = ['auth:login', 'auth:logout', 'sync:global-mode-changed'];

export function useYjsDocument(documentId: string, env: YjsDocumentEnvironment = environment): YjsDocumentState {
  const bareId = extractUuid(documentId);
  const [online, setOnline] = useState(() => env.isOnline());
  const [permission, setPermission] = useState(true);
  const [sessionVersion, setSessionVersion] = useState(0);
  const [attempt, setAttempt] = useState(0);
  const [error, setError] = useState<Error | null>(null);
  const [ydoc, setYdoc] = useState<Y.Doc | null>(null);
  const [provider, setProvider] = useState<LiveConnection | null>(null);
  const [loaded, setLoaded] = useState(false);
  const restTried = useRef(new Set<string>());

  // Permission of this document to use the live connection.
  useEffect(() => {
    let current = true;
    const check = () => {
      void hasSyncPermission(documentId, env.lookupDocument).then((granted) => {
        if (current) setPermission(granted);
      });
    };
    check();
    const onEvent = (event: Event) => {
      if (eventConcernsDocument(event, documentId)) check();
    };
    for (const name of PERMISSION_EVENTS) window.addEventListener(name, onEvent);
    return () => {
      current = false;
      for (const name of PERMISSION_EVENTS) window.removeEventListener(name, onEvent);
    };
  }, [documentId, env]);

  useEffect(() => {
    const onSession = () => setSessionVersion((v) => v + 1);
    const goOnline = () => {
      setOnline(true);
      setAttempt(0);
    };
    const goOffline = () => setOnline(false);
    for (const name of SESSION_EVENTS) window.addEventListener(name, onSession);
    window.addEventListener('online', goOnline);
    window.addEventListener('offline', goOffline);
    return () => {
      for (const name of SESSION_EVENTS) window.removeEventListener(name, onSession);
      window.removeEventListener('online', goOnline);
      window.removeEventListener('offline', goOffline);
    };
  }, []);

  const session = env.getSession();
  const shareToken = env.getShareToken();
  const signedIn = session.signedIn;
  const wantConnection = (signedIn && online && env.isGlobalSyncOnline() && permission) || (!!shareToken && online);
  // Compared by value: a fresh session object on every render must not reopen the document.
  const { name: presenceName, color: presenceColor } = presenceIdentity(session.user);

  // Obtain the document; released when the page leaves it or the wish changes.
  useEffect(() => {
    const manager = env.manager;
    let current = true;
    let retryTimer: ReturnType<typeof setTimeout> | undefined;
    if (!wantConnection) manager.disconnectWebSocket(bareId);
    try {
      const entry = manager.getDocument(bareId, {
        enableWebSocket: wantConnection,
        websocketUrl: env.websocketUrl,
        isAuthenticated: signedIn || !!shareToken,
        currentUser: { name: presenceName, color: presenceColor },
      });
      setError(null);
      setYdoc(entry.ydoc);
      setProvider(entry.websocketProvider);
      setLoaded(entry.isInitialized);
      if (!entry.isInitialized) {
        void entry.indexeddbProvider.whenSynced.then(() => {
          if (current) setLoaded(true);
        });
      }
      return () => {
        current = false;
        manager.releaseDocument(bareId);
      };
    } catch (caught) {
      const failure = caught instanceof Error ? caught : new Error(String(caught));
      setError(failure);
      setYdoc(null);
      setProvider(null);
      if (attempt < MAX_RETRY_ATTEMPTS) {
        retryTimer = setTimeout(() => {
          if (current) setAttempt((a) => a + 1);
        }, retryDelay(attempt));
      }
      return () => {
        current = false;
        if (retryTimer !== undefined) clearTimeout(retryTimer);
      };
    }
    // sessionVersion re-runs this when the account or sync mode changes.
  }, [bareId, wantConnection, signedIn, shareToken, presenceName, presenceColor, attempt, sessionVersion, env]);

  // REST fallback: a signed-in user's document that is still empty after
  // loading is filled from the service's copy, once per document.
  useEffect(() => {
    if (!ydoc || !loaded || !signedIn || shareToken || restTried.current.has(bareId)) return;
    if (ydoc.getXmlFragment('content').length > 0) return;
    let current = true;
    const timer = setTimeout(() => {
      if (!current || ydoc.getXmlFragment('content').length > 0) return;
      restTried.current.add(bareId);
      env
        .fetchServiceDocument(bareId)
        .then((doc) => {
          if (!doc?.yjs_state_b64 || ydoc.isDestroyed) return;
          const bytes = base64ToBytes(doc.yjs_state_b64);
          Y.applyUpdate(ydoc, bytes, ORIGIN_REST_FALLBACK);
          console.log('✅ [useYjsDocument] REST fallback hydrated', bareId, `(${bytes.length} bytes)`);
        })
        .catch((failure) => console.warn('⚠️ [useYjsDocument] REST fallback failed for', bareId, failure));
    }, REST_FALLBACK_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [ydoc, loaded, signedIn, shareToken, bareId, env]);

  const retry = useCallback(() => {
    setError(null);
    setAttempt(0);
    setSessionVersion((v) => v + 1);
  }, []);

  let status: YjsDocumentStatus;
  if (!online) status = 'offline';
  else if (error) status = 'error';
  else if (!ydoc || !loaded) status = 'initializing';
  else status = provider ? 'synced' : 'local-only';

  return {
    ydoc,
    status,
    online,
    websocketProvider: provider,
    syncStatus: { local: loaded ? 'loaded' : 'loading', cloud: provider ? 'connected' : 'disconnected' },
    error,
    retry,
  };
}
