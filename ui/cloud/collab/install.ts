// Plugs the live connection into the collaborative store: the service's socket
// address, the connection factory, and what happens when a shared link dies or
// the account loses access while a document is open.

import { configureYjsDocumentEnvironment } from '../../data/collab/useYjsDocument';
import { yjsDocumentManager, type YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { apiClient } from '../api-client';
import { refreshSession } from '../auth-service';
import { cloudConfig } from '../config';
import { createConnectionFactory } from './liveConnection';
import { clearShareVisit, visitFor, VISIT_ENDED_EVENT, type VisitEndedDetail } from './shareVisit';

export const ACCESS_LOST_EVENT = 'collab:access-lost';
const LEAVE_DELAY_MS = 100;

/** A dead link keeps nothing: the visit's keys, its connection and the visitor's copy all go. */
export async function endVisit(manager: YjsDocumentManager, documentId: string, reason: string, events: EventTarget | null): Promise<void> {
  clearShareVisit();
  // The page leaves the document first: its editor lets go of the copy before the copy is deleted.
  events?.dispatchEvent(new CustomEvent<VisitEndedDetail>(VISIT_ENDED_EVENT, { detail: { documentId, reason } }));
  await new Promise((resolve) => setTimeout(resolve, LEAVE_DELAY_MS));
  try {
    await manager.clearDocumentStorage(documentId);
  } catch (error) {
    console.warn('⚠️ [Collab] Could not delete the visitor copy of', documentId, error);
  }
}

export function installLiveCollaboration(manager: YjsDocumentManager = yjsDocumentManager, websocketUrl = cloudConfig.collaborationUrl): () => void {
  const events = typeof window !== 'undefined' ? window : null;
  configureYjsDocumentEnvironment({ websocketUrl });
  manager.configure({
    openConnection: createConnectionFactory({
      websocketUrl: () => websocketUrl,
      bearerToken: () => apiClient.getToken(),
      refresh: () => refreshSession(),
      shareVisit: (id) => visitFor(id),
      endVisit: (id, reason) => void endVisit(manager, id, reason, events),
      accessLost: (id, reason) => events?.dispatchEvent(new CustomEvent(ACCESS_LOST_EVENT, { detail: { documentId: id, reason } })),
    }),
  });
  return () => manager.configure({ openConnection: null });
}
