// What the shell's views need from the document library. The workspace and
// document contexts provide it; the shell reads it through `useLibrary` so the
// home view, the preview import and the workspace settings share one source.
import { createContext, useContext } from 'react';

export type LibraryDocumentType = 'markdown' | 'mindmap' | 'presentation';

export interface LibraryDocument {
  id: string;
  title: string;
  type: LibraryDocumentType;
  folderId: string | null;
  createdAt: Date;
  updatedAt: Date;
  lastOpenedAt?: Date;
  starred?: boolean;
  content?: string;
  syncStatus?: string;
  cloudId?: string;
  hasUnpushedChanges?: boolean;
}

export interface LibraryFolder {
  id: string;
  name: string;
  icon: string;
  parentId: string | null;
  position: number;
}

export interface LibraryWorkspace {
  id: string;
  name: string;
  icon: string;
  description?: string;
  syncStatus?: string;
  cloudId?: string;
}

export interface Library {
  /** False until the library has been read once. */
  ready: boolean;
  error: string | null;
  workspace: LibraryWorkspace | null;
  documents: LibraryDocument[];
  folders: LibraryFolder[];
  createDocument(type: LibraryDocumentType, title: string, content?: string, folderId?: string | null): Promise<{ id: string }>;
  moveDocument(id: string, folderId: string | null): Promise<void>;
  deleteDocument(id: string): Promise<void>;
  markDocumentOpened(id: string): Promise<void>;
  updateWorkspace(id: string, changes: { name?: string; icon?: string; description?: string }): Promise<void>;
  deleteWorkspace(id: string): Promise<void>;
  refresh(): Promise<void>;
}

export class LibraryUnavailableError extends Error {
  constructor() {
    super('The document library is not available');
    this.name = 'LibraryUnavailableError';
  }
}

const unavailable = () => Promise.reject(new LibraryUnavailableError());

/** The library while no provider is mounted: empty, with an error the views show. */
export const UNAVAILABLE_LIBRARY: Library = {
  ready: true,
  error: 'The document library is not available',
  workspace: null,
  documents: [],
  folders: [],
  createDocument: unavailable,
  moveDocument: unavailable,
  deleteDocument: unavailable,
  markDocumentOpened: unavailable,
  updateWorkspace: unavailable,
  deleteWorkspace: unavailable,
  refresh: async () => {},
};

export const LibraryContext = createContext<Library>(UNAVAILABLE_LIBRARY);

export function useLibrary(): Library {
  return useContext(LibraryContext);
}
