import { useEffect, useState, type ReactNode } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import type { Editor } from '@tiptap/core';
import { useNavigate } from 'react-router-dom';
import { insertDiagram } from '../../editor/blocks/diagram/insertDiagram';
import { studioSessionStore, type StudioSessionStore } from '../model/StudioSessionStore';
import { DiagramPreview } from './DiagramPreview';
import { cursorOf, diagramFor, diagramSourceOf, FORMAT_NAMES, QUICK_FORMATS, type QuickFormat } from './diagramSource';
import { RESET_DELAY_MS } from './DiagramsMindmapsDialog';
import { studioPath } from './studioPath';
import './dialogs.css';

type Mode = 'document' | 'ai';

export interface MindmapGeneratorDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  editor: Editor;
  /** The document the diagram is for; its studio (and only its) imports the diagram. */
  documentId?: string;
  documentTitle?: string;
  /** Content of the "AI-Powered Generation 🤖" mode; the mode is absent without it. */
  aiGenerate?: ReactNode;
  sessions?: Pick<StudioSessionStore, 'createSession'>;
}

/** "Mindmap Generator": the document's outline previewed as a diagram, inserted or taken to the studio. */
export function MindmapGeneratorDialog({ open, onOpenChange, editor, documentId, documentTitle, aiGenerate, sessions = studioSessionStore }: MindmapGeneratorDialogProps) {
  const navigate = useNavigate();
  const [mode, setMode] = useState<Mode>('document');
  const [format, setFormat] = useState<QuickFormat>('mindmap');
  const [markdown, setMarkdown] = useState<string | null>(null);

  useEffect(() => {
    if (open) {
      setMarkdown(diagramSourceOf(editor).markdown);
      return;
    }
    const timer = setTimeout(() => {
      setMarkdown(null);
      setMode('document');
      setFormat('mindmap');
    }, RESET_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open, editor]);

  const code = markdown !== null && mode === 'document' ? diagramFor(markdown, format) : null;

  const insert = () => {
    if (!code) return;
    insertDiagram(editor, code);
    setMode('document');
    setFormat('mindmap');
    onOpenChange(false);
  };

  const openInStudio = () => {
    if (markdown === null) return;
    const flowchart = format === 'flowchart' && code ? code : diagramFor(markdown, 'flowchart');
    if (!flowchart) return;
    const cursor = cursorOf(editor);
    sessions.createSession({
      documentTitle: documentTitle ?? '',
      documentContent: markdown,
      diagramCode: flowchart,
      diagramFormat: 'flowchart',
      cursorPosition: cursor.offset,
      cursorLine: cursor.line,
      returnUrl: '/workspace',
      generationMode: mode,
      documentId: documentId ?? '',
    });
    onOpenChange(false);
    // The session belongs to this document: its studio is where it is read.
    navigate(documentId ? studioPath(documentId, 'clean') : '/studio2');
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content mm-dialog">
          <Dialog.Title className="dialog-title">Mindmap Generator</Dialog.Title>
          <div className="mm-dialog-modes" role="group" aria-label="Mode">
            <button type="button" className="btn" aria-pressed={mode === 'document'} onClick={() => setMode('document')}>
              <strong>From Document</strong> <span>Extract structure from your current text</span>
            </button>
            {aiGenerate ? (
              <button type="button" className="btn" aria-pressed={mode === 'ai'} onClick={() => setMode('ai')}>
                <strong>AI-Powered Generation 🤖</strong>
              </button>
            ) : null}
          </div>
          {mode === 'ai' ? (
            aiGenerate
          ) : (
            <>
              <div className="mm-dialog-formats" role="group" aria-label="Format">
                {QUICK_FORMATS.map((f) => (
                  <button key={f} type="button" className="btn" aria-pressed={format === f} onClick={() => setFormat(f)}>
                    {FORMAT_NAMES[f]}
                  </button>
                ))}
              </div>
              <DiagramPreview code={code} />
            </>
          )}
          <div className="dialog-actions">
            <button type="button" className="btn" disabled={markdown === null} onClick={openInStudio}>
              Open in Studio
            </button>
            <button type="button" className="btn" onClick={() => onOpenChange(false)}>
              ← Back to Edit
            </button>
            <Dialog.Close className="btn">Cancel</Dialog.Close>
            <button type="button" className="btn btn-primary" disabled={!code} onClick={insert}>
              Insert {FORMAT_NAMES[format]} Diagram
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default MindmapGeneratorDialog;
