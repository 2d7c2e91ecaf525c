import { useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { useNavigate } from 'react-router-dom';
import { workspaceService } from '../../data/workspace-service';
import { readDocumentMarkdown } from '../../mindmap/studio/documentBridge';
import { FLOW_TEMPLATES } from '../model/templates';
import { AUTO_GENERATE_KEY, DOCUMENT_CONTEXT_KEY, type AutoGenerateRecord } from '../studio/openFlow';
import '../../mindmap/dialogs/dialogs.css';

export interface FlowStudioDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  documentId?: string;
  documentTitle?: string;
  /** The document's text as it is now; the collaborative state unless a test gives another. */
  readMarkdown?: (documentId: string) => Promise<string>;
  workspaceId?: () => string | null;
  session?: Pick<Storage, 'setItem'>;
}

const defaultRead = (id: string) => readDocumentMarkdown(id, { documents: workspaceService });

/** The editor's "Flow Studio" dialog: generate from the document, open the studio, a template, or an empty canvas. */
export function FlowStudioDialog({ open, onOpenChange, documentId, documentTitle, readMarkdown = defaultRead, workspaceId = () => workspaceService.getCurrentWorkspaceId(), session }: FlowStudioDialogProps) {
  const navigate = useNavigate();
  const [content, setContent] = useState<string | null>(null);

  useEffect(() => {
    if (!open || !documentId) return;
    let live = true;
    setContent(null);
    readMarkdown(documentId).then(
      (text) => live && setContent(text),
      (error: unknown) => {
        console.error('FlowPage: failed to fetch doc via workspaceService:', error);
        if (live) setContent('');
      },
    );
    return () => {
      live = false;
    };
  }, [open, documentId, readMarkdown]);

  const store = () => session ?? sessionStorage;
  const write = (key: string, value: object) => {
    try {
      store().setItem(key, JSON.stringify(value));
    } catch (error) {
      console.error('❌ [FlowStudioDialog] Hand-over could not be stored:', error);
    }
  };
  const withContext = (search: URLSearchParams) => {
    if (documentId) search.set('docId', documentId);
    const ws = workspaceId();
    if (ws) search.set('wsId', ws);
    return search;
  };
  const go = (path: string) => {
    onOpenChange(false);
    navigate(path);
  };

  const generate = () => {
    if (!content || !content.trim()) return;
    const record: AutoGenerateRecord = { content, documentId, documentTitle: documentTitle ?? '', workspaceId: workspaceId() ?? undefined, timestamp: Date.now() };
    write(AUTO_GENERATE_KEY, record);
    go('/flow?mode=generate');
  };
  const openStudio = () => {
    if (documentId) write(DOCUMENT_CONTEXT_KEY, { documentId, documentTitle: documentTitle ?? '', timestamp: Date.now() });
    go('/flow');
  };
  const template = (id: string) => go(`/flow?${withContext(new URLSearchParams({ mode: 'template', template: id })).toString()}`);
  const empty = () => go(`/flow?${withContext(new URLSearchParams({ mode: 'empty' })).toString()}`);
  const hasContent = content !== null && content.trim() !== '';

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content mm-dialog" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">Flow Studio</Dialog.Title>
          <p className="dialog-description">Create powerful visual workflows with 46+ node types</p>
          <div className="mm-dialog-modes" role="group" aria-label="Start">
            <button type="button" className="btn" disabled={!hasContent} title={hasContent ? undefined : 'Write something in the document first'} onClick={generate}>
              <strong>✨ Generate from Document</strong>
            </button>
            <button type="button" className="btn" onClick={openStudio}>
              <strong>Open Flow Studio</strong>
            </button>
            <button type="button" className="btn" onClick={empty}>
              <strong>Empty Canvas</strong>
            </button>
          </div>
          <div className="mm-dialog-formats" role="group" aria-label="Templates">
            {FLOW_TEMPLATES.map((t) => (
              <button key={t.id} type="button" className="btn" onClick={() => template(t.id)}>
                {t.name}
              </button>
            ))}
          </div>
          <div className="dialog-actions">
            <Dialog.Close className="btn">Cancel</Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default FlowStudioDialog;
