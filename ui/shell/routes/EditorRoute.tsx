import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import type { Editor } from '@tiptap/core';
import { useOptionalDocumentData } from '../../data/documents/DocumentDataProvider';
import { sameDocument } from '../../data/tabs/tabStore';
import { entriesOfHeadingLines } from '../../mindmap/headings/outlineText';
import { LazyEditorPage } from '../../editor/page/LazyEditorPage';
import type { ViewPreferenceChange } from '../../editor/views/preferences';
import type { OutlineBridge } from '../../editor/views/useOutline';
import type { DocumentView } from '../../editor/views/viewModes';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { useOutlineStore } from '../workspace/outlineStore';
import { aiService } from '../../ai';
import { isServiceDocument, useDocumentAccess } from '../../cloud/collab/documentAccess';
import { yjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import type { ReadOnlyInputs, ShareMode } from '../../editor/core/readOnly';
import { useOptionalWorkspaceData, workspaceService } from '../../data';

// The editor page opens the reader itself; "flow" opens the Flow Studio dialog.
const OPENS = ['mindmap', 'flow'] as const;

// The headings map brings its renderer: loaded when first shown.
const HeadingsMindmapView = lazy(() => import('../../mindmap/headings/HeadingsMindmapView'));
const AIAssistantPanel = lazy(() => import('../../ai/panel/AIAssistantPanel').then((m) => ({ default: m.AIAssistantPanel })));
const MindmapInsertTools = lazy(() => import('../../mindmap/dialogs/MindmapInsertTools'));
const ShareDialog = lazy(() => import('../sharing/ShareDialog'));
const FlowStudioDialog = lazy(() => import('../../flow/dialog/FlowStudioDialog'));

/** The editor page with the user's view preferences; the mind-map and flow views are other routes. */
export function EditorRoute({ documentId }: { documentId: string }) {
  const navigate = useNavigate();
  const defaultViewMode = usePreferencesStore((s) => s.defaultViewMode);
  const scrollSyncMode = usePreferencesStore((s) => s.scrollSyncMode);
  const showLineNumbers = usePreferencesStore((s) => s.showLineNumbers);
  const lineNumberStyle = usePreferencesStore((s) => s.lineNumberStyle);
  const mdColorTheme = usePreferencesStore((s) => s.mdColorTheme);
  const spellCheck = usePreferencesStore((s) => s.spellCheck);
  const readingWidth = usePreferencesStore((s) => s.readingWidth);
  const setPreference = usePreferencesStore((s) => s.setPreference);
  const dictionaryLookup = usePreferencesStore((s) => s.dictionaryLookup);
  const dictionaryHost = usePreferencesStore((s) => s.dictionaryHost);
  const lookup = useMemo(() => ({ enabled: dictionaryLookup, host: dictionaryHost }), [dictionaryLookup, dictionaryHost]);
  const onPreferenceChange: ViewPreferenceChange = useCallback((key, value) => setPreference(key, value as never), [setPreference]);
  // Shown for the document it was opened on only.
  const [mapOf, setMapOf] = useState<string | null>(null);
  const [flowDialogOf, setFlowDialogOf] = useState<string | null>(null);
  const documents = useOptionalDocumentData()?.documents;
  const title = documents?.find((d) => sameDocument(d.id, documentId))?.title;
  // The editor stays mounted under the map and keeps reporting its headings to the outline store.
  const readHeadings = useCallback(() => {
    const state = useOutlineStore.getState();
    return state.documentId === documentId ? entriesOfHeadingLines(state.headings) : [];
  }, [documentId]);
  const onOpen = useCallback(
    (what: 'reader' | 'mindmap' | 'flow') => {
      if (what === 'mindmap') setMapOf(documentId);
      else if (what === 'flow') setFlowDialogOf(documentId);
      else navigate(`/workspace/doc/${encodeURIComponent(documentId)}/${what}`);
    },
    [navigate, documentId],
  );
  const onNavigateToDocument = useCallback((id: string) => navigate(`/workspace/doc/${encodeURIComponent(id)}/edit`), [navigate]);
  const outline = useMemo<OutlineBridge>(() => {
    const store = useOutlineStore.getState();
    return {
      onHeadings: (lines) => store.setHeadings(documentId, lines),
      onActive: (text) => store.setActive(documentId, text),
      register: (actions) => store.setNavigate(documentId, actions),
    };
  }, [documentId]);
  const [sharing, setSharing] = useState(false);
  const insertTools = useCallback(
    (editor: Editor) => (
      <>
        <Suspense fallback={null}>
          <MindmapInsertTools editor={editor} documentId={documentId} documentTitle={title} />
        </Suspense>
        <button type="button" className="btn btn-ghost editor-share-button" onClick={() => setSharing(true)}>
          Share
        </button>
      </>
    ),
    [documentId, title],
  );
  // A service document opened here is a cache of the service's copy: it goes at sign-out.
  useEffect(() => {
    if (isServiceDocument(documentId)) yjsDocumentManager.markAsCloudOnly(documentId);
  }, [documentId]);
  const access = useDocumentAccess(documentId);
  const readOnly = useMemo<ReadOnlyInputs>(
    () => ({ isAnonymousGuest: access.isAnonymousGuest, shareMode: access.shareMode as ShareMode, role: access.role, roleUnknown: access.roleUnknown }),
    [access.isAnonymousGuest, access.shareMode, access.role, access.roleUnknown],
  );
  const aiOn = usePreferencesStore((s) => s.aiProvider !== 'none');
  // The assistant edits the rich text, so it shows only while the rich text alone is shown.
  const [view, setView] = useState<DocumentView | null>(null);
  const workspaceId = useOptionalWorkspaceData()?.currentWorkspace?.id ?? null;
  const assistant = useCallback(
    (editor: Editor) => (
      <Suspense fallback={null}>
        <AIAssistantPanel editor={editor} service={aiService} onSignIn={() => navigate('/login')} workspaceId={workspaceId} library={workspaceService} />
      </Suspense>
    ),
    [navigate, workspaceId],
  );
  return (
    <div className="editor-route">
      <LazyEditorPage
        documentId={documentId}
        readOnly={readOnly}
        onNavigateToDocument={onNavigateToDocument}
        views={{
          preferences: { defaultViewMode, scrollSyncMode, showLineNumbers, lineNumberStyle, mdColorTheme, spellCheck, readingWidth },
          onPreferenceChange,
          onOpen,
          opens: OPENS,
          outline,
          title,
          lookup,
          onViewChange: setView,
        }}
        insertTools={insertTools}
        assistant={aiOn && view === 'wysiwyg' && mapOf !== documentId ? assistant : undefined}
      />
      {sharing ? (
        <Suspense fallback={null}>
          <ShareDialog documentId={documentId} open={sharing} onClose={() => setSharing(false)} />
        </Suspense>
      ) : null}
      {mapOf === documentId ? (
        <Suspense fallback={<div className="page-loading" aria-busy="true" />}>
          <HeadingsMindmapView title={title} readHeadings={readHeadings} onBack={() => setMapOf(null)} />
        </Suspense>
      ) : null}
      {flowDialogOf === documentId ? (
        <Suspense fallback={null}>
          <FlowStudioDialog open onOpenChange={(open) => !open && setFlowDialogOf(null)} documentId={documentId} documentTitle={title} />
        </Suspense>
      ) : null}
    </div>
  );
}
