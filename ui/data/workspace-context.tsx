// The workspace context holds the list of visible workspaces and the current one for
// the views, and announces every change as a window event.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { WorkspaceRecord } from './records';
import { nowIso } from './records';
import { safeStorage, type StorageAccess } from './storage';
import { useSync } from './sync-context';
import { workspaceService as defaultWorkspaceService, type CreateWorkspaceInput, type WorkspaceService } from './workspace-service';

export const LAST_WORKSPACE_STORAGE_KEY = 'kavrinel:last-workspace-id';

export interface WorkspaceDataValue {
  workspaces: WorkspaceRecord[];
  currentWorkspace: WorkspaceRecord | null;
  isLoading: boolean;
  error: string | null;
  switchWorkspace(workspace: WorkspaceRecord): Promise<void>;
  createWorkspace(input: CreateWorkspaceInput): Promise<WorkspaceRecord>;
  updateWorkspace(id: string, changes: Partial<WorkspaceRecord>): Promise<void>;
  deleteWorkspace(id: string): Promise<void>;
  reloadWorkspaces(): Promise<void>;
}

const WorkspaceDataContext = createContext<WorkspaceDataValue | null>(null);

export interface WorkspaceDataProviderProps {
  children?: ReactNode;
  service?: WorkspaceService;
  storage?: StorageAccess;
  events?: EventTarget;
}

function defaultEvents(): EventTarget | undefined {
  return typeof window !== 'undefined' ? window : undefined;
}

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function WorkspaceDataProvider({ children, service = defaultWorkspaceService, storage = safeStorage, events = defaultEvents() }: WorkspaceDataProviderProps) {
  const { isReady, initCounter } = useSync();
  const [workspaces, setWorkspaces] = useState<WorkspaceRecord[]>([]);
  const [currentWorkspace, setCurrentWorkspace] = useState<WorkspaceRecord | null>(null);
  const [isLoading, setIsLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  // Read by the callbacks without making them change on every list update.
  const listRef = useRef<WorkspaceRecord[]>([]);
  const currentRef = useRef<WorkspaceRecord | null>(null);

  const showList = useCallback((list: WorkspaceRecord[]) => {
    listRef.current = list;
    setWorkspaces(list);
  }, []);
  const showCurrent = useCallback(
    (workspace: WorkspaceRecord | null) => {
      currentRef.current = workspace;
      setCurrentWorkspace(workspace);
      if (workspace) storage.setItem(LAST_WORKSPACE_STORAGE_KEY, workspace.id);
    },
    [storage],
  );
  const emit = useCallback((name: string, detail: unknown) => events?.dispatchEvent(new CustomEvent(name, { detail })), [events]);

  const reloadWorkspaces = useCallback(async () => {
    setIsLoading(true);
    try {
      const list = await service.getAllWorkspaces();
      const current = (await service.getCurrentWorkspace()) ?? list[0] ?? null;
      showList(list);
      showCurrent(current);
      setError(null);
    } catch (loadError) {
      console.error('❌ [WorkspaceData] Load failed:', loadError);
      setError(messageOf(loadError, 'Failed to load workspaces'));
    } finally {
      setIsLoading(false);
    }
  }, [service, showList, showCurrent]);

  useEffect(() => {
    if (isReady) void reloadWorkspaces();
  }, [isReady, initCounter, reloadWorkspaces]);

  useEffect(() => {
    if (!events) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onLogout = () => {
      const current = currentRef.current;
      if (current) {
        const { cloudId: _cloudId, ...local } = current;
        showCurrent({ ...local, syncMode: 'local' });
      }
      clearTimeout(timer);
      timer = setTimeout(() => void reloadWorkspaces(), 100);
    };
    events.addEventListener('auth:logout', onLogout);
    return () => {
      events.removeEventListener('auth:logout', onLogout);
      clearTimeout(timer);
    };
  }, [events, reloadWorkspaces, showCurrent]);

  const switchWorkspace = useCallback(
    async (workspace: WorkspaceRecord) => {
      try {
        await service.switchWorkspace(workspace.id);
        showCurrent(workspace);
        emit('workspace:switched', { workspace });
      } catch (switchError) {
        console.error('❌ [WorkspaceData] Switch failed:', switchError);
        throw switchError;
      }
    },
    [service, showCurrent, emit],
  );

  const createWorkspace = useCallback(
    async (input: CreateWorkspaceInput) => {
      const workspace = await service.createWorkspace(input);
      await service.switchWorkspace(workspace.id);
      showCurrent(workspace);
      showList(await service.getAllWorkspaces());
      emit('workspace:created', { workspace });
      return workspace;
    },
    [service, showCurrent, showList, emit],
  );

  const updateWorkspace = useCallback(
    async (id: string, changes: Partial<WorkspaceRecord>) => {
      if (!listRef.current.some((w) => w.id === id)) throw new Error('Workspace not found');
      await service.updateWorkspace(id, changes);
      const merged = { ...changes, updatedAt: nowIso() };
      showList(listRef.current.map((w) => (w.id === id ? { ...w, ...merged } : w)));
      if (currentRef.current?.id === id) showCurrent({ ...currentRef.current, ...merged });
      emit('workspace:updated', { workspaceId: id, data: changes });
    },
    [service, showList, showCurrent, emit],
  );

  const deleteWorkspace = useCallback(
    async (id: string) => {
      if (listRef.current.length <= 1) throw new Error('Cannot delete the last workspace');
      await service.deleteWorkspace(id);
      const remaining = listRef.current.filter((w) => w.id !== id);
      showList(remaining);
      if (currentRef.current?.id === id && remaining[0]) await switchWorkspace(remaining[0]);
      emit('workspace:deleted', { workspaceId: id });
    },
    [service, showList, switchWorkspace, emit],
  );

  const value = useMemo<WorkspaceDataValue>(
    () => ({ workspaces, currentWorkspace, isLoading, error, switchWorkspace, createWorkspace, updateWorkspace, deleteWorkspace, reloadWorkspaces }),
    [workspaces, currentWorkspace, isLoading, error, switchWorkspace, createWorkspace, updateWorkspace, deleteWorkspace, reloadWorkspaces],
  );
  return <WorkspaceDataContext.Provider value={value}>{children}</WorkspaceDataContext.Provider>;
}

/** The workspace data where a provider exists, else null (pages that also render on their own). */
export function useOptionalWorkspaceData(): WorkspaceDataValue | null {
  return useContext(WorkspaceDataContext);
}

export function useWorkspaceData(): WorkspaceDataValue {
  const value = useContext(WorkspaceDataContext);
  if (!value) throw new Error('useWorkspaceData must be used within WorkspaceDataProvider');
  return value;
}
