import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import {
  ArrowDownUp,
  BrainCircuit,
  Check,
  FileText,
  FolderInput,
  LayoutGrid,
  List,
  Plus,
  Presentation,
  Trash2,
  X,
} from 'lucide-react';
import { toast } from 'sonner';
import { NewDocumentDialog } from '../../editor/templates/NewDocumentDialog';
import { useLibrary, type LibraryDocument, type LibraryDocumentType } from '../library/library';
import { usePreferencesStore } from '../preferences/preferencesStore';
import {
  ALL_CHIP,
  NEW_DOCUMENT_TITLES,
  SORT_ORDERS,
  documentPath,
  documentsOfChip,
  folderChips,
  formatRelative,
  initialContent,
  sortDocuments,
  typeName,
  type SortOrder,
} from './homeModel';

const TYPE_ICONS: Record<LibraryDocumentType, typeof FileText> = {
  markdown: FileText,
  mindmap: BrainCircuit,
  presentation: Presentation,
};

const START_CHOICES: { type: LibraryDocumentType; label: string; text: string }[] = [
  { type: 'markdown', label: 'Document', text: 'Write in Markdown' },
  { type: 'mindmap', label: 'Mind Map', text: 'Map out ideas' },
  { type: 'presentation', label: 'Presentation', text: 'Build slides' },
];

export interface TemplateSlot {
  id: string;
  name: string;
  icon: string;
  description: string;
  use(): void;
}

export interface TemplateCollectionSlot {
  id: string;
  name: string;
  icon: string;
}

interface WorkspaceHomeProps {
  templates?: TemplateSlot[];
  /** Featured template collections offered as filters of the template cards. */
  collections?: TemplateCollectionSlot[];
  collection?: string | null;
  onCollection?(id: string | null): void;
}

/** The workspace home view ("Your Workspace"). Templates arrive from the template library. */
export function WorkspaceHome({ templates = [], collections = [], collection = null, onCollection }: WorkspaceHomeProps) {
  const library = useLibrary();
  const navigate = useNavigate();
  const viewMode = usePreferencesStore((s) => s.workspaceViewMode);
  const setViewMode = usePreferencesStore((s) => s.setWorkspaceViewMode);
  const [chip, setChip] = useState<string>(ALL_CHIP);
  const [order, setOrder] = useState<SortOrder>('recent');
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [creating, setCreating] = useState<LibraryDocumentType | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  // With no workspace to create in, the blank actions offer the "New Document" dialog instead.
  const noWorkspace = library.ready && !library.workspace;

  const chips = useMemo(() => folderChips(library.documents, library.folders), [library.documents, library.folders]);
  const activeChip = chips.some((c) => c.id === chip) ? chip : ALL_CHIP;
  const shown = useMemo(
    () => sortDocuments(documentsOfChip(library.documents, activeChip), order),
    [library.documents, activeChip, order],
  );
  const selectedDocs = library.documents.filter((d) => selected.has(d.id));

  const toggle = (id: string) =>
    setSelected((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const open = (doc: LibraryDocument) => {
    void library.markDocumentOpened(doc.id).catch(() => {});
    navigate(documentPath(doc));
  };

  const chipFolderId = activeChip !== ALL_CHIP && activeChip !== 'unfiled' ? activeChip : null;

  const create = async (type: LibraryDocumentType) => {
    setCreating(type);
    try {
      const title = NEW_DOCUMENT_TITLES[type];
      const folderId = chipFolderId;
      const created = await library.createDocument(type, title, initialContent(type, title), folderId);
      navigate(documentPath({ id: created.id, type }));
    } catch (error) {
      console.error('Failed to create document:', error);
      toast.error('Failed to create document');
    } finally {
      setCreating(null);
    }
  };

  const moveSelected = async (folderId: string | null) => {
    const toMove = selectedDocs.filter((d) => d.folderId !== folderId);
    try {
      for (const doc of toMove) await library.moveDocument(doc.id, folderId);
      toast.success(`Moved ${toMove.length} ${toMove.length === 1 ? 'document' : 'documents'}`);
      setSelected(new Set());
    } catch (error) {
      console.error('Failed to move documents:', error);
      toast.error('Failed to move documents');
    }
  };

  const deleteSelected = async () => {
    setConfirmDelete(false);
    try {
      for (const doc of selectedDocs) await library.deleteDocument(doc.id);
      setSelected(new Set());
    } catch (error) {
      console.error('Failed to delete documents:', error);
      toast.error('Failed to delete documents');
    }
  };

  const orderLabel = SORT_ORDERS.find((o) => o.id === order)!.label;
  const topFolders = library.folders.filter((f) => f.parentId === null);

  return (
    <div className="home">
      <header className="home-header">
        <div>
          <h1 className="home-title">Your Workspace</h1>
          <p className="muted home-subtitle">
            {library.workspace ? (
              <>
                <span aria-hidden>{library.workspace.icon}</span> {library.workspace.name} · {library.documents.length}{' '}
                {library.documents.length === 1 ? 'document' : 'documents'}
              </>
            ) : (
              'No workspace loaded'
            )}
          </p>
        </div>
      </header>

      {library.error && (
        <div className="notice notice-error" role="alert">
          {library.error}
        </div>
      )}

      <section className="home-section" aria-labelledby="start-new">
        <h2 id="start-new" className="section-title">
          Start something new
        </h2>
        {collections.length > 0 && onCollection && (
          <div className="chips home-collections" role="group" aria-label="Template collections" style={{ marginBottom: 12 }}>
            <button type="button" className="chip" aria-pressed={collection === null} onClick={() => onCollection(null)}>
              All templates
            </button>
            {collections.map((c) => (
              <button key={c.id} type="button" className="chip" aria-pressed={collection === c.id} onClick={() => onCollection(c.id)}>
                <span aria-hidden>{c.icon}</span>
                {c.name}
              </button>
            ))}
          </div>
        )}
        <div className="start-grid">
          {START_CHOICES.map(({ type, label, text }) => {
            const Icon = TYPE_ICONS[type];
            return (
              <button
                key={type}
                className="start-tile"
                data-type={type}
                onClick={() => (noWorkspace ? setDialogOpen(true) : void create(type))}
                disabled={creating !== null || !library.ready}
              >
                <span className="start-icon">
                  <Icon />
                </span>
                <span className="start-text">
                  <span className="start-label">{label}</span>
                  <span className="muted">{creating === type ? 'Creating…' : text}</span>
                </span>
                <Plus className="start-plus" aria-hidden />
              </button>
            );
          })}
          {templates.slice(0, 9).map((t) => (
            <button key={t.id} className="start-tile" onClick={t.use} title={t.description}>
              <span className="start-icon">{t.icon}</span>
              <span className="start-text">
                <span className="start-label">{t.name}</span>
                <span className="muted">{t.description}</span>
              </span>
            </button>
          ))}
        </div>
      </section>

      <section className="home-section" aria-label="Documents">
        <div className="home-toolbar">
          <div className="chips" role="tablist" aria-label="Folders">
            {chips.map((c) => (
              <button
                key={c.id}
                role="tab"
                aria-selected={c.id === activeChip}
                className="chip"
                onClick={() => setChip(c.id)}
              >
                {c.icon && <span aria-hidden>{c.icon}</span>}
                {c.label}
                <span className="chip-count">{c.count}</span>
              </button>
            ))}
          </div>
          <div className="home-toolbar-right">
            <DropdownMenu.Root>
              <DropdownMenu.Trigger className="btn btn-ghost btn-sm" aria-label="Sort documents">
                <ArrowDownUp /> {orderLabel}
              </DropdownMenu.Trigger>
              <DropdownMenu.Portal>
                <DropdownMenu.Content className="menu-content" align="end" sideOffset={6}>
                  {SORT_ORDERS.map((o) => (
                    <DropdownMenu.Item key={o.id} className="menu-item" onSelect={() => setOrder(o.id)}>
                      <Check style={{ visibility: o.id === order ? 'visible' : 'hidden' }} />
                      {o.label}
                    </DropdownMenu.Item>
                  ))}
                </DropdownMenu.Content>
              </DropdownMenu.Portal>
            </DropdownMenu.Root>
            <div className="segmented" role="group" aria-label="Layout">
              <button
                className="icon-btn"
                aria-pressed={viewMode === 'grid'}
                aria-label="Card view"
                title="Card view"
                onClick={() => setViewMode('grid')}
              >
                <LayoutGrid />
              </button>
              <button
                className="icon-btn"
                aria-pressed={viewMode === 'list'}
                aria-label="List view"
                title="List view"
                onClick={() => setViewMode('list')}
              >
                <List />
              </button>
            </div>
          </div>
        </div>

        {selected.size > 0 && (
          <div className="selection-bar" role="toolbar" aria-label="Selection">
            <span>
              {selected.size} selected
            </span>
            <DropdownMenu.Root>
              <DropdownMenu.Trigger className="btn btn-secondary btn-sm">
                <FolderInput /> Move to folder
              </DropdownMenu.Trigger>
              <DropdownMenu.Portal>
                <DropdownMenu.Content className="menu-content" sideOffset={6}>
                  <DropdownMenu.Item className="menu-item" onSelect={() => moveSelected(null)}>
                    Root (no folder)
                  </DropdownMenu.Item>
                  {topFolders.map((f) => (
                    <DropdownMenu.Item key={f.id} className="menu-item" onSelect={() => moveSelected(f.id)}>
                      <span aria-hidden>{f.icon}</span> {f.name}
                    </DropdownMenu.Item>
                  ))}
                </DropdownMenu.Content>
              </DropdownMenu.Portal>
            </DropdownMenu.Root>
            <button className="btn btn-secondary btn-sm danger-text" onClick={() => setConfirmDelete(true)}>
              <Trash2 /> Delete
            </button>
            <button className="icon-btn" aria-label="Clear selection" onClick={() => setSelected(new Set())}>
              <X />
            </button>
          </div>
        )}

        {shown.length === 0 ? (
          <div className="home-empty">
            <FileText aria-hidden />
            <p>{library.documents.length === 0 ? 'No documents yet' : 'No documents in this folder'}</p>
            <p className="muted">Create one above to get started.</p>
          </div>
        ) : viewMode === 'list' ? (
          <div className="doc-list" role="list" aria-label="Documents">
            {shown.map((doc) => (
              <DocumentRow key={doc.id} doc={doc} selected={selected.has(doc.id)} onToggle={toggle} onOpen={open} />
            ))}
          </div>
        ) : (
          <div className="doc-grid" role="list" aria-label="Documents">
            {shown.map((doc) => (
              <DocumentCard key={doc.id} doc={doc} selected={selected.has(doc.id)} onToggle={toggle} onOpen={open} />
            ))}
          </div>
        )}
      </section>

      <AlertDialog.Root open={confirmDelete} onOpenChange={setConfirmDelete}>
        <AlertDialog.Portal>
          <AlertDialog.Overlay className="dialog-overlay" />
          <AlertDialog.Content className="dialog-content">
            <AlertDialog.Title className="dialog-title">Delete Document?</AlertDialog.Title>
            <AlertDialog.Description className="dialog-text">
              {selectedDocs.length === 1
                ? `"${selectedDocs[0].title}" will be deleted. This cannot be undone.`
                : `${selectedDocs.length} documents will be deleted. This cannot be undone.`}
            </AlertDialog.Description>
            <div className="dialog-actions">
              <AlertDialog.Cancel className="btn btn-secondary">Cancel</AlertDialog.Cancel>
              <AlertDialog.Action className="btn btn-danger" onClick={deleteSelected}>
                Delete
              </AlertDialog.Action>
            </div>
          </AlertDialog.Content>
        </AlertDialog.Portal>
      </AlertDialog.Root>

      <NewDocumentDialog
        open={dialogOpen}
        onClose={() => setDialogOpen(false)}
        create={async (title, content) => {
          const created = await library.createDocument('markdown', title, content, chipFolderId);
          navigate(documentPath({ id: created.id, type: 'markdown' }));
        }}
      />
    </div>
  );
}

interface ItemProps {
  doc: LibraryDocument;
  selected: boolean;
  onToggle(id: string): void;
  onOpen(doc: LibraryDocument): void;
}

function SelectBox({ doc, selected, onToggle }: Omit<ItemProps, 'onOpen'>) {
  return (
    <input
      type="checkbox"
      className="doc-select"
      checked={selected}
      aria-label={`Select ${doc.title}`}
      onClick={(e) => e.stopPropagation()}
      onChange={() => onToggle(doc.id)}
    />
  );
}

function excerpt(doc: LibraryDocument): string {
  if (doc.type !== 'markdown' || !doc.content) return '';
  return doc.content
    .replace(/^#+\s.*$/m, '')
    .replace(/[#*_`>[\]()-]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, 140);
}

function DocumentCard({ doc, selected, onToggle, onOpen }: ItemProps) {
  const Icon = TYPE_ICONS[doc.type] ?? FileText;
  const text = excerpt(doc);
  return (
    <div
      role="listitem"
      className="doc-card"
      data-selected={selected || undefined}
      data-type={doc.type}
      tabIndex={0}
      onClick={() => onOpen(doc)}
      onKeyDown={(e) => e.key === 'Enter' && onOpen(doc)}
    >
      <div className="doc-card-top">
        <span className="doc-icon">
          <Icon />
        </span>
        <SelectBox doc={doc} selected={selected} onToggle={onToggle} />
      </div>
      <h3 className="doc-title">{doc.title}</h3>
      <p className="doc-excerpt muted">{text || (doc.type === 'markdown' ? 'No content yet' : '')}</p>
      <div className="doc-meta">
        <span>{typeName(doc.type)}</span>
        <span>{formatRelative(doc.lastOpenedAt ?? doc.updatedAt)}</span>
      </div>
    </div>
  );
}

function DocumentRow({ doc, selected, onToggle, onOpen }: ItemProps) {
  const Icon = TYPE_ICONS[doc.type] ?? FileText;
  return (
    <div
      role="listitem"
      className="doc-row"
      data-selected={selected || undefined}
      data-type={doc.type}
      tabIndex={0}
      onClick={() => onOpen(doc)}
      onKeyDown={(e) => e.key === 'Enter' && onOpen(doc)}
    >
      <SelectBox doc={doc} selected={selected} onToggle={onToggle} />
      <span className="doc-icon small">
        <Icon />
      </span>
      <span className="doc-title">{doc.title}</span>
      <span className="muted doc-row-type">{typeName(doc.type)}</span>
      <span className="muted doc-row-date">{formatRelative(doc.lastOpenedAt ?? doc.updatedAt)}</span>
    </div>
  );
}
