import { useEffect, useMemo, useRef, useState } from 'react';
import { toast } from 'sonner';
import { FormDialog } from '../dialog/FormDialog';
import type { TemplateEntry } from './catalogue';
import { templateLibrary, type TemplateLibrary } from './library';
import { CREATE_FAILED, dialogTemplates, planNewDocument, type NewDocumentChoice } from './newDocument';
import './newDocument.css';

export interface NewDocumentDialogProps {
  open: boolean;
  /** The folder the document goes into: its name, or null at the root. An unnamed folder reads "folder". */
  folderName?: string | null;
  inFolder?: boolean;
  library?: TemplateLibrary;
  /** Creates the document and opens it; a rejection keeps the dialog open with the message shown. */
  create(title: string, content: string): Promise<void>;
  onClose(): void;
}

/** "New Document": a name, a blank document or a Markdown template. */
export function NewDocumentDialog({ open, folderName, inFolder, library = templateLibrary(), create, onClose }: NewDocumentDialogProps) {
  const [name, setName] = useState('');
  const [query, setQuery] = useState('');
  const [choice, setChoice] = useState<NewDocumentChoice>({ kind: 'blank' });
  const [busy, setBusy] = useState(false);
  // The recent list as it was when the dialog first showed: using a template must not reshuffle it.
  const recentAtOpen = useRef<readonly string[] | null>(null);
  if (open && recentAtOpen.current === null) recentAtOpen.current = [...library.recentIds()];

  useEffect(() => {
    if (!open) return;
    setName('');
    setQuery('');
    setChoice({ kind: 'blank' });
  }, [open]);

  const lists = useMemo(() => dialogTemplates(library, query, recentAtOpen.current ?? []), [library, query, open]); // eslint-disable-line react-hooks/exhaustive-deps

  const submit = async () => {
    if (busy) return;
    let plan;
    try {
      plan = planNewDocument(choice, name, library);
    } catch (error) {
      toast.error(error instanceof Error ? error.message : CREATE_FAILED);
      return;
    }
    setBusy(true);
    try {
      await create(plan.title, plan.content);
      if (plan.templateId) library.trackUsage(plan.templateId);
      onClose();
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : CREATE_FAILED);
    } finally {
      setBusy(false);
    }
  };

  const title = inFolder || folderName ? `New Document in ${folderName || 'folder'}` : 'New Document';
  const chosen = (t: TemplateEntry) => choice.kind === 'template' && choice.template.id === t.id;
  const entry = (t: TemplateEntry) => (
    <button key={t.id} type="button" role="option" aria-selected={chosen(t)} className="newdoc-template" onClick={() => setChoice({ kind: 'template', template: t })} onDoubleClick={() => void submit()}>
      <span className="newdoc-icon" aria-hidden>
        {t.icon}
      </span>
      <span className="newdoc-text">
        <span className="newdoc-name">{t.name}</span>
        <span className="muted">{t.description}</span>
      </span>
    </button>
  );

  return (
    <FormDialog open={open} title={title} className="newdoc-dialog" submitLabel="Create Document" busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      <input
        className="input"
        autoFocus
        placeholder="Document name (optional)"
        aria-label="Document name (optional)"
        maxLength={30}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <button type="button" role="option" aria-selected={choice.kind === 'blank'} className="newdoc-template newdoc-blank" onClick={() => setChoice({ kind: 'blank' })}>
        <span className="newdoc-icon" aria-hidden>
          📝
        </span>
        <span className="newdoc-text">
          <span className="newdoc-name">Document</span>
          <span className="muted">Write with markdown</span>
        </span>
      </button>
      <input className="input" placeholder="Search templates..." aria-label="Search templates..." value={query} onChange={(e) => setQuery(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && e.preventDefault()} />
      <div className="newdoc-list" role="listbox" aria-label="Templates">
        {lists.recent.length > 0 && (
          <>
            <p className="newdoc-heading">Recent</p>
            {lists.recent.map(entry)}
            <p className="newdoc-heading">All templates</p>
          </>
        )}
        {lists.all.length === 0 ? <p className="muted newdoc-empty">No templates found</p> : lists.all.map(entry)}
      </div>
    </FormDialog>
  );
}
