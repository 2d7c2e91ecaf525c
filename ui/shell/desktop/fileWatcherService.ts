// Watches the desktop workspace folder for changes made by other programs. Part
// of the desktop mode: nothing in the interface starts a watch with the host as
// built. Open documents get a debounced "external change" per document; other
// changes become console notices, at most one per second.
import { bridgeAccess, HostUnavailableError, type BridgeAccess, type Unlisten } from './bridgeAccess';

export interface FileChangedPayload {
  path: string;
  event_type: 'created' | 'modified' | 'deleted' | string;
  timestamp: string;
}

export interface ExternalChange {
  documentId: string;
  filePath: string;
  count: number;
  lastModified: number;
}

export interface FileMetadata {
  path: string;
  size: number;
  modified: string;
  is_file: boolean;
  is_dir: boolean;
}

/** Access to an open document's collaborative text ("content"). */
export interface DocumentTextAccess {
  read(documentId: string): string | null;
  /** Replaces the whole text in one transaction. */
  replace(documentId: string, text: string): void;
}

export interface Notice {
  title: string;
  description: string;
}

export const EXTERNAL_CHANGE_DEBOUNCE_MS = 300;
export const NOTICE_INTERVAL_MS = 1000;

const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

export function describeChange(payload: FileChangedPayload): string {
  const name = baseName(payload.path);
  switch (payload.event_type) {
    case 'created':
      return `New file detected: ${name}`;
    case 'modified':
      return `File modified: ${name}`;
    case 'deleted':
      return `File deleted: ${name}`;
    default:
      return `File changed: ${name}`;
  }
}

export class FileWatcherService {
  private unlisten: Unlisten | null = null;
  private watchedPath: string | null = null;
  private readonly openDocuments = new Map<string, string>();
  private readonly changeHandlers = new Set<(payload: FileChangedPayload) => void>();
  private readonly externalHandlers = new Set<(change: ExternalChange) => void>();
  private readonly pending = new Map<string, { timer: ReturnType<typeof setTimeout>; change: ExternalChange }>();
  private readonly notices: Notice[] = [];
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly bridge: BridgeAccess = bridgeAccess,
    private readonly notify: (notice: Notice) => void = (n) => console.info(`🔔 ${n.title}: ${n.description}`),
  ) {}

  private invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
    if (!this.bridge.isDesktopMode()) return Promise.reject(new HostUnavailableError(command));
    return this.bridge.invoke<T>(command, args);
  }

  async startWatching(path: string): Promise<void> {
    await this.invoke('watch_directory', { directoryPath: path });
    this.watchedPath = path;
    this.unlisten?.();
    this.unlisten = await this.bridge.listen<FileChangedPayload>('file-changed', (payload) => this.handleFileChanged(payload));
  }

  async stopWatching(): Promise<void> {
    this.unlisten?.();
    this.unlisten = null;
    if (this.watchedPath) {
      const path = this.watchedPath;
      this.watchedPath = null;
      await this.invoke('stop_watching', { directoryPath: path });
    }
  }

  registerOpenDocument(documentId: string, filePath: string): void {
    this.openDocuments.set(documentId, filePath);
  }

  unregisterOpenDocument(documentId: string): void {
    this.openDocuments.delete(documentId);
    const pending = this.pending.get(documentId);
    if (pending) clearTimeout(pending.timer);
    this.pending.delete(documentId);
  }

  onFileChange(handler: (payload: FileChangedPayload) => void): () => void {
    this.changeHandlers.add(handler);
    return () => this.changeHandlers.delete(handler);
  }

  onExternalChange(handler: (change: ExternalChange) => void): () => void {
    this.externalHandlers.add(handler);
    return () => this.externalHandlers.delete(handler);
  }

  /** Entry point for each "file-changed" event (public so the event channel can be faked). */
  handleFileChanged(payload: FileChangedPayload): void {
    for (const handler of this.changeHandlers) handler(payload);

    const documentId = this.documentOfPath(payload.path);
    if (documentId && payload.event_type === 'modified') this.queueExternalChange(documentId, payload.path);

    if (payload.event_type === 'created' || payload.event_type === 'deleted' || payload.event_type === 'modified') {
      this.queueNotice({ title: 'Workspace Changed', description: describeChange(payload) });
    }
  }

  private documentOfPath(path: string): string | null {
    for (const [documentId, filePath] of this.openDocuments) if (filePath === path) return documentId;
    return null;
  }

  // A program that saves in several writes sends several events; the reader
  // should see one change, flushed once the writes have settled.
  private queueExternalChange(documentId: string, filePath: string): void {
    const existing = this.pending.get(documentId);
    if (existing) clearTimeout(existing.timer);
    const change: ExternalChange = {
      documentId,
      filePath,
      count: (existing?.change.count ?? 0) + 1,
      lastModified: Date.now(),
    };
    const timer = setTimeout(() => {
      this.pending.delete(documentId);
      for (const handler of this.externalHandlers) handler(change);
    }, EXTERNAL_CHANGE_DEBOUNCE_MS);
    this.pending.set(documentId, { timer, change });
  }

  private queueNotice(notice: Notice): void {
    this.notices.push(notice);
    if (this.noticeTimer === null) this.drainNotices();
  }

  private drainNotices(): void {
    const next = this.notices.shift();
    if (!next) {
      this.noticeTimer = null;
      return;
    }
    this.notify(next);
    this.noticeTimer = setTimeout(() => this.drainNotices(), NOTICE_INTERVAL_MS);
  }

  /** Re-reads the file of an open document and replaces its text when it differs. */
  async reloadDocument(documentId: string, text: DocumentTextAccess): Promise<boolean> {
    const filePath = this.openDocuments.get(documentId);
    if (!filePath) return false;
    try {
      const content = await this.invoke<string>('load_document_from_file', { filePath });
      if (text.read(documentId) === content) return false;
      text.replace(documentId, content);
      this.notify({ title: 'File Updated', description: 'Document was modified externally and reloaded' });
      return true;
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      this.notify({ title: 'Reload Failed', description: `Could not reload external changes: ${message}` });
      return false;
    }
  }

  async getFileMetadata(path: string): Promise<FileMetadata> {
    return this.invoke<FileMetadata>('get_file_metadata', { filePath: path });
  }

  async hasExternalChanges(documentId: string, token: string): Promise<boolean> {
    const filePath = this.openDocuments.get(documentId);
    if (!filePath) return false;
    const meta = await this.getFileMetadata(filePath);
    return meta.modified !== token;
  }

  dispose(): void {
    this.unlisten?.();
    this.unlisten = null;
    for (const { timer } of this.pending.values()) clearTimeout(timer);
    this.pending.clear();
    if (this.noticeTimer !== null) clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
    this.notices.length = 0;
  }
}

export const fileWatcherService = new FileWatcherService();
