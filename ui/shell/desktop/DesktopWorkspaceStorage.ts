// File-based document storage of the desktop mode. The desktop mode's switch is
// the desktop-mode presence test, which is off with the host as built, so in
// practice the browser fallback (local storage) is what runs.
import { bridgeAccess, HostUnavailableError, type BridgeAccess } from './bridgeAccess';

export interface DesktopDocumentMetadata {
  title: string;
  filePath: string;
  /** Epoch milliseconds. */
  lastModified: number;
}

export interface StoredDocument {
  id: string;
  title: string;
  content: string;
  lastModified: number;
}

interface WorkspaceConfig {
  workspace_path: string;
  recent_files: string[];
  last_opened?: string | null;
}

/** File name for a document title: ASCII letters, digits, "-" and "_", at most 50 characters, ".md". */
export function sanitizeFileName(title: string): string {
  const cleaned = title
    .replace(/[^A-Za-z0-9\s\-_]/g, '')
    .replace(/\s+/g, '-')
    .toLowerCase()
    .slice(0, 50);
  return `${cleaned || 'untitled'}.md`;
}

export function generateId(now: number = Date.now(), random: () => number = Math.random): string {
  let suffix = '';
  while (suffix.length < 7) suffix += Math.floor(random() * 36).toString(36);
  return `${now}_${suffix}`;
}

const docKey = (id: string) => `doc_${id}`;
const metaKey = (id: string) => `doc_meta_${id}`;

export class DesktopWorkspaceStorage {
  workspacePath: string | null = null;
  readonly isDesktopMode: boolean;
  /** Settles when the constructor's configuration load has finished. */
  readonly ready: Promise<void>;

  constructor(
    private readonly bridge: BridgeAccess = bridgeAccess,
    private readonly storage: Storage = localStorage,
  ) {
    this.isDesktopMode = bridge.isDesktopMode();
    this.ready = this.loadWorkspaceConfig();
  }

  // Commands need the global API object: without it the call fails here, before
  // reaching the host.
  private invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
    if (!this.bridge.isDesktopMode()) return Promise.reject(new HostUnavailableError(command));
    return this.bridge.invoke<T>(command, args);
  }

  private hasWorkspace(): boolean {
    return this.isDesktopMode && !!this.workspacePath;
  }

  private readMetadata(id: string): DesktopDocumentMetadata | null {
    try {
      const raw = this.storage.getItem(metaKey(id));
      return raw ? (JSON.parse(raw) as DesktopDocumentMetadata) : null;
    } catch {
      return null;
    }
  }

  private writeMetadata(id: string, meta: DesktopDocumentMetadata): void {
    this.storage.setItem(metaKey(id), JSON.stringify(meta));
  }

  async selectWorkspaceFolder(): Promise<string | null> {
    if (!this.isDesktopMode) throw new Error('Workspace folder selection only available in desktop mode');
    try {
      const path = await this.invoke<string>('select_workspace_folder');
      this.workspacePath = path;
      await this.saveWorkspaceConfig();
      return path;
    } catch (error) {
      console.error('Failed to select workspace folder:', error);
      return null;
    }
  }

  async listWorkspaceFiles(): Promise<unknown[]> {
    if (!this.isDesktopMode) throw new Error('Workspace file listing only available in desktop mode');
    if (!this.workspacePath) throw new Error('No workspace folder selected');
    try {
      return await this.invoke<unknown[]>('list_workspace_files', { workspacePath: this.workspacePath });
    } catch (error) {
      console.error('Failed to list workspace files:', error);
      return [];
    }
  }

  async saveDocument(id: string, content: string, title: string): Promise<void> {
    if (this.hasWorkspace()) {
      const filePath = `${this.workspacePath}/${sanitizeFileName(title)}`;
      try {
        await this.invoke('save_document_to_file', { filePath, content });
        this.writeMetadata(id, { title, filePath, lastModified: Date.now() });
      } catch (error) {
        console.error('Failed to save document to file:', error);
        throw error;
      }
      return;
    }
    const doc: StoredDocument = { id, title, content, lastModified: Date.now() };
    this.storage.setItem(docKey(id), JSON.stringify(doc));
  }

  async loadDocument(id: string): Promise<{ title: string; content: string } | null> {
    if (this.hasWorkspace()) {
      const meta = this.readMetadata(id);
      if (!meta?.filePath) return null;
      try {
        const content = await this.invoke<string>('load_document_from_file', { filePath: meta.filePath });
        return { title: meta.title, content };
      } catch (error) {
        console.error('Failed to load document from file:', error);
        return null;
      }
    }
    const raw = this.storage.getItem(docKey(id));
    if (!raw) return null;
    try {
      const doc = JSON.parse(raw) as StoredDocument;
      return { title: doc.title, content: doc.content };
    } catch (error) {
      console.error('Failed to parse document:', error);
      return null;
    }
  }

  async loadFileByPath(path: string): Promise<string | null> {
    if (!this.isDesktopMode) throw new Error('File loading by path only available in desktop mode');
    try {
      return await this.invoke<string>('load_document_from_file', { filePath: path });
    } catch (error) {
      console.error('Failed to load file:', error);
      return null;
    }
  }

  async deleteDocument(id: string): Promise<void> {
    const meta = this.hasWorkspace() ? this.readMetadata(id) : null;
    if (meta?.filePath) {
      try {
        await this.invoke('delete_file', { filePath: meta.filePath });
        this.storage.removeItem(metaKey(id));
      } catch (error) {
        console.error('Failed to delete document file:', error);
        throw error;
      }
      return;
    }
    this.storage.removeItem(docKey(id));
  }

  async createNewDocument(title: string): Promise<string> {
    const id = generateId();
    if (this.hasWorkspace()) {
      try {
        const filePath = await this.invoke<string>('create_new_file', {
          workspacePath: this.workspacePath,
          fileName: sanitizeFileName(title),
        });
        this.writeMetadata(id, { title, filePath, lastModified: Date.now() });
        return id;
      } catch (error) {
        console.error('Failed to create new document file:', error);
        throw error;
      }
    }
    await this.saveDocument(id, `# ${title}\n\nStart writing...`, title);
    return id;
  }

  async saveWorkspaceConfig(): Promise<void> {
    if (!this.isDesktopMode) return;
    const config: WorkspaceConfig = { workspace_path: this.workspacePath ?? '', recent_files: [] };
    try {
      await this.invoke('save_workspace_config', { config });
    } catch (error) {
      console.error('Failed to save workspace config:', error);
    }
  }

  async loadWorkspaceConfig(): Promise<void> {
    if (!this.isDesktopMode) return;
    try {
      const config = await this.invoke<WorkspaceConfig | null>('load_workspace_config');
      if (config) this.workspacePath = config.workspace_path;
    } catch (error) {
      console.error('Failed to load workspace config:', error);
    }
  }
}

let instance: DesktopWorkspaceStorage | null = null;

/** The one instance, created on first use (the bridge must be wired before). */
export function desktopWorkspaceStorage(): DesktopWorkspaceStorage {
  instance ??= new DesktopWorkspaceStorage();
  return instance;
}
