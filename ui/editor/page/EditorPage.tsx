import { Suspense, lazy, useCallback, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { useYjsDocument } from '../../data/collab';
import { readOnlyMessage, type ReadOnlyInputs } from '../core/readOnly';
import { useDocumentEditor } from './useDocumentEditor';
import { useOpenedDocument } from './useOpenedDocument';
import { InsertToolbar } from './InsertToolbar';
import { DocumentViews, type DocumentViewsProps } from '../views/DocumentViews';
import { assetsOf } from '../core/assets';
import { DocumentOptionsMenu } from './DocumentOptionsMenu';
import { installPrintHandling } from '../io/print';
import { useOptionalDocumentData } from '../../data/documents/DocumentDataProvider';
import { usePageInteractions } from '../interactions/usePageInteractions';
import { PresenceList, type PresenceSource } from './PresenceList';
import { useEditorDialogs } from '../interactions/dialogs/useEditorDialogs';
import { StatusCounts } from '../interactions/status/StatusCounts';
import type { ShortcutHandlers } from '../interactions/shortcuts/useWindowShortcuts';
import { isApplePlatform } from '../interactions/shortcuts/windowShortcuts';
import { FloatingToolbar } from '../interactions/toolbar/FloatingToolbar';
import { EditorContextMenu } from '../interactions/contextMenu/EditorContextMenu';
import { documentLinkCandidates, installDocumentLinkCandidates } from '../interactions/documentLinks/documentLinkSource';

// The table menu arrives after the editor: nothing needs it before the first right click.
const TableContextMenu = lazy(() => import('../blocks/table/TableContextMenu').then((m) => ({ default: m.TableContextMenu })));

export const LOADING_DOCUMENT = 'Loading document...';
export const INITIALIZING_STORAGE = 'Initializing IndexedDB storage...';
export const INITIALIZING_EDITOR = 'Initializing editor...';

export interface EditorPageProps {
  documentId: string;
  readOnly?: ReadOnlyInputs;
  /** Opens another document of the workspace (a click on a document link or an app link). */
  onNavigateToDocument?: (documentId: string, title: string) => void;
  /** The user's view preferences and the page's reports to the workspace. */
  views?: Pick<DocumentViewsProps, 'preferences' | 'onPreferenceChange' | 'onViewChange' | 'onOpen' | 'opens' | 'outline' | 'title' | 'lookup'>;
  /** Further insert buttons for the editor, from the floors above it. */
  insertTools?: (editor: Editor) => ReactNode;
  /** Shown under an editable document: the AI assistant bar when AI is on. */
  assistant?: (editor: Editor) => ReactNode;
  /** What the AI, mind-map and dictation keys open, from the floors that own them; absent keys keep their browser meaning. */
  keys?: Pick<ShortcutHandlers, 'ai' | 'mindmap' | 'dictation'>;
}

function LoadingDocument() {
  return (
    <div className="editor-page editor-page--loading" role="status">
      <p>{LOADING_DOCUMENT}</p>
      <p className="muted">{INITIALIZING_STORAGE}</p>
    </div>
  );
}

/** The visual editor of one document, bound to its collaborative state once the library has opened it. */
export function EditorPage(props: EditorPageProps) {
  const opened = useOpenedDocument(props.documentId);
  // Keyed by document: the surface of another document starts from its own opening.
  return opened ? <EditorSurface key={props.documentId} {...props} /> : <LoadingDocument />;
}

function EditorSurface({ documentId, readOnly = {}, views, insertTools, assistant, onNavigateToDocument, keys }: EditorPageProps) {
  const collab = useYjsDocument(documentId);
  const listedTitle = (useOptionalDocumentData()?.documents ?? []).find((d) => d.id === documentId)?.title;
  const title = views?.title ?? listedTitle ?? '';
  const message = readOnlyMessage(readOnly);
  const live = collab.websocketProvider as { awareness?: PresenceSource | null; user?: { name: string; color: string } } | null;
  const linkTargets = useCallback((query: string) => documentLinkCandidates.matching(query, documentId), [documentId]);
  const dialogs = useEditorDialogs(linkTargets);
  const { editor, element, programmatic } = useDocumentEditor({
    documentId,
    ydoc: collab.ydoc,
    provider: live,
    user: live?.user,
    localLoaded: collab.syncStatus.local === 'loaded',
    editable: message === null,
    onNavigateToDocument,
    slash: dialogs.slash,
    documentLinks: dialogs.documentLinks,
  });
  const ydoc = collab.ydoc;
  const asset = useCallback((key: string) => (ydoc ? assetsOf(ydoc).get(key) : undefined), [ydoc]);
  const interactions = usePageInteractions({ editor, editable: message === null, onViewChange: views?.onViewChange, handlers: { ...keys, link: () => dialogs.open('link'), diagram: () => dialogs.open('diagram') } });
  if (collab.error && !collab.ydoc) {
    return (
      <div className="editor-page editor-page--error" role="alert">
        <p>{collab.error.message}</p>
        <button type="button" onClick={collab.retry}>
          Retry
        </button>
      </div>
    );
  }
  if (!collab.ydoc) return <LoadingDocument />;
  return (
    <div className="editor-page" data-document-id={documentId}>
      {message && (
        <div className="editor-readonly-bar" role="note" data-print-hide="true">
          {message}
        </div>
      )}
      <PresenceList source={live?.awareness} />
      {editor && (
        <Suspense fallback={null}>
          <TableContextMenu editor={editor} />
        </Suspense>
      )}
      {!editor && (
        <div className="editor-page--loading" role="status">
          <p>{INITIALIZING_EDITOR}</p>
        </div>
      )}
      {interactions.findBar}
      {dialogs.render(editor)}
      {interactions.panels}
      {editor && element && (
        // The editor's element lives outside React so view changes move it without a rebuild.
        <DocumentViews
          key={documentId}
          documentId={documentId}
          editor={editor}
          element={element}
          programmatic={programmatic}
          editable={message === null}
          toolbar={<InsertToolbar editor={editor} editable={message === null} extra={insertTools?.(editor)} />}
          asset={asset}
          status={(view, sourceText) => <StatusCounts editor={editor} view={view} sourceText={sourceText} />}
          menu={(sourceText) => <DocumentOptionsMenu title={title} editor={editor} ydoc={collab.ydoc} sourceText={sourceText} />}
          {...views}
          onViewChange={interactions.onViewChange}
        />
      )}
      {editor && (
        <EditorContextMenu
          editor={editor}
          dialogs={{
            openLinkDialog: () => dialogs.open('link'),
            openTableDialog: () => dialogs.open('table'),
            openDiagramMenu: () => dialogs.open('diagram'),
            openImageDialog: () => dialogs.open('image'),
            openMindmapDialog: keys?.mindmap,
          }}
        />
      )}
      {editor && message === null && <FloatingToolbar editor={editor} apple={isApplePlatform()} onAi={keys?.ai} onLink={() => dialogs.open('link')} />}
      {editor && message === null && assistant?.(editor)}
    </div>
  );
}

// Any print of the page (the browser's own command too) prints the document alone.
if (typeof window !== 'undefined') installPrintHandling(window);
// Document links offer what the document browser lists.
installDocumentLinkCandidates();

export default EditorPage;
