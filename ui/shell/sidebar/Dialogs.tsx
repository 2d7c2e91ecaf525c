import { useEffect, useState } from 'react';
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { FormDialog } from '../../editor/dialog/FormDialog';

export interface NameDialogProps {
  open: boolean;
  title: string;
  label: string;
  initial?: string;
  submitLabel: string;
  maxLength?: number;
  // Returns the message shown under the field, or null when the value is acceptable.
  validate?: (value: string) => string | null;
  onSubmit(value: string): Promise<void> | void;
  onClose(): void;
}

// A dialog with one name field: Enter submits, Escape closes, focus starts in the field.
export function NameDialog({ open, title, label, initial = '', submitLabel, maxLength, validate, onSubmit, onClose }: NameDialogProps) {
  const [value, setValue] = useState(initial);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (open) {
      setValue(initial);
      setMessage(null);
    }
  }, [open, initial]);

  const submit = async () => {
    const problem = validate?.(value) ?? null;
    setMessage(problem);
    if (problem) return;
    setBusy(true);
    try {
      await onSubmit(value);
      onClose();
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormDialog open={open} title={title} className="sb-dialog" submitLabel={submitLabel} busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      <label className="field">
        <span className="field-label">{label}</span>
        <input
          className="input"
          autoFocus
          value={value}
          maxLength={maxLength}
          aria-invalid={!!message}
          onChange={(event) => {
            setValue(event.target.value);
            if (message) setMessage(null);
          }}
        />
      </label>
      {message && (
        <p className="sb-field-error" role="alert">
          {message}
        </p>
      )}
    </FormDialog>
  );
}

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  text: string;
  confirmLabel: string;
  onConfirm(): Promise<void> | void;
  onClose(): void;
}

export function ConfirmDialog({ open, title, text, confirmLabel, onConfirm, onClose }: ConfirmDialogProps) {
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="dialog-overlay" />
        <AlertDialog.Content className="dialog-content sb-dialog">
          <AlertDialog.Title className="dialog-title">{title}</AlertDialog.Title>
          <AlertDialog.Description className="dialog-text sb-confirm-text">{text}</AlertDialog.Description>
          <div className="dialog-actions">
            <AlertDialog.Cancel className="btn btn-secondary">Cancel</AlertDialog.Cancel>
            <AlertDialog.Action
              className="btn btn-danger"
              onClick={() => {
                void onConfirm();
              }}
            >
              {confirmLabel}
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
