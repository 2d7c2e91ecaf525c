import { registerDocumentSyncSeams } from '../../../data/documents/environment';
import { workspaceService } from '../../../data/workspace-service';
import { DocumentLinkCandidates } from './linkCandidates';

/** The page's one list of link targets, fed by the document browser. */
export const documentLinkCandidates = new DocumentLinkCandidates({
  currentWorkspaceId: () => workspaceService.getCurrentWorkspaceId(),
  readLocal: async (workspaceId) => (await workspaceService.getDocuments(workspaceId)).map((doc) => ({ id: doc.id, title: doc.title })),
});

let installed = false;

/** Lets the document browser hand its lists to the link menus; once per page. */
export function installDocumentLinkCandidates(): void {
  if (installed) return;
  installed = true;
  registerDocumentSyncSeams({ setLinkSuggestions: (list) => documentLinkCandidates.setListed(list) });
}
