import { useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { SAMPLE_FORMULA } from './insertActions';

export interface FormulaDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onInsert(latex: string): void;
}

/** Asks for the LaTeX of a display formula, starting from a sample. */
export function FormulaDialog({ open, onOpenChange, onInsert }: FormulaDialogProps) {
  const [latex, setLatex] = useState(SAMPLE_FORMULA);
  useEffect(() => {
    if (open) setLatex(SAMPLE_FORMULA);
  }, [open]);
  const blank = latex.trim() === '';

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content insert-formula-dialog" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">Insert Formula</Dialog.Title>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              if (blank) return;
              onInsert(latex);
              onOpenChange(false);
            }}
          >
            <label className="field">
              <span className="field-label">LaTeX</span>
              <textarea className="input insert-formula-input" autoFocus rows={3} spellCheck={false} value={latex} onChange={(event) => setLatex(event.target.value)} />
            </label>
            <div className="dialog-actions">
              <Dialog.Close className="btn btn-secondary" type="button">
                Cancel
              </Dialog.Close>
              <button className="btn btn-primary" type="submit" disabled={blank}>
                Insert Formula
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default FormulaDialog;
