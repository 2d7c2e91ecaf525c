import { extractUuid } from '../../../data/ids';

export interface LinkCandidate {
  id: string;
  title: string;
}

export const MAX_LINK_CANDIDATES = 15;

export interface CandidateSources {
  /** The workspace the user is in, or null before one is chosen. */
  currentWorkspaceId(): string | null;
  /** The workspace's documents as the local database holds them. */
  readLocal(workspaceId: string): Promise<LinkCandidate[]>;
}

/**
 * The documents a link can point at: the list the document browser last
 * loaded, else one read of the local database per workspace, kept for the
 * session. The placeholder workspace "default" has no documents to offer.
 */
export class DocumentLinkCandidates {
  private listed: LinkCandidate[] | null = null;
  private readonly cached = new Map<string, Promise<LinkCandidate[]>>();

  constructor(private readonly sources: CandidateSources) {}

  /** The document browser's latest list. */
  setListed(list: readonly LinkCandidate[]): void {
    this.listed = list.map(({ id, title }) => ({ id, title }));
  }

  async all(): Promise<LinkCandidate[]> {
    if (this.listed) return this.listed;
    const workspaceId = this.sources.currentWorkspaceId();
    if (!workspaceId || workspaceId === 'default') return [];
    let read = this.cached.get(workspaceId);
    if (!read) {
      read = this.sources.readLocal(workspaceId).catch((error: unknown) => {
        console.warn('Documents for links could not be read:', error);
        // A failed read is tried again next time rather than cached as empty.
        this.cached.delete(workspaceId);
        return [];
      });
      this.cached.set(workspaceId, read);
    }
    return read;
  }

  /** Documents whose title contains the query (case-insensitive), without the current one, at most 15. */
  async matching(query: string, currentDocumentId: string | null): Promise<LinkCandidate[]> {
    return filterLinkCandidates(await this.all(), query, currentDocumentId);
  }
}

export function filterLinkCandidates(all: readonly LinkCandidate[], query: string, currentDocumentId: string | null): LinkCandidate[] {
  const q = query.toLowerCase();
  // A document is listed under its local id and may be opened under its cloud one.
  const current = currentDocumentId ? extractUuid(currentDocumentId) : null;
  const out: LinkCandidate[] = [];
  for (const doc of all) {
    if (current && extractUuid(doc.id) === current) continue;
    if (!(doc.title ?? '').toLowerCase().includes(q)) continue;
    out.push(doc);
    if (out.length === MAX_LINK_CANDIDATES) break;
  }
  return out;
}
