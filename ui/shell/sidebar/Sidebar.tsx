// The workspace sidebar: folder tree with its documents, filters and search, naming,
// moving (drag and drop or "Move to folder"), starring, multi-selection and deletion.

import { useCallback, useEffect, useMemo, useState, type DragEvent } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { ChevronDown, ChevronRight, Copy, FilePlus, FolderInput, FolderPlus, MoreHorizontal, Pencil, Search, Star, Trash2, X } from 'lucide-react';
import { toast } from 'sonner';
import { useDocumentData, useOptionalDocumentData } from '../../data/documents/DocumentDataProvider';
import { useFolderList, type SidebarFolder } from '../../data/folders/useFolderList';
import { sanitizeEntryName, validateEntryName } from '../../data/names';
import type { DocumentView, FolderTreeNode } from '../../data/records';
import { workspaceService } from '../../data/workspace-service';
import { useLibrary } from '../library/library';
import { documentPath, parseWorkspacePath } from '../workspace/homeModel';
import { ImportButton } from '../workspace/FileImport';
import { DownloadsButton } from '../workspace/DownloadsPanel';
import { NewDocumentDialog } from '../../editor/templates/NewDocumentDialog';
import { ConfirmDialog, NameDialog } from './Dialogs';
import { DocumentSyncItems, SyncAllButton, SyncModeToggle } from './SyncControls';
import { useWorkspaceData } from '../../data/workspace-context';
import {
  PAGE_SIZE,
  ROOT_FOLDER_LABEL,
  SIDEBAR_ITEM_TYPE,
  documentIcon,
  filterDocuments,
  folderDeleteMessage,
  isWithin,
  plural,
  showMoreLabel,
  subtreeCounts,
  type DragItem,
  type SidebarFilter,
} from './model';
import './sidebar.css';

interface Confirmation {
  title: string;
  text: string;
  confirmLabel: string;
  run(): Promise<void>;
}

const FILTERS: { id: SidebarFilter; label: string }[] = [
  { id: 'all', label: 'All' },
  { id: 'recent', label: 'Recent' },
  { id: 'starred', label: 'Starred' },
];

function readDrag(event: DragEvent): DragItem | null {
  const kind = event.dataTransfer.getData(SIDEBAR_ITEM_TYPE);
  if (!kind) return null;
  try {
    return JSON.parse(event.dataTransfer.getData('text/plain')) as DragItem;
  } catch {
    return null;
  }
}

function startDrag(event: DragEvent, item: DragItem) {
  event.dataTransfer.setData(SIDEBAR_ITEM_TYPE, item.type);
  event.dataTransfer.setData('text/plain', JSON.stringify(item));
  event.dataTransfer.effectAllowed = 'move';
}

const acceptsDrag = (event: DragEvent) => event.dataTransfer.types.includes(SIDEBAR_ITEM_TYPE);

// The sidebar needs the document context; where none is mounted the slot stays empty.
export function Sidebar() {
  return useOptionalDocumentData() ? <SidebarContent /> : null;
}

function SidebarContent() {
  const documentData = useDocumentData();
  const { documents, updateDocument, deleteDocument, duplicateDocument, createDocument, refreshDocuments } = documentData;
  const folderList = useFolderList();
  const { currentWorkspace } = useWorkspaceData();
  const library = useLibrary();
  const navigate = useNavigate();
  const location = useLocation();
  const openId = parseWorkspacePath(location.pathname).documentId;

  const [filter, setFilter] = useState<SidebarFilter>('all');
  const [search, setSearch] = useState('');
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [newDocumentIn, setNewDocumentIn] = useState<{ folderId: string | null } | null>(null);
  const [newFolderIn, setNewFolderIn] = useState<{ parentId: string | null } | null>(null);
  const [renamingDocument, setRenamingDocument] = useState<DocumentView | null>(null);
  const [renamingFolder, setRenamingFolder] = useState<SidebarFolder | null>(null);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);

  // The selection belongs to one open document.
  useEffect(() => setSelected(new Set()), [openId]);
  useEffect(() => {
    const clear = () => setSelected(new Set());
    window.addEventListener('quorvel:clear-doc-selection', clear);
    return () => window.removeEventListener('quorvel:clear-doc-selection', clear);
  }, []);

  const folderIds = useMemo(() => new Set(folderList.folders.map((f) => f.id)), [folderList.folders]);
  const byFolder = useMemo(() => {
    const map = new Map<string | null, DocumentView[]>();
    for (const d of documents) {
      // A document whose folder is gone is shown at the root rather than lost.
      const key = d.folderId && folderIds.has(d.folderId) ? d.folderId : null;
      if (!map.has(key)) map.set(key, []);
      map.get(key)!.push(d);
    }
    for (const list of map.values()) list.sort((a, b) => a.title.localeCompare(b.title));
    return map;
  }, [documents, folderIds]);

  const flat = search.trim() || filter !== 'all' ? filterDocuments(documents, filter, search) : null;

  const afterFolderChange = useCallback(async () => {
    await library.refresh();
  }, [library]);

  const openDocument = useCallback(
    (doc: DocumentView) => {
      void workspaceService.markDocumentOpened(doc.id).catch(() => {});
      // Each type opens in its own view, as from the home view.
      navigate(documentPath(doc));
    },
    [navigate],
  );

  const moveDocuments = useCallback(
    async (ids: string[], folderId: string | null) => {
      let moved = 0;
      for (const id of ids) {
        const doc = documents.find((d) => d.id === id);
        if (!doc || (doc.folderId ?? null) === folderId) continue;
        await updateDocument(id, { folderId });
        moved++;
      }
      if (moved) toast.success(`Moved ${plural(moved, 'document')}`);
    },
    [documents, updateDocument],
  );

  const moveFolderTo = useCallback(
    async (id: string, parentId: string | null) => {
      const folder = folderList.getFolder(id);
      if (!folder || folder.parent_id === parentId) return;
      if (parentId && isWithin(parentId, id, folderList.folders)) {
        toast.error('A folder cannot be moved into itself');
        return;
      }
      const siblings = folderList.folders.filter((f) => f.parent_id === parentId);
      const position = siblings.length ? Math.max(...siblings.map((f) => f.position)) + 1 : 0;
      await folderList.moveFolder(id, parentId, position);
      await afterFolderChange();
    },
    [folderList, afterFolderChange],
  );

  const dropInto = useCallback(
    async (event: DragEvent, folderId: string | null) => {
      event.preventDefault();
      event.stopPropagation();
      const item = readDrag(event);
      if (!item) return;
      try {
        if (item.type === 'document') await moveDocuments(selected.has(item.id) ? [...selected] : [item.id], folderId);
        else if (item.id !== folderId) await moveFolderTo(item.id, folderId);
      } catch {
        toast.error('Failed to move. Please try again.');
      }
    },
    [moveDocuments, moveFolderTo, selected],
  );

  const askDeleteDocuments = useCallback(
    (ids: string[]) => {
      const docs = documents.filter((d) => ids.includes(d.id));
      if (!docs.length) return;
      const single = docs.length === 1;
      setConfirmation({
        title: single ? 'Delete Document?' : 'Delete Documents?',
        text: single
          ? `"${docs[0].title}" will be permanently deleted.`
          : `${plural(docs.length, 'document')} will be permanently deleted:\n${docs.map((d) => `• ${d.title}`).join('\n')}`,
        confirmLabel: 'Delete',
        run: async () => {
          for (const doc of docs) await deleteDocument(doc.id);
          setSelected(new Set());
          toast.success(`Deleted ${plural(docs.length, 'document')}`);
          if (openId && docs.some((d) => d.id === openId)) navigate('/workspace');
        },
      });
    },
    [documents, deleteDocument, openId, navigate],
  );

  const askDeleteFolder = useCallback(
    (folder: SidebarFolder) => {
      const counts = subtreeCounts(folder.id, folderList.folders, documents);
      setConfirmation({
        title: 'Delete Folder?',
        text: folderDeleteMessage(folder.name, counts.subfolders, counts.documents),
        confirmLabel: 'Delete',
        run: async () => {
          try {
            await folderList.deleteFolder(folder.id, true);
            await refreshDocuments();
            await afterFolderChange();
            if (openId && !(await workspaceService.getDocument(openId).catch(() => undefined))) navigate('/workspace');
          } catch {
            toast.error('Failed to delete folder. Please try again.');
          }
        },
      });
    },
    [folderList, documents, refreshDocuments, afterFolderChange, openId, navigate],
  );

  const toggleSelected = (id: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const rowProps: RowActions = {
    openId,
    selected,
    folders: folderList.folders,
    onOpen: openDocument,
    onToggleSelect: toggleSelected,
    onStar: (doc) => void updateDocument(doc.id, { starred: !doc.starred }),
    onRename: setRenamingDocument,
    onDuplicate: async (doc) => {
      const copy = await duplicateDocument(doc);
      toast.success(`Created "${copy.title}"`);
    },
    onMove: (doc, folderId) => void moveDocuments([doc.id], folderId),
    onDelete: (doc) => askDeleteDocuments([doc.id]),
    onSyncChanged: () => void refreshDocuments(),
  };

  // A folder row or the top-level area: highlighted while a sidebar item hovers it, the item moves there on drop.
  const dropTarget = (folderId: string | null) => ({
    onDragOver: (e: DragEvent<HTMLElement>) => {
      if (acceptsDrag(e)) {
        e.preventDefault();
        e.currentTarget.classList.add('sb-drop');
      }
    },
    onDragLeave: (e: DragEvent<HTMLElement>) => e.currentTarget.classList.remove('sb-drop'),
    onDrop: (e: DragEvent<HTMLElement>) => {
      e.currentTarget.classList.remove('sb-drop');
      void dropInto(e, folderId);
    },
  });

  const renderFolder = (node: FolderTreeNode, depth: number) => {
    const open = expanded.has(node.id);
    const docs = byFolder.get(node.id) ?? [];
    return (
      <li key={node.id} className="sb-folder-item">
        <div
          className="sb-row sb-folder-row"
          style={{ paddingLeft: 6 + depth * 14 }}
          draggable
          data-folder-id={node.id}
          onDragStart={(e) => startDrag(e, { type: 'folder', id: node.id, title: node.name })}
          {...dropTarget(node.id)}
        >
          <button
            className="sb-row-main"
            aria-expanded={open}
            onClick={() =>
              setExpanded((current) => {
                const next = new Set(current);
                if (next.has(node.id)) next.delete(node.id);
                else next.add(node.id);
                return next;
              })
            }
          >
            {open ? <ChevronDown className="sb-chevron" aria-hidden /> : <ChevronRight className="sb-chevron" aria-hidden />}
            <span className="sb-emoji" aria-hidden>
              {node.icon || '📁'}
            </span>
            <span className="sb-name">{node.name}</span>
            <span className="sb-count">{docs.length}</span>
          </button>
          <DropdownMenu.Root>
            <DropdownMenu.Trigger className="icon-btn sb-more" aria-label={`Folder actions for ${node.name}`}>
              <MoreHorizontal aria-hidden />
            </DropdownMenu.Trigger>
            <DropdownMenu.Portal>
              <DropdownMenu.Content className="menu-content" align="end" sideOffset={4}>
                <DropdownMenu.Item className="menu-item" onSelect={() => setNewDocumentIn({ folderId: node.id })}>
                  <FilePlus aria-hidden /> New document
                </DropdownMenu.Item>
                <DropdownMenu.Item className="menu-item" onSelect={() => setNewFolderIn({ parentId: node.id })}>
                  <FolderPlus aria-hidden /> New subfolder
                </DropdownMenu.Item>
                <DropdownMenu.Item className="menu-item" onSelect={() => setRenamingFolder(folderList.getFolder(node.id) ?? node)}>
                  <Pencil aria-hidden /> Rename
                </DropdownMenu.Item>
                {node.parent_id && (
                  <DropdownMenu.Item className="menu-item" onSelect={() => void moveFolderTo(node.id, null)}>
                    <FolderInput aria-hidden /> Move to top level
                  </DropdownMenu.Item>
                )}
                <DropdownMenu.Separator className="menu-separator" />
                <DropdownMenu.Item className="menu-item menu-item-danger" onSelect={() => askDeleteFolder(folderList.getFolder(node.id) ?? node)}>
                  <Trash2 aria-hidden /> Delete
                </DropdownMenu.Item>
              </DropdownMenu.Content>
            </DropdownMenu.Portal>
          </DropdownMenu.Root>
        </div>
        {open && (
          <>
            {node.children.length > 0 && <ul className="sb-list">{node.children.map((child) => renderFolder(child, depth + 1))}</ul>}
            <PagedDocuments docs={docs} depth={depth + 1} actions={rowProps} resetKey={node.id} emptyText="No documents" />
          </>
        )}
      </li>
    );
  };

  const rootDocs = byFolder.get(null) ?? [];

  return (
    <div className="sb-root">
      <div className="sb-toolbar">
        <button className="btn btn-primary btn-sm sb-new" onClick={() => setNewDocumentIn({ folderId: null })}>
          <FilePlus aria-hidden /> New document
        </button>
        <button className="icon-btn" aria-label="New folder" title="New folder" onClick={() => setNewFolderIn({ parentId: null })}>
          <FolderPlus aria-hidden />
        </button>
        <ImportButton />
        <DownloadsButton />
        <SyncAllButton workspaceId={currentWorkspace?.id ?? null} onDone={() => void refreshDocuments()} />
        <SyncModeToggle />
      </div>
      <label className="sb-search">
        <Search aria-hidden />
        <input type="search" placeholder="Search documents" aria-label="Search documents" value={search} onChange={(e) => setSearch(e.target.value)} />
        {search && (
          <button className="icon-btn" aria-label="Clear search" onClick={() => setSearch('')}>
            <X aria-hidden />
          </button>
        )}
      </label>
      <div className="sb-filters" role="group" aria-label="Filter documents">
        {FILTERS.map((f) => (
          <button key={f.id} className="sb-filter" aria-pressed={filter === f.id} onClick={() => setFilter(f.id)}>
            {f.id === 'starred' && <Star aria-hidden />}
            {f.label}
          </button>
        ))}
      </div>
      {selected.size > 0 && (
        <div className="sb-selection" role="toolbar" aria-label="Selected documents">
          <span>{selected.size} selected</span>
          <MoveMenu folders={folderList.folders} label="Move selected to folder" onMove={(folderId) => void moveDocuments([...selected], folderId)} />
          <button className="icon-btn" aria-label="Delete selected" title="Delete selected" onClick={() => askDeleteDocuments([...selected])}>
            <Trash2 aria-hidden />
          </button>
          <button className="icon-btn" aria-label="Clear selection" title="Clear selection" onClick={() => setSelected(new Set())}>
            <X aria-hidden />
          </button>
        </div>
      )}
      <div className="sb-scroll">
        {flat ? (
          <PagedDocuments
            docs={flat}
            depth={0}
            actions={rowProps}
            resetKey={`${filter}|${search}`}
            emptyText={search.trim() ? `No documents match "${search.trim()}"` : filter === 'starred' ? 'No starred documents yet' : 'No recently opened documents'}
          />
        ) : (
          <>
            <p className="ws-section-label">Folders</p>
            {folderList.folderTree.length ? (
              <ul className="sb-list">{folderList.folderTree.map((node) => renderFolder(node, 0))}</ul>
            ) : (
              <p className="sb-empty">No folders yet</p>
            )}
            <div
              className="sb-root-drop"
              data-root-drop
              {...dropTarget(null)}
            >
              <p className="ws-section-label">Documents</p>
              <PagedDocuments docs={rootDocs} depth={0} actions={rowProps} resetKey="root" emptyText={documents.length ? 'Drop documents here to take them out of folders' : 'No documents yet. Create your first one.'} />
            </div>
          </>
        )}
      </div>

      <NewDocumentDialog
        open={!!newDocumentIn}
        inFolder={!!newDocumentIn?.folderId}
        folderName={newDocumentIn?.folderId ? (folderList.getFolder(newDocumentIn.folderId)?.name ?? null) : null}
        onClose={() => setNewDocumentIn(null)}
        create={async (title, content) => {
          const folderId = newDocumentIn?.folderId ?? null;
          const doc = await createDocument('markdown', title, content, folderId);
          if (folderId) setExpanded((current) => new Set(current).add(folderId));
          navigate(documentPath(doc));
        }}
      />

      <NameDialog
        open={!!newFolderIn}
        title={newFolderIn?.parentId ? 'New subfolder' : 'New folder'}
        label="Folder name"
        submitLabel="Create"
        maxLength={30}
        validate={(value) => (!value.trim() ? 'Folder name is required' : validateEntryName(value))}
        onClose={() => setNewFolderIn(null)}
        onSubmit={async (value) => {
          try {
            await folderList.createFolder({ name: value.trim(), parent_id: newFolderIn?.parentId ?? null });
            if (newFolderIn?.parentId) setExpanded((current) => new Set(current).add(newFolderIn.parentId as string));
            await afterFolderChange();
          } catch (error) {
            toast.error('Failed to create folder', { description: error instanceof Error ? error.message : undefined });
          }
        }}
      />

      <NameDialog
        open={!!renamingDocument}
        title="Rename document"
        label="Title"
        initial={renamingDocument?.title}
        submitLabel="Rename"
        maxLength={30}
        onClose={() => setRenamingDocument(null)}
        onSubmit={async (value) => {
          const doc = renamingDocument && documents.find((d) => d.id === renamingDocument.id);
          const title = sanitizeEntryName(value);
          if (!doc || !title || title === doc.title) return;
          await updateDocument(doc.id, { title });
        }}
      />

      <NameDialog
        open={!!renamingFolder}
        title="Rename folder"
        label="Folder name"
        initial={renamingFolder?.name}
        submitLabel="Rename"
        maxLength={30}
        validate={validateEntryName}
        onClose={() => setRenamingFolder(null)}
        onSubmit={async (value) => {
          const name = sanitizeEntryName(value);
          if (!renamingFolder || !name || name === renamingFolder.name) return;
          await folderList.updateFolder(renamingFolder.id, { name });
          await afterFolderChange();
        }}
      />

      <ConfirmDialog
        open={!!confirmation}
        title={confirmation?.title ?? ''}
        text={confirmation?.text ?? ''}
        confirmLabel={confirmation?.confirmLabel ?? 'Delete'}
        onClose={() => setConfirmation(null)}
        onConfirm={async () => {
          const current = confirmation;
          setConfirmation(null);
          await current?.run();
        }}
      />
    </div>
  );
}

interface RowActions {
  openId: string | null;
  selected: Set<string>;
  folders: SidebarFolder[];
  onOpen(doc: DocumentView): void;
  onToggleSelect(id: string): void;
  onStar(doc: DocumentView): void;
  onRename(doc: DocumentView): void;
  onDuplicate(doc: DocumentView): Promise<void>;
  onMove(doc: DocumentView, folderId: string | null): void;
  onDelete(doc: DocumentView): void;
  onSyncChanged(): void;
}

// A list of documents shown 20 at a time.
function PagedDocuments({ docs, depth, actions, resetKey, emptyText }: { docs: DocumentView[]; depth: number; actions: RowActions; resetKey: string; emptyText: string }) {
  const [limit, setLimit] = useState(PAGE_SIZE);
  useEffect(() => setLimit(PAGE_SIZE), [resetKey]);
  if (!docs.length) {
    return (
      <p className="sb-empty" style={{ paddingLeft: 8 + depth * 14 }}>
        {emptyText}
      </p>
    );
  }
  const label = showMoreLabel(Math.min(limit, docs.length), docs.length);
  return (
    <>
      <ul className="sb-list">
        {docs.slice(0, limit).map((doc) => (
          <DocumentRow key={doc.id} doc={doc} depth={depth} actions={actions} />
        ))}
      </ul>
      {label && (
        <button className="sb-more-button" style={{ marginLeft: 8 + depth * 14 }} onClick={() => setLimit((n) => n + PAGE_SIZE)}>
          {label}
        </button>
      )}
    </>
  );
}

function DocumentRow({ doc, depth, actions }: { doc: DocumentView; depth: number; actions: RowActions }) {
  const isSelected = actions.selected.has(doc.id);
  return (
    <li
      className="sb-row sb-doc-row"
      data-document-id={doc.id}
      data-active={actions.openId === doc.id || undefined}
      data-selected={isSelected || undefined}
      style={{ paddingLeft: 6 + depth * 14 }}
      draggable
      onDragStart={(e) => startDrag(e, { type: 'document', id: doc.id, title: doc.title })}
    >
      <input type="checkbox" className="sb-check" aria-label={`Add ${doc.title} to the selection`} checked={isSelected} onChange={() => actions.onToggleSelect(doc.id)} />
      <button
        className="sb-row-main"
        title={doc.title}
        onClick={(event) => {
          if (event.metaKey || event.ctrlKey) actions.onToggleSelect(doc.id);
          else actions.onOpen(doc);
        }}
      >
        <span className="sb-emoji" aria-hidden>
          {documentIcon(doc.type)}
        </span>
        <span className="sb-name">{doc.title}</span>
      </button>
      <button
        className="icon-btn sb-star"
        data-starred={doc.starred || undefined}
        aria-label={doc.starred ? `Unstar ${doc.title}` : `Star ${doc.title}`}
        aria-pressed={doc.starred}
        onClick={() => actions.onStar(doc)}
      >
        <Star aria-hidden />
      </button>
      <DropdownMenu.Root>
        <DropdownMenu.Trigger className="icon-btn sb-more" aria-label={`More actions for ${doc.title}`}>
          <MoreHorizontal aria-hidden />
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content className="menu-content" align="end" sideOffset={4}>
            <DropdownMenu.Item className="menu-item" onSelect={() => actions.onRename(doc)}>
              <Pencil aria-hidden /> Rename
            </DropdownMenu.Item>
            <DropdownMenu.Item className="menu-item" onSelect={() => void actions.onDuplicate(doc)}>
              <Copy aria-hidden /> Duplicate
            </DropdownMenu.Item>
            <DropdownMenu.Item className="menu-item" onSelect={() => actions.onStar(doc)}>
              <Star aria-hidden /> {doc.starred ? 'Unstar' : 'Star'}
            </DropdownMenu.Item>
            <DropdownMenu.Sub>
              <DropdownMenu.SubTrigger className="menu-item">
                <FolderInput aria-hidden /> Move to folder
              </DropdownMenu.SubTrigger>
              <DropdownMenu.Portal>
                <DropdownMenu.SubContent className="menu-content sb-move-menu" sideOffset={4}>
                  <FolderChoices folders={actions.folders} current={doc.folderId} onMove={(folderId) => actions.onMove(doc, folderId)} />
                </DropdownMenu.SubContent>
              </DropdownMenu.Portal>
            </DropdownMenu.Sub>
            <DropdownMenu.Separator className="menu-separator" />
            <DocumentSyncItems doc={doc} onChanged={actions.onSyncChanged} />
            <DropdownMenu.Separator className="menu-separator" />
            <DropdownMenu.Item className="menu-item menu-item-danger" onSelect={() => actions.onDelete(doc)}>
              <Trash2 aria-hidden /> Delete
            </DropdownMenu.Item>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    </li>
  );
}

function FolderChoices({ folders, current, onMove }: { folders: SidebarFolder[]; current?: string | null; onMove(folderId: string | null): void }) {
  return (
    <>
      <DropdownMenu.Item className="menu-item" disabled={current === null} onSelect={() => onMove(null)}>
        {ROOT_FOLDER_LABEL}
      </DropdownMenu.Item>
      {folders.map((f) => (
        <DropdownMenu.Item key={f.id} className="menu-item" disabled={current === f.id} onSelect={() => onMove(f.id)}>
          <span aria-hidden>{f.icon || '📁'}</span> {f.name}
        </DropdownMenu.Item>
      ))}
    </>
  );
}

function MoveMenu({ folders, label, onMove }: { folders: SidebarFolder[]; label: string; onMove(folderId: string | null): void }) {
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger className="icon-btn" aria-label={label} title={label}>
        <FolderInput aria-hidden />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="menu-content sb-move-menu" align="end" sideOffset={4}>
          <DropdownMenu.Label className="menu-label">Move to folder</DropdownMenu.Label>
          <FolderChoices folders={folders} onMove={onMove} />
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
