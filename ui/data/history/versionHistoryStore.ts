import { DATABASE_PREFIX } from '../collab/persistence';
import { yjsDocumentManager, type YjsDocumentManager } from '../collab/yjsDocumentManager';

export const VERSION_LIST_PREFIX = 'kavrinel:document-versions:';

export interface VersionEntry {
  versionNumber: number;
  yjsDocId: string;
  contentHash: string;
  createdAt: string;
  comment: string;
  wordCount: number;
}

export interface VersionList {
  documentId: string;
  currentVersion: number;
  versions: VersionEntry[];
}

type VersionStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
type VersionDocuments = Pick<YjsDocumentManager, 'getDocument' | 'releaseDocument' | 'clearDocumentStorage'>;

export interface VersionHistoryDeps {
  storage?: VersionStorage | null;
  manager?: VersionDocuments;
  subtle?: SubtleCrypto;
  /** Where the version documents' databases are listed; the one the manager stores them in. */
  indexedDB?: Pick<IDBFactory, 'databases'> | null;
}

function platformStorage(): VersionStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** SHA-256 of the UTF-8 bytes of `text`, as 64 lower-case hexadecimal digits. */
export async function sha256Hex(text: string, subtle: SubtleCrypto = globalThis.crypto.subtle): Promise<string> {
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function countWords(text: string): number {
  return text.split(/\s+/).filter((piece) => piece.length > 0).length;
}

function isQuotaError(error: unknown): boolean {
  if (!error || typeof error !== 'object') return false;
  const { name, code } = error as { name?: string; code?: number };
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || code === 22 || code === 1014;
}

function isVersionList(value: unknown): value is VersionList {
  if (!value || typeof value !== 'object') return false;
  const list = value as Partial<VersionList>;
  return typeof list.currentVersion === 'number' && Array.isArray(list.versions);
}

/**
 * Numbered versions of a document made by re-importing files over it, kept in
 * local storage; each version's text lives in its own collaborative document.
 */
export class VersionHistoryStore {
  private readonly storage: VersionStorage | null;
  private readonly manager: VersionDocuments;
  private readonly subtle: SubtleCrypto | undefined;
  private readonly indexedDB: Pick<IDBFactory, 'databases'> | null;
  /** Per document, the last version being created or deleted: the next waits for it, so they run in call order. */
  private readonly pending = new Map<string, Promise<unknown>>();

  constructor(deps: VersionHistoryDeps = {}) {
    this.storage = deps.storage === undefined ? platformStorage() : deps.storage;
    this.manager = deps.manager ?? yjsDocumentManager;
    this.subtle = deps.subtle;
    this.indexedDB = deps.indexedDB === undefined ? (globalThis.indexedDB ?? null) : deps.indexedDB;
  }

  private hash(text: string): Promise<string> {
    return sha256Hex(text, this.subtle ?? globalThis.crypto.subtle);
  }

  getVersions(documentId: string): VersionList {
    const fresh: VersionList = { documentId, currentVersion: 1, versions: [] };
    try {
      const raw = this.storage?.getItem(VERSION_LIST_PREFIX + documentId) ?? null;
      if (raw === null) return fresh;
      const parsed: unknown = JSON.parse(raw);
      if (!isVersionList(parsed)) throw new Error('stored version list has the wrong shape');
      return parsed;
    } catch (error) {
      console.error('❌ Failed to read version history:', error);
      return fresh;
    }
  }

  saveVersions(list: VersionList): boolean {
    try {
      if (!this.storage) throw new Error('local storage unavailable');
      this.storage.setItem(VERSION_LIST_PREFIX + list.documentId, JSON.stringify(list));
      return true;
    } catch (error) {
      if (isQuotaError(error)) console.error('❌ localStorage quota exceeded - cannot save version history');
      else console.error('❌ Failed to save version history:', error);
      return false;
    }
  }

  // Runs `work` after everything queued for the document; `work` must not reject.
  private queue<T>(documentId: string, work: () => Promise<T>): Promise<T> {
    const previous = this.pending.get(documentId) ?? Promise.resolve();
    const next = previous.then(work);
    this.pending.set(documentId, next);
    void next.finally(() => {
      if (this.pending.get(documentId) === next) this.pending.delete(documentId);
    });
    return next;
  }

  createVersion(documentId: string, content: string, comment = 'Imported from file'): Promise<number | null> {
    return this.queue(documentId, () => this.createVersionNow(documentId, content, comment));
  }

  /**
   * Deletes a document's import versions: their databases, including any a
   * failed save left out of the list, and the list itself. A version still
   * being written is waited for, so it cannot outlive the deletion. Version 1
   * of an initialised list is the document's own collaborative document, which
   * its owner deletes. Failures are passed on after everything else was tried.
   */
  async deleteVersions(documentId: string): Promise<void> {
    const failures = await this.queue(documentId, () => this.deleteVersionsNow(documentId));
    if (failures.length > 0) throw failures[0];
  }

  private async deleteVersionsNow(documentId: string): Promise<unknown[]> {
    const failures: unknown[] = [];
    const versionPrefix = `${documentId}-v`;
    const isVersionOf = (id: string) => id.startsWith(versionPrefix) && /^\d+$/.test(id.slice(versionPrefix.length));
    const ids = new Set<string>();
    if (this.storage?.getItem(VERSION_LIST_PREFIX + documentId) != null) {
      for (const version of this.getVersions(documentId).versions) if (isVersionOf(version.yjsDocId)) ids.add(version.yjsDocId);
    }
    try {
      for (const { name } of (await this.indexedDB?.databases?.()) ?? []) {
        const id = name?.startsWith(DATABASE_PREFIX) ? name.slice(DATABASE_PREFIX.length) : '';
        if (isVersionOf(id)) ids.add(id);
      }
    } catch (error) {
      console.warn('⚠️ Could not list version databases of', documentId, error);
    }
    for (const id of ids) {
      try {
        await this.manager.clearDocumentStorage(id);
      } catch (error) {
        failures.push(error);
      }
    }
    try {
      this.storage?.removeItem(VERSION_LIST_PREFIX + documentId);
    } catch (error) {
      failures.push(error);
    }
    return failures;
  }

  private async createVersionNow(documentId: string, content: string, comment: string): Promise<number | null> {
    try {
      // Hashed before the list is read: from reading to saving the list nothing
      // waits, so two versions created at once cannot take the same number.
      const contentHash = await this.hash(content);
      const list = this.getVersions(documentId);
      const versionNumber = list.currentVersion + 1;
      const yjsDocId = `${documentId}-v${versionNumber}`;

      const entry = this.manager.getDocument(yjsDocId, { enableWebSocket: false });
      try {
        if (content.trim().length > 0) {
          const text = entry.ydoc.getText('_init_markdown');
          entry.ydoc.transact(() => {
            if (text.length > 0) text.delete(0, text.length);
            text.insert(0, content);
          });
        }
      } finally {
        this.manager.releaseDocument(yjsDocId);
      }

      list.versions.push({
        versionNumber,
        yjsDocId,
        contentHash,
        createdAt: new Date().toISOString(),
        comment,
        wordCount: countWords(content),
      });
      list.currentVersion = versionNumber;
      if (!this.saveVersions(list)) {
        console.error('❌ Failed to save version metadata, but Yjs doc was created');
        return null;
      }
      return versionNumber;
    } catch (error) {
      console.error('❌ Failed to create version:', error);
      return null;
    }
  }

  async contentMatchesCurrentVersion(documentId: string, content: string): Promise<boolean> {
    try {
      const list = this.getVersions(documentId);
      const newest = list.versions[list.versions.length - 1];
      if (!newest) return false;
      const matches = newest.contentHash === (await this.hash(content));
      if (matches) console.log(`✅ Content matches current version (${newest.versionNumber})`);
      return matches;
    } catch {
      return false;
    }
  }

  async initializeVersionTracking(documentId: string, content: string, comment = 'Initial import'): Promise<boolean> {
    const list: VersionList = {
      documentId,
      currentVersion: 1,
      versions: [
        {
          versionNumber: 1,
          yjsDocId: documentId,
          contentHash: await this.hash(content),
          createdAt: new Date().toISOString(),
          comment,
          wordCount: countWords(content),
        },
      ],
    };
    return this.saveVersions(list);
  }
}

export const versionHistoryStore = new VersionHistoryStore();
