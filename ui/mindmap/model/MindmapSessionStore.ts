import { createStore, type StoreApi } from 'zustand/vanilla';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { readMindmap } from './reader';
import type { CanvasEdge, CanvasNode, Viewport } from './types';

export const MINDMAP_STORAGE_KEY = 'mindmap-storage';
export const DEFAULT_SESSION = 'default-session';
/** Document sessions kept besides "default-session": the newest by `lastModified`. */
export const MAX_DOCUMENT_SESSIONS = 20;

export interface CanvasSession {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  viewport: Viewport;
  lastModified: number;
  title?: string;
}

export interface MindmapSessionState {
  sessions: Record<string, CanvasSession>;
  updateSession(key: string, partial: Partial<Omit<CanvasSession, 'lastModified'>>): void;
  getSession(key: string): CanvasSession | undefined;
}

/** The session key for a route: the document id of `/workspace/doc/<id>/...`, else "default-session". */
export function sessionKeyForPath(pathname: string): string {
  const match = /^\/workspace\/doc\/([^/]+)/.exec(pathname);
  if (!match) return DEFAULT_SESSION;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return match[1];
  }
}

/** Keeps "default-session" and the newest document sessions. */
export function pruneSessions(sessions: Record<string, CanvasSession>, max = MAX_DOCUMENT_SESSIONS): Record<string, CanvasSession> {
  const keys = Object.keys(sessions).filter((k) => k !== DEFAULT_SESSION);
  if (keys.length <= max) return sessions;
  const keep = new Set(keys.sort((a, b) => sessions[b].lastModified - sessions[a].lastModified).slice(0, max));
  const out: Record<string, CanvasSession> = Object.create(null) as Record<string, CanvasSession>;
  for (const [key, value] of Object.entries(sessions)) if (key === DEFAULT_SESSION || keep.has(key)) out[key] = value;
  return { ...out };
}

export interface MindmapSessionDeps {
  storage: () => Storage | undefined;
  now: () => number;
  /** Told when local storage refused a write; the copy stored before stays. */
  onWriteFailure: (error: unknown) => void;
}

type Persisted = { sessions: Record<string, CanvasSession> };

/**
 * Storage for the persist layer. A refused write leaves the previous stored
 * copy in place (the layer's default would lose it) and is reported, so the
 * page can tell the user that the latest changes live in memory only.
 */
function sessionStorage(deps: MindmapSessionDeps): PersistStorage<Persisted> {
  return {
    getItem(name) {
      try {
        const raw = deps.storage()?.getItem(name);
        return raw ? (JSON.parse(raw) as StorageValue<Persisted>) : null;
      } catch {
        return null;
      }
    },
    setItem(name, value) {
      try {
        deps.storage()?.setItem(name, JSON.stringify(value));
      } catch (error) {
        deps.onWriteFailure(error);
      }
    },
    removeItem(name) {
      try {
        deps.storage()?.removeItem(name);
      } catch {
        // Nothing stored that could be lost.
      }
    },
  };
}

/** Stored sessions pass the map reader: they are as untrusted as any file. */
export function readStoredSessions(value: unknown): Record<string, CanvasSession> {
  const out: Record<string, CanvasSession> = {};
  if (typeof value !== 'object' || value === null) return out;
  const sessions = (value as { sessions?: unknown }).sessions;
  if (typeof sessions !== 'object' || sessions === null || Array.isArray(sessions)) return out;
  for (const key of Object.keys(sessions)) {
    if (key === '__proto__' || key === 'constructor' || key === 'prototype') continue;
    const raw = (sessions as Record<string, unknown>)[key];
    const read = readMindmap(raw);
    if (!read.ok) continue;
    const lastModified = (raw as { lastModified?: unknown }).lastModified;
    Object.defineProperty(out, key, {
      value: {
        nodes: read.map.nodes,
        edges: read.map.edges,
        viewport: read.map.viewport ?? { x: 0, y: 0, zoom: 1 },
        lastModified: typeof lastModified === 'number' && Number.isFinite(lastModified) ? lastModified : 0,
        ...(read.map.title !== undefined && { title: read.map.title }),
      },
      enumerable: true,
      writable: true,
      configurable: true,
    });
  }
  return pruneSessions(out);
}

export function createMindmapSessionStore(partialDeps: Partial<MindmapSessionDeps> = {}): StoreApi<MindmapSessionState> {
  const deps: MindmapSessionDeps = {
    storage: () => (typeof localStorage === 'undefined' ? undefined : localStorage),
    now: () => Date.now(),
    onWriteFailure: (error) => console.error('Failed to save mindmap session:', error),
    ...partialDeps,
  };
  return createStore<MindmapSessionState>()(
    persist(
      (set, get) => ({
        sessions: {},
        updateSession(key, partial) {
          set((state) => {
            const previous = Object.prototype.hasOwnProperty.call(state.sessions, key) ? state.sessions[key] : undefined;
            const entry: CanvasSession = {
              nodes: [],
              edges: [],
              viewport: { x: 0, y: 0, zoom: 1 },
              ...previous,
              ...partial,
              lastModified: deps.now(),
            };
            const sessions = { ...state.sessions };
            Object.defineProperty(sessions, key, { value: entry, enumerable: true, writable: true, configurable: true });
            return { sessions: pruneSessions(sessions) };
          });
        },
        getSession(key) {
          const sessions = get().sessions;
          return Object.prototype.hasOwnProperty.call(sessions, key) ? sessions[key] : undefined;
        },
      }),
      {
        name: MINDMAP_STORAGE_KEY,
        storage: sessionStorage(deps),
        partialize: (state) => ({ sessions: state.sessions }),
        merge: (persisted, current) => ({ ...current, sessions: readStoredSessions(persisted) }),
      },
    ),
  );
}

let shared: StoreApi<MindmapSessionState> | null = null;
const failureListeners = new Set<(error: unknown) => void>();

/** Subscribes to refused writes of the shared store (the studio shows a notice). */
export function onMindmapStorageFailure(listener: (error: unknown) => void): () => void {
  failureListeners.add(listener);
  return () => failureListeners.delete(listener);
}

/** The page's one session store, created on first use. */
export function mindmapSessionStore(): StoreApi<MindmapSessionState> {
  shared ??= createMindmapSessionStore({
    onWriteFailure: (error) => {
      console.error('Failed to save mindmap session:', error);
      failureListeners.forEach((listener) => listener(error));
    },
  });
  return shared;
}
