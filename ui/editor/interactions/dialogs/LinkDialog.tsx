import { useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import type { Editor } from '@tiptap/core';
import type { LinkCandidate } from '../documentLinks/linkCandidates';
import { applyLink, linkAddressOf, linkToDocument, removeLink, type RememberedRange } from './linkActions';
import './dialogs.css';

export const LINK_ADDRESS_REFUSED = 'Enter a web address (http or https) or a mail address (mailto:).';

export interface RememberedLink extends RememberedRange {
  href: string | null;
  text: string;
}

export interface LinkDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  editor: Editor;
  /** The selection when the dialog was asked for. */
  remembered: RememberedLink;
  /** Workspace documents whose title contains the query, the current one left out. */
  documents?: (query: string) => Promise<LinkCandidate[]>;
}

/** Adds, edits or removes a link on the remembered selection, to an address or to a workspace document. */
export function LinkDialog({ open, onOpenChange, editor, remembered, documents }: LinkDialogProps) {
  const [address, setAddress] = useState('');
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const [found, setFound] = useState<LinkCandidate[]>([]);
  const empty = remembered.from === remembered.to;

  useEffect(() => {
    if (!open) return;
    setAddress(remembered.href ?? '');
    setText('');
    setError(null);
    setQuery('');
  }, [open, remembered]);

  useEffect(() => {
    if (!open || !documents) return;
    let current = true;
    void documents(query).then((list) => {
      if (current) setFound(list);
    });
    return () => {
      current = false;
    };
  }, [open, query, documents]);

  const submit = () => {
    const href = linkAddressOf(address);
    if (!href) {
      setError(LINK_ADDRESS_REFUSED);
      return;
    }
    if (applyLink(editor, remembered, href, text)) onOpenChange(false);
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content editor-link-dialog" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">{remembered.href ? 'Edit Link' : 'Insert Link'}</Dialog.Title>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              submit();
            }}
          >
            <label className="field">
              <span className="field-label">URL</span>
              <input
                className="input"
                type="text"
                inputMode="url"
                autoFocus
                placeholder="https://example.com"
                value={address}
                aria-invalid={error !== null}
                onChange={(event) => {
                  setAddress(event.target.value);
                  setError(null);
                }}
              />
            </label>
            {empty && (
              <label className="field">
                <span className="field-label">Text</span>
                <input className="input" type="text" placeholder="Link text" value={text} onChange={(event) => setText(event.target.value)} />
              </label>
            )}
            {error && (
              <p className="field-error" role="alert">
                {error}
              </p>
            )}
            {documents && (
              <fieldset className="editor-link-documents">
                <legend className="field-label">Or link to a document</legend>
                <input className="input" type="search" placeholder="Search documents..." aria-label="Search documents" value={query} onChange={(event) => setQuery(event.target.value)} />
                <ul className="editor-link-document-list">
                  {found.length === 0 && <li className="muted">No documents found</li>}
                  {found.map((doc) => (
                    <li key={doc.id}>
                      <button
                        type="button"
                        className="editor-link-document"
                        onClick={() => {
                          if (linkToDocument(editor, remembered, doc)) onOpenChange(false);
                        }}
                      >
                        📄 {doc.title || 'Untitled'}
                      </button>
                    </li>
                  ))}
                </ul>
              </fieldset>
            )}
            <div className="dialog-actions">
              {remembered.href && (
                <button
                  type="button"
                  className="btn btn-secondary"
                  onClick={() => {
                    removeLink(editor, remembered);
                    onOpenChange(false);
                  }}
                >
                  Remove Link
                </button>
              )}
              <Dialog.Close className="btn btn-secondary" type="button">
                Cancel
              </Dialog.Close>
              <button className="btn btn-primary" type="submit" disabled={address.trim() === ''}>
                {remembered.href ? 'Update Link' : 'Insert Link'}
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default LinkDialog;
