import { useEffect, useState, type ReactNode } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import * as Tabs from '@radix-ui/react-tabs';
import type { Editor } from '@tiptap/core';
import { useNavigate } from 'react-router-dom';
import { insertDiagram } from '../../editor/blocks/diagram/insertDiagram';
import { DiagramPreview } from './DiagramPreview';
import { diagramFor, diagramSourceOf, FORMAT_NAMES, QUICK_FORMATS, type DiagramSource, type QuickFormat } from './diagramSource';
import { studioPath } from './studioPath';
import './dialogs.css';

/** Closing animates; the dialog forgets its state only after that. */
export const RESET_DELAY_MS = 300;

export interface DiagramsMindmapsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  editor: Editor;
  /** The saved document the editor shows; the studio opens only on one. */
  documentId?: string;
  /** Content of an "AI Generate" tab; the tab is absent without it. */
  aiGenerate?: ReactNode;
}

/** "Diagrams & Mindmaps": the document's (or selection's) outline as a diagram block, or the studio on the document. */
export function DiagramsMindmapsDialog({ open, onOpenChange, editor, documentId, aiGenerate }: DiagramsMindmapsDialogProps) {
  const navigate = useNavigate();
  const [source, setSource] = useState<DiagramSource | null>(null);
  const [format, setFormat] = useState<QuickFormat | null>(null);
  const [tab, setTab] = useState('quick');

  useEffect(() => {
    if (open) {
      setSource(diagramSourceOf(editor));
      return;
    }
    const timer = setTimeout(() => {
      setSource(null);
      setFormat(null);
      setTab('quick');
    }, RESET_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open, editor]);

  const code = source && format ? diagramFor(source.markdown, format) : null;

  const insert = () => {
    if (!code) return;
    insertDiagram(editor, code);
    onOpenChange(false);
  };

  const openStudio = (generate: boolean) => {
    if (!documentId) return;
    onOpenChange(false);
    navigate(studioPath(documentId, generate ? 'generate' : 'clean'));
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content mm-dialog">
          <Dialog.Title className="dialog-title">Diagrams &amp; Mindmaps</Dialog.Title>
          <Dialog.Description className="mm-dialog-subtitle">
            {source?.selectionLength !== undefined ? `📝 Using selected text (${source.selectionLength} characters)` : 'Built from the headings of your document'}
          </Dialog.Description>
          <Tabs.Root value={tab} onValueChange={setTab}>
            <Tabs.List className="mm-dialog-tabs" aria-label="Diagram source">
              <Tabs.Trigger value="quick">Quick Insert</Tabs.Trigger>
              {aiGenerate ? <Tabs.Trigger value="ai">AI Generate</Tabs.Trigger> : null}
              <Tabs.Trigger value="studio">Open Studio</Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="quick" className="mm-dialog-tab">
              <div className="mm-dialog-formats" role="group" aria-label="Format">
                {QUICK_FORMATS.map((f) => (
                  <button key={f} type="button" className="btn" aria-pressed={format === f} onClick={() => setFormat(f)}>
                    {f}
                  </button>
                ))}
              </div>
              {format ? <DiagramPreview code={code} /> : null}
              <div className="dialog-actions">
                <button type="button" className="btn btn-primary" disabled={!code} onClick={insert}>
                  {format ? `Insert ${FORMAT_NAMES[format]}` : 'Insert'}
                </button>
              </div>
            </Tabs.Content>
            {aiGenerate ? (
              <Tabs.Content value="ai" className="mm-dialog-tab">
                {aiGenerate}
              </Tabs.Content>
            ) : null}
            <Tabs.Content value="studio" className="mm-dialog-tab">
              {documentId ? null : <p className="mm-dialog-note">Document must be saved before opening in Studio</p>}
              <div className="dialog-actions">
                <button type="button" className="btn btn-primary" disabled={!documentId} onClick={() => openStudio(true)}>
                  Generate in Studio
                </button>
                <button type="button" className="btn" disabled={!documentId} onClick={() => openStudio(false)}>
                  Open Studio
                </button>
              </div>
            </Tabs.Content>
          </Tabs.Root>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default DiagramsMindmapsDialog;
