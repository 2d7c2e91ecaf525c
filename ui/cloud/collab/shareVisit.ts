// A shared-link visit lives in session storage under four keys that always go
// together: the link's token and mode, the shared document, and the state handed
// from the share page to the first copy of that document.

import { extractUuid } from '../../data/ids';
import { endSharedVisit } from '../account-rules';

export const VISIT_KEYS = {
  token: 'share_token',
  mode: 'share_mode',
  documentId: 'document_id',
  state: 'shared_yjs_state',
} as const;

export interface ShareVisit {
  token: string;
  mode: string;
  documentId: string;
}

type SessionAccess = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function sessionAccess(): SessionAccess | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

function read(storage: SessionAccess | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** The current visit: it exists when token, mode and document are all present. */
export function readShareVisit(storage: SessionAccess | null = sessionAccess()): ShareVisit | null {
  const token = read(storage, VISIT_KEYS.token);
  const mode = read(storage, VISIT_KEYS.mode);
  const documentId = read(storage, VISIT_KEYS.documentId);
  return token && mode && documentId ? { token, mode, documentId } : null;
}

/** The visit when it is a visit of this document (any id form), else null. */
export function visitFor(documentId: string, storage: SessionAccess | null = sessionAccess()): ShareVisit | null {
  const visit = readShareVisit(storage);
  return visit && extractUuid(visit.documentId) === extractUuid(documentId) ? visit : null;
}

export function storeShareVisit(visit: ShareVisit, storage: SessionAccess | null = sessionAccess()): void {
  try {
    storage?.setItem(VISIT_KEYS.token, visit.token);
    storage?.setItem(VISIT_KEYS.mode, visit.mode);
    storage?.setItem(VISIT_KEYS.documentId, visit.documentId);
  } catch (error) {
    console.warn('⚠️ [ShareVisit] Could not store the visit:', error);
  }
}

/** Ends the visit: all four keys go together. */
export const clearShareVisit = endSharedVisit;

/** Refusal reasons that mean the link itself is dead: the visit ends, no refresh can help. */
export const LINK_END_REASONS: ReadonlySet<string> = new Set(['revoked', 'expired', 'max_uses_exceeded', 'invalid_token']);

export const SHARE_REASON_TEXTS: Record<string, string> = {
  expired: 'This share link has expired.',
  revoked: 'This share link has been revoked.',
  max_uses_exceeded: 'This share link has reached its maximum number of uses.',
  invalid_token: 'Invalid share link.',
};

export function shareReasonText(reason: string | null | undefined): string {
  return (reason && SHARE_REASON_TEXTS[reason]) || 'Failed to access document.';
}

/** Window event telling the page that a visit ended while its document was open. */
export const VISIT_ENDED_EVENT = 'share:visit-ended';

export interface VisitEndedDetail {
  documentId: string;
  reason: string;
}
