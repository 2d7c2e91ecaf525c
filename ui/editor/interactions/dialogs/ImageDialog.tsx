import { useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import type { Editor } from '@tiptap/core';
import { storeImageAsset } from '../../core/assets';
import { documentOf } from '../assets/documentAssets';
import { imageFileProblem, imageSourceOfAddress, insertImageAt, IMAGE_FILE_REFUSED, type RememberedRange } from './linkActions';
import './dialogs.css';

export interface ImageDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  editor: Editor;
  remembered: RememberedRange;
}

function readAsDataUri(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsDataURL(file);
  });
}

/** Inserts a picture from a file (kept with the document) or from a web address. */
export function ImageDialog({ open, onOpenChange, editor, remembered }: ImageDialogProps) {
  const [address, setAddress] = useState('');
  const [alt, setAlt] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!open) return;
    setAddress('');
    setAlt('');
    setFile(null);
    setError(null);
    setBusy(false);
  }, [open]);

  const submit = async () => {
    if (file) {
      const problem = imageFileProblem(file);
      if (problem) return setError(problem);
      setBusy(true);
      try {
        const uri = await readAsDataUri(file);
        if (!uri.startsWith('data:image/')) return setError(IMAGE_FILE_REFUSED);
        const ydoc = documentOf(editor);
        // Pictures travel with the document as assets, never inline in its text.
        if (!ydoc) return setError(IMAGE_FILE_REFUSED);
        if (insertImageAt(editor, remembered, storeImageAsset(ydoc, uri), alt || file.name)) onOpenChange(false);
      } catch (reason) {
        console.warn('Image could not be read:', reason);
        setError('The file could not be read.');
      } finally {
        setBusy(false);
      }
      return;
    }
    const checked = imageSourceOfAddress(address, documentOf(editor));
    if (!checked.ok) return setError(checked.reason);
    if (insertImageAt(editor, remembered, checked.src, alt)) onOpenChange(false);
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content editor-image-dialog" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">Insert Image</Dialog.Title>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            <label className="field">
              <span className="field-label">Image file</span>
              <input
                className="input"
                type="file"
                accept="image/*"
                onChange={(event) => {
                  setFile(event.target.files?.[0] ?? null);
                  setError(null);
                }}
              />
            </label>
            <label className="field">
              <span className="field-label">Or image address</span>
              <input
                className="input"
                type="text"
                inputMode="url"
                placeholder="https://example.com/picture.png"
                value={address}
                disabled={file !== null}
                onChange={(event) => {
                  setAddress(event.target.value);
                  setError(null);
                }}
              />
            </label>
            <label className="field">
              <span className="field-label">Alt text</span>
              <input className="input" type="text" placeholder="Describe the picture" value={alt} onChange={(event) => setAlt(event.target.value)} />
            </label>
            {error && (
              <p className="field-error" role="alert">
                {error}
              </p>
            )}
            <div className="dialog-actions">
              <Dialog.Close className="btn btn-secondary" type="button">
                Cancel
              </Dialog.Close>
              <button className="btn btn-primary" type="submit" disabled={busy || (!file && address.trim() === '')}>
                Insert Image
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default ImageDialog;
