import { useEffect, useRef, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { cleanDiagramCode } from './cleanDiagramCode';
import { errorMessage, newRenderId, renderDiagram } from './renderQueue';
import './diagram.css';

export const EDIT_DIAGRAM_PLACEHOLDER = 'flowchart TD\n  A[Start] --> B[End]';

export interface EditDiagramDialogProps {
  open: boolean;
  /** The block's stored code; the text area starts from it and Cancel returns to it. */
  code: string;
  onSave(code: string): void;
  onClose(): void;
}

/** The block's code editor: Save stores the text only once it renders. */
export function EditDiagramDialog({ open, code, onSave, onClose }: EditDiagramDialogProps) {
  const [text, setText] = useState(code);
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  // Starts from the stored code when it opens; a collaborator's change to the
  // block while it is open does not overwrite what is being typed.
  const wasOpen = useRef(false);
  useEffect(() => {
    if (open && !wasOpen.current) {
      setText(code);
      setError(null);
    }
    wasOpen.current = open;
  }, [open, code]);

  const cancel = () => {
    setText(code);
    setError(null);
    onClose();
  };

  const save = async () => {
    setChecking(true);
    try {
      await renderDiagram(newRenderId('validate'), cleanDiagramCode(text));
      setError(null);
      // The text as typed is stored; cleaning is only for drawing it.
      onSave(text);
      onClose();
    } catch (failure) {
      setError(errorMessage(failure) || 'Invalid diagram syntax');
    } finally {
      setChecking(false);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && cancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content diagram-edit-dialog" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">Edit Mermaid Diagram</Dialog.Title>
          <label className="field">
            <span className="field-label">Diagram Code</span>
            <textarea
              className="input diagram-code-input"
              rows={14}
              spellCheck={false}
              placeholder={EDIT_DIAGRAM_PLACEHOLDER}
              value={text}
              onChange={(event) => setText(event.target.value)}
            />
          </label>
          {error !== null && (
            <div className="diagram-error-box" role="alert">
              {error}
            </div>
          )}
          <div className="dialog-actions">
            <button type="button" className="btn btn-secondary" onClick={cancel}>
              Cancel
            </button>
            <button type="button" className="btn btn-primary" disabled={checking} onClick={() => void save()}>
              Save
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
