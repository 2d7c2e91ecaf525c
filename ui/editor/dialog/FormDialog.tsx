import type { ReactNode } from 'react';
import * as Dialog from '@radix-ui/react-dialog';

export interface FormDialogProps {
  open: boolean;
  title: string;
  /** Added to the content box, for the dialog's own width and layout. */
  className?: string;
  submitLabel: string;
  /** Disables the submit button while the dialog's work runs. */
  busy?: boolean;
  onSubmit(): void;
  onClose(): void;
  children: ReactNode;
}

/**
 * A modal with one form: its fields, then "Cancel" and a submit button. Enter in a
 * field submits, Escape and "Cancel" close; the caller decides whether a submit
 * closes the dialog.
 */
export function FormDialog({ open, title, className, submitLabel, busy = false, onSubmit, onClose, children }: FormDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className={className ? `dialog-content ${className}` : 'dialog-content'} aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">{title}</Dialog.Title>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              onSubmit();
            }}
          >
            {children}
            <div className="dialog-actions">
              <Dialog.Close className="btn btn-secondary" type="button">
                Cancel
              </Dialog.Close>
              <button className="btn btn-primary" type="submit" disabled={busy}>
                {submitLabel}
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
