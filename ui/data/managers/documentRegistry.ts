import * as Y from 'yjs';
import { DocumentError } from './errors';

export type DocumentState = 'UNLOADED' | 'LOADING' | 'LOADED' | 'SAVING' | 'SAVED' | 'ERROR' | 'CLOSING';

export interface DocumentMetadata {
  title: string;
  createdAt: number;
  updatedAt: number;
  size: number;
  version: number;
}

export interface RegistryEntry {
  id: string;
  ydoc: Y.Doc;
  state: DocumentState;
  refCount: number;
  createdAt: number;
  lastAccessedAt: number;
  metadata: DocumentMetadata;
}

export interface RegistryStats {
  total: number;
  referenced: number;
  unreferenced: number;
  byState: Partial<Record<DocumentState, number>>;
  estimatedMemoryBytes: number;
}

/** Loaded documents of the lifecycle manager with their access order (least recent first). */
export class DocumentRegistry {
  private readonly entries = new Map<string, RegistryEntry>();
  private readonly accessOrder: string[] = [];

  register(entry: RegistryEntry): void {
    if (this.entries.has(entry.id)) {
      throw new DocumentError('ALREADY_LOADED', `Document already loaded: ${entry.id}`, entry.id);
    }
    this.entries.set(entry.id, entry);
    this.touch(entry.id);
  }

  unregister(id: string): RegistryEntry | undefined {
    const entry = this.entries.get(id);
    this.entries.delete(id);
    const at = this.accessOrder.indexOf(id);
    if (at >= 0) this.accessOrder.splice(at, 1);
    return entry;
  }

  get(id: string): RegistryEntry | undefined {
    const entry = this.entries.get(id);
    if (entry) this.touch(id);
    return entry;
  }

  has(id: string): boolean {
    return this.entries.has(id);
  }

  all(): RegistryEntry[] {
    return [...this.entries.values()];
  }

  private touch(id: string): void {
    const at = this.accessOrder.indexOf(id);
    if (at >= 0) this.accessOrder.splice(at, 1);
    this.accessOrder.push(id);
    const entry = this.entries.get(id);
    if (entry) entry.lastAccessedAt = Date.now();
  }

  /** The `n` most recently used ids, most recent last. */
  getLRU(n: number): string[] {
    return n <= 0 ? [] : this.accessOrder.slice(-n);
  }

  getStats(): RegistryStats {
    const stats: RegistryStats = { total: 0, referenced: 0, unreferenced: 0, byState: {}, estimatedMemoryBytes: 0 };
    for (const entry of this.entries.values()) {
      stats.total += 1;
      if (entry.refCount > 0) stats.referenced += 1;
      else stats.unreferenced += 1;
      stats.byState[entry.state] = (stats.byState[entry.state] ?? 0) + 1;
      stats.estimatedMemoryBytes += JSON.stringify(entry.metadata).length + Y.encodeStateAsUpdate(entry.ydoc).length;
    }
    return stats;
  }

  clear(): void {
    this.entries.clear();
    this.accessOrder.length = 0;
  }
}
