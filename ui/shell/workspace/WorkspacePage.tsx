import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Link, NavLink, useLocation, useNavigate } from 'react-router-dom';
import { Folder, Home, Moon, PanelLeftClose, PanelLeftOpen, Settings, SlidersHorizontal, Sun } from 'lucide-react';
import { EditorErrorBoundary, SidebarErrorBoundary } from '../errors/ErrorBoundaries';
import { useLibrary } from '../library/library';
import { NotAvailablePage } from '../pages/NotAvailablePage';
import { NotFoundPage } from '../pages/NotFoundPage';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { parseWorkspacePath } from './homeModel';
import { WorkspaceHome } from './WorkspaceHome';
import { OutlinePanel } from './OutlinePanel';
import { homeCollections, useTemplateCards } from './useTemplateCards';
import { DropImport } from './FileImport';

export const SIDEBAR_COLLAPSE_BELOW_PX = 1024;

const DOCUMENT_VIEWS: Record<string, string> = {
  edit: 'The editor',
  mindmap: 'The mind-map view',
  flow: 'Flow Studio',
  slides: 'The presentation editor',
  present: 'The presentation player',
};

/**
 * The workspace page: sidebar, tab bar and the main area (home view or the
 * open document's view). The sidebar's lists and the tab store fill their slots.
 */
export function WorkspacePage({
  sidebar,
  tabBar,
  documentView,
}: {
  sidebar?: ReactNode;
  tabBar?: ReactNode;
  /** The open document's view (editor, ...); null where that view is not built. */
  documentView?: (documentId: string, view: string) => ReactNode | null;
}) {
  const location = useLocation();
  const navigate = useNavigate();
  const library = useLibrary();
  const { documentId, view } = parseWorkspacePath(location.pathname);
  const [collapsed, setCollapsed] = useState(() => typeof window !== 'undefined' && window.innerWidth < SIDEBAR_COLLAPSE_BELOW_PX);

  const document = documentId ? library.documents.find((d) => d.id === documentId) : undefined;
  const knownView = view in DOCUMENT_VIEWS;
  // An unknown document sends the user back home once the library has loaded. A service
  // document (bare id: shared with the user, or opened through a link) has no record here.
  useEffect(() => {
    if (documentId?.startsWith('doc_') && knownView && library.ready && !library.error && !document) navigate('/workspace', { replace: true });
  }, [documentId, knownView, document, library.ready, library.error, navigate]);

  if (documentId && !knownView) return <NotFoundPage />;

  return (
    <div className="ws-layout" data-sidebar-collapsed={collapsed || undefined}>
      <aside className="ws-sidebar" aria-label="Sidebar" data-print-hide="true">
        <SidebarErrorBoundary>
          <div className="ws-sidebar-header">
            <Link to="/workspace" className="ws-brand" title="Quorvel">
              <span className="brand-mark" aria-hidden>
                Q
              </span>
              {!collapsed && <span>Quorvel</span>}
            </Link>
            <button
              className="icon-btn"
              onClick={() => setCollapsed((c) => !c)}
              aria-label={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
              title={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
            >
              {collapsed ? <PanelLeftOpen /> : <PanelLeftClose />}
            </button>
          </div>
          {!collapsed && library.workspace && (
            <div className="ws-switcher">
              <span className="ws-switcher-icon" aria-hidden>
                {library.workspace.icon}
              </span>
              <span className="ws-switcher-name">{library.workspace.name}</span>
              <Link
                to={`/workspace/${library.workspace.id}/settings`}
                className="icon-btn ws-switcher-settings"
                aria-label="Workspace settings"
                title="Workspace settings"
              >
                <SlidersHorizontal />
              </Link>
            </div>
          )}
          <nav className="ws-nav" aria-label="Workspace">
            <NavLink to="/workspace" end className="ws-nav-item" title="Home">
              <Home /> {!collapsed && 'Home'}
            </NavLink>
          </nav>
          {sidebar ?? (!collapsed && <FolderSummary />)}
          {!collapsed && documentId && view === 'edit' && <OutlinePanel documentId={documentId} fallback={document?.content} />}
          <div className="ws-sidebar-footer">
            <ThemeToggle compact={collapsed} />
            <NavLink to="/settings" className="ws-nav-item" title="Settings">
              <Settings /> {!collapsed && 'Settings'}
            </NavLink>
          </div>
        </SidebarErrorBoundary>
      </aside>
      <div className="ws-main">
        <div className="ws-tabbar" role="navigation" aria-label="Open documents" data-print-hide="true">
          {tabBar ?? (
            <div className="ws-breadcrumb">
              <span>{library.workspace?.name ?? 'Workspace'}</span>
              {document && (
                <>
                  <span className="muted">/</span>
                  <span>{document.title}</span>
                </>
              )}
            </div>
          )}
        </div>
        <main className="ws-content">
          {documentId ? (
            <EditorErrorBoundary documentId={documentId}>
              {documentView?.(documentId, view) ?? <NotAvailablePage feature={DOCUMENT_VIEWS[view]} />}
            </EditorErrorBoundary>
          ) : (
            <HomeWithTemplates />
          )}
        </main>
      </div>
      <DropImport />
    </div>
  );
}

function HomeWithTemplates() {
  const [collection, setCollection] = useState<string | null>(null);
  const collections = useMemo(homeCollections, []);
  return <WorkspaceHome templates={useTemplateCards(collection)} collections={collections} collection={collection} onCollection={setCollection} />;
}

function FolderSummary() {
  const library = useLibrary();
  const folders = library.folders.filter((f) => f.parentId === null).sort((a, b) => a.position - b.position);
  if (folders.length === 0) return <div className="ws-sidebar-fill" />;
  return (
    <div className="ws-sidebar-fill">
      <p className="ws-section-label">Folders</p>
      <ul className="ws-folder-list">
        {folders.map((f) => (
          <li key={f.id} className="ws-folder">
            <Folder aria-hidden />
            <span>{f.name}</span>
            <span className="chip-count">{library.documents.filter((d) => d.folderId === f.id).length}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function ThemeToggle({ compact }: { compact: boolean }) {
  const resolved = usePreferencesStore((s) => s.resolvedTheme);
  const setTheme = usePreferencesStore((s) => s.setTheme);
  const next = resolved === 'dark' ? 'light' : 'dark';
  const label = resolved === 'dark' ? 'Light mode' : 'Dark mode';
  return (
    <button className="ws-nav-item" onClick={() => setTheme(next)} title={label} aria-label={label}>
      {resolved === 'dark' ? <Sun /> : <Moon />} {!compact && label}
    </button>
  );
}
