// The tab bar above the document area: one tab per open document, pinned tabs first.

import { useCallback, useEffect, type MouseEvent } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import * as ContextMenu from '@radix-ui/react-context-menu';
import { Pin, X } from 'lucide-react';
import { useDocumentData, useOptionalDocumentData } from '../../data/documents/DocumentDataProvider';
import type { TabRecord } from '../../data/records';
import { sameDocument, useTabStore } from '../../data/tabs/tabStore';
import { documentIcon } from '../sidebar/model';
import { accountSource } from '../../cloud/session-store';
import { showSyncToast } from '../sidebar/SyncControls';
import { saveTabToCloud } from '../sidebar/syncActions';
import { toast } from 'sonner';
import { parseWorkspacePath } from '../workspace/homeModel';
import '../sidebar/sidebar.css';

const editorPath = (documentId: string) => `/workspace/doc/${documentId}/edit`;

async function saveToCloud(documentId: string): Promise<void> {
  const signedIn = accountSource.hasAccessToken();
  const pending = signedIn ? toast.loading('Saving to cloud...', { description: 'Please wait...' }) : undefined;
  const result = await saveTabToCloud(documentId, signedIn);
  if (pending !== undefined) toast.dismiss(pending);
  showSyncToast(result);
}

// The tab bar needs the document context; where none is mounted the slot stays empty.
export function TabBar() {
  return useOptionalDocumentData() ? <TabBarContent /> : null;
}

function TabBarContent() {
  const { documents } = useDocumentData();
  const tabs = useTabStore((s) => s.tabs);
  const activeTabId = useTabStore((s) => s.activeTabId);
  const navigate = useNavigate();
  const location = useLocation();
  const openId = parseWorkspacePath(location.pathname).documentId;

  // Opening a document page opens (or activates) its tab.
  const openDoc = openId ? documents.find((d) => sameDocument(d.id, openId)) : undefined;
  useEffect(() => {
    if (!openId || !openDoc) return;
    useTabStore.getState().openTab(openId, openDoc.title || 'Untitled', documentIcon(openDoc.type));
  }, [openId, openDoc]);

  // After a close: no tab left → home; the page's document no longer open → the active tab's.
  const followClose = useCallback(() => {
    const state = useTabStore.getState();
    if (!state.tabs.length) {
      navigate('/workspace');
      return;
    }
    if (openId && !state.tabs.some((t) => sameDocument(t.documentId, openId))) {
      const next = state.getActiveTab() ?? state.tabs[0];
      navigate(editorPath(next.documentId));
    }
  }, [navigate, openId]);

  const activate = (tab: TabRecord) => {
    useTabStore.getState().setActiveTab(tab.id);
    navigate(editorPath(tab.documentId));
  };

  const close = (tab: TabRecord) => {
    const state = useTabStore.getState();
    const wasActive = state.activeTabId === tab.id;
    state.closeTab(tab.id);
    const after = useTabStore.getState();
    if (!after.tabs.length) navigate('/workspace');
    else if (wasActive) {
      const next = after.getActiveTab();
      if (next) navigate(editorPath(next.documentId));
    }
  };

  if (!tabs.length) return <div className="tb-empty">No open documents</div>;

  return (
    <div className="tb-root" role="tablist" aria-label="Open documents">
      {tabs.map((tab, index) => (
        <ContextMenu.Root key={tab.id}>
          <ContextMenu.Trigger asChild>
            <div
              role="tab"
              tabIndex={0}
              className="tb-tab"
              data-active={tab.id === activeTabId || undefined}
              data-tab-document={tab.documentId}
              aria-selected={tab.id === activeTabId}
              title={tab.title}
              onClick={() => activate(tab)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' || e.key === ' ') {
                  e.preventDefault();
                  activate(tab);
                }
              }}
              onMouseDown={(e: MouseEvent) => {
                if (e.button === 1) e.preventDefault();
              }}
              onAuxClick={(e: MouseEvent) => {
                if (e.button === 1 && !tab.isPinned) close(tab);
              }}
            >
              {tab.isPinned && <Pin className="tb-pin" aria-label="Pinned" />}
              <span aria-hidden>{tab.icon}</span>
              <span className="tb-title">{tab.title}</span>
              {tab.hasUnsavedChanges && <span className="tb-dot" title="Unsaved changes" />}
              {!tab.isPinned && (
                <button
                  className="tb-close"
                  aria-label={`Close ${tab.title}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    close(tab);
                  }}
                >
                  <X />
                </button>
              )}
            </div>
          </ContextMenu.Trigger>
          <ContextMenu.Portal>
            <ContextMenu.Content className="menu-content">
              <ContextMenu.Item
                className="menu-item"
                onSelect={() => (tab.isPinned ? useTabStore.getState().unpinTab(tab.id) : useTabStore.getState().pinTab(tab.id))}
              >
                {tab.isPinned ? 'Unpin Tab' : 'Pin Tab'}
              </ContextMenu.Item>
              <ContextMenu.Separator className="menu-separator" />
              {!tab.isPinned && (
                <ContextMenu.Item className="menu-item" onSelect={() => close(tab)}>
                  Close
                </ContextMenu.Item>
              )}
              <ContextMenu.Item
                className="menu-item"
                onSelect={() => {
                  useTabStore.getState().closeOtherTabs(tab.id);
                  followClose();
                }}
              >
                Close Others
              </ContextMenu.Item>
              {index < tabs.length - 1 && (
                <ContextMenu.Item
                  className="menu-item"
                  onSelect={() => {
                    useTabStore.getState().closeTabsToRight(tab.id);
                    followClose();
                  }}
                >
                  Close Tabs to the Right
                </ContextMenu.Item>
              )}
              <ContextMenu.Item
                className="menu-item"
                onSelect={() => {
                  useTabStore.getState().closeAllTabs();
                  followClose();
                }}
              >
                Close All
              </ContextMenu.Item>
              <ContextMenu.Separator className="menu-separator" />
              <ContextMenu.Item className="menu-item" onSelect={() => void saveToCloud(tab.documentId)}>
                Save to Cloud
              </ContextMenu.Item>
            </ContextMenu.Content>
          </ContextMenu.Portal>
        </ContextMenu.Root>
      ))}
    </div>
  );
}
