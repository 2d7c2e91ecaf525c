// What the signed-in (or visiting) user may do with the open document: the role
// the service gives, and the shared-link visit the page is part of.

import { useEffect, useState } from 'react';
import { apiClient } from '../api-client';
import { apiPaths, type DocumentRole, type MyRoleAnswer } from '../api-types';
import { accountSource } from '../session-store';
import { visitFor, VISIT_ENDED_EVENT, type ShareVisit } from './shareVisit';

const ROLES: ReadonlySet<string> = new Set(['owner', 'admin', 'editor', 'commenter', 'viewer']);

export interface DocumentAccess {
  /** A visitor of a shared link who is not signed in. */
  isAnonymousGuest: boolean;
  shareMode: string | null;
  role: DocumentRole | null;
  /** A service document whose role the service has not answered yet. */
  roleUnknown: boolean;
}

export type MyRoleFetcher = (serviceId: string) => Promise<MyRoleAnswer>;

/** Documents of the local library (prefixed ids) are the user's own; others are the service's. */
export const isServiceDocument = (documentId: string): boolean => !documentId.startsWith('doc_');

/**
 * The role in an open document: none when signed out, owner of a local document,
 * otherwise the service's answer (none when the request fails or the answer is not a role).
 */
export async function fetchDocumentRole(documentId: string, signedIn: boolean, fetchMyRole: MyRoleFetcher): Promise<DocumentRole | null> {
  if (!signedIn) return null;
  if (!isServiceDocument(documentId)) return 'owner';
  try {
    const answer = await fetchMyRole(documentId);
    return typeof answer?.role === 'string' && ROLES.has(answer.role) ? answer.role : null;
  } catch (error) {
    console.warn('⚠️ [DocumentAccess] Role of', documentId, 'unavailable:', error);
    return null;
  }
}

export interface DocumentAccessDeps {
  signedIn(): boolean;
  visit(documentId: string): ShareVisit | null;
  fetchMyRole: MyRoleFetcher;
}

const defaults: DocumentAccessDeps = {
  signedIn: () => accountSource.hasAccessToken(),
  visit: (id) => visitFor(id),
  fetchMyRole: (id) => apiClient.get<MyRoleAnswer>(apiPaths.documentMyRole(id)),
};

const SESSION_EVENTS = ['auth:login', 'auth:logout', VISIT_ENDED_EVENT];

export function useDocumentAccess(documentId: string, deps: DocumentAccessDeps = defaults): DocumentAccess {
  const [version, setVersion] = useState(0);
  const [answered, setAnswered] = useState<{ key: string; role: DocumentRole | null } | null>(null);
  useEffect(() => {
    const bump = () => setVersion((v) => v + 1);
    for (const name of SESSION_EVENTS) window.addEventListener(name, bump);
    return () => {
      for (const name of SESSION_EVENTS) window.removeEventListener(name, bump);
    };
  }, []);
  const signedIn = deps.signedIn();
  const visit = deps.visit(documentId);
  const key = `${documentId}|${signedIn}|${version}`;
  useEffect(() => {
    let current = true;
    void fetchDocumentRole(documentId, signedIn, deps.fetchMyRole).then((role) => {
      if (current) setAnswered({ key, role });
    });
    return () => {
      current = false;
    };
  }, [documentId, signedIn, key, deps]);
  const known = answered?.key === key;
  return {
    isAnonymousGuest: !signedIn && !!visit,
    shareMode: visit?.mode ?? null,
    role: known ? answered.role : null,
    roleUnknown: signedIn && isServiceDocument(documentId) && !known,
  };
}
