import { randomBase36 } from './ids';
import type { MindmapStructure } from './types';

export const HANDOFF_KEY = 'generatedMindmapData';
export const SESSION_KEY = 'editorStudioSession';
export const SESSION_BACKUP_KEY = 'editorStudioBackup';
export const SESSION_MAX_AGE_MS = 86_400_000;

/** The outline the editor hands to the studio, with where it came from. */
export interface MindmapHandoff {
  nodes: MindmapStructure['nodes'];
  connections: MindmapStructure['connections'];
  metadata: MindmapStructure['metadata'] & {
    generationType: string;
    /** Document id; empty when the outline belongs to no document. */
    sourceDocument: string;
    originalContent: string;
  };
}

/** What the editor's generator dialog leaves for the studio. */
export interface StudioSession {
  sessionId: string;
  timestamp: number;
  documentTitle: string;
  documentContent: string;
  diagramCode: string;
  diagramFormat: string;
  cursorPosition: number;
  cursorLine: number;
  returnUrl: string;
  generationMode: string;
  /** The document the session belongs to; empty for none. Only that document's studio imports it. */
  documentId: string;
}

export type StudioSessionFields = Omit<StudioSession, 'sessionId' | 'timestamp'>;

export interface StudioSessionDeps {
  storage: () => Storage | undefined;
  now: () => number;
  random: () => number;
  log: Pick<Console, 'log' | 'error'>;
}

const defaults: StudioSessionDeps = {
  storage: () => (typeof localStorage === 'undefined' ? undefined : localStorage),
  now: () => Date.now(),
  random: () => Math.random(),
  log: console,
};

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/**
 * The hand-off and studio-session records in local storage. A record is
 * given only to the studio of its own document, so one document's text can
 * never be merged into another. When local storage refuses a write (quota,
 * private mode) the record is kept in memory for this page and the caller
 * learns of the failure.
 */
export class StudioSessionStore {
  private readonly deps: StudioSessionDeps;
  private memoryHandoff: MindmapHandoff | null = null;
  private memorySession: StudioSession | null = null;

  constructor(deps: Partial<StudioSessionDeps> = {}) {
    this.deps = { ...defaults, ...deps };
  }

  /** Returns false when local storage refused the record; it is then kept for this page only. */
  setMindmapData(record: MindmapHandoff): boolean {
    this.memoryHandoff = record;
    try {
      const storage = this.deps.storage();
      if (!storage) return false;
      storage.setItem(HANDOFF_KEY, JSON.stringify(record));
      this.memoryHandoff = null;
      this.deps.log.log('💾 Mindmap data stored for auto-import');
      return true;
    } catch (error) {
      this.deps.log.error('Failed to store mindmap data:', error);
      return false;
    }
  }

  /** The hand-off for `documentId` (empty for a studio outside documents), else nothing. */
  getMindmapData(documentId?: string): MindmapHandoff | null {
    const record = this.memoryHandoff ?? this.readHandoff();
    if (!record) return null;
    if (documentId !== undefined && record.metadata.sourceDocument !== documentId) return null;
    this.deps.log.log('📖 Mindmap data loaded');
    return record;
  }

  clearMindmapData(): void {
    this.memoryHandoff = null;
    try {
      this.deps.storage()?.removeItem(HANDOFF_KEY);
      this.deps.log.log('🗑️ Mindmap data cleared');
    } catch (error) {
      this.deps.log.error('Failed to clear mindmap data:', error);
    }
  }

  private readHandoff(): MindmapHandoff | null {
    try {
      const raw = this.deps.storage()?.getItem(HANDOFF_KEY);
      if (!raw) return null;
      const value: unknown = JSON.parse(raw);
      if (!isRecord(value) || !Array.isArray(value.nodes) || !Array.isArray(value.connections) || !isRecord(value.metadata)) return null;
      const metadata = value.metadata;
      if (typeof metadata.sourceDocument !== 'string' || typeof metadata.originalContent !== 'string') return null;
      return value as unknown as MindmapHandoff;
    } catch (error) {
      this.deps.log.error('Failed to load mindmap data:', error);
      return null;
    }
  }

  createSession(fields: StudioSessionFields): { sessionId: string; stored: boolean } {
    const session: StudioSession = {
      ...fields,
      sessionId: `es-${this.deps.now()}-${randomBase36(9, this.deps.random)}`,
      timestamp: this.deps.now(),
    };
    this.memorySession = session;
    let stored = false;
    const storage = this.deps.storage();
    try {
      if (storage) {
        storage.setItem(SESSION_KEY, JSON.stringify(session));
        this.memorySession = null;
        stored = true;
      }
    } catch (error) {
      this.deps.log.error('Failed to store session:', error);
    }
    try {
      storage?.setItem(SESSION_BACKUP_KEY, JSON.stringify(session));
    } catch (error) {
      this.deps.log.error('Failed to create session backup:', error);
    }
    return { sessionId: session.sessionId, stored };
  }

  /** The session for `documentId` when given (empty for none), if not older than a day. */
  getSession(documentId?: string): StudioSession | null {
    const session = this.memorySession ?? this.readSession();
    if (!session) return null;
    if (this.deps.now() - session.timestamp > SESSION_MAX_AGE_MS) return null;
    if (documentId !== undefined && (session.documentId ?? '') !== documentId) return null;
    return session;
  }

  clearSession(): void {
    this.memorySession = null;
    try {
      const storage = this.deps.storage();
      storage?.removeItem(SESSION_KEY);
      storage?.removeItem(SESSION_BACKUP_KEY);
    } catch (error) {
      this.deps.log.error('Failed to clear session:', error);
    }
  }

  /** Removes a session older than a day together with its backup. */
  cleanupOldSessions(): void {
    try {
      const session = this.readSession() ?? this.readSession(SESSION_BACKUP_KEY);
      if (!session) return;
      const age = this.deps.now() - session.timestamp;
      if (age <= SESSION_MAX_AGE_MS) return;
      this.deps.log.log(`🧹 Cleaning up old session (age: ${Math.round(age / 60_000)} minutes)`);
      const storage = this.deps.storage();
      storage?.removeItem(SESSION_KEY);
      storage?.removeItem(SESSION_BACKUP_KEY);
    } catch (error) {
      this.deps.log.error('Failed to cleanup sessions:', error);
    }
  }

  private readSession(key = SESSION_KEY): StudioSession | null {
    try {
      const raw = this.deps.storage()?.getItem(key);
      if (!raw) return null;
      const value: unknown = JSON.parse(raw);
      if (!isRecord(value) || typeof value.timestamp !== 'number' || typeof value.diagramCode !== 'string') return null;
      return { ...(value as unknown as StudioSession), documentId: typeof value.documentId === 'string' ? value.documentId : '' };
    } catch (error) {
      this.deps.log.error('Failed to load session:', error);
      return null;
    }
  }
}

/** The instance the editor and the studio share. */
export const studioSessionStore = new StudioSessionStore();
