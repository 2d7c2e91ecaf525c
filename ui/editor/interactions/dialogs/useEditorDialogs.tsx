import { Suspense, lazy, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import type { SlashCommandOptions } from '../slash/slashCommand';
import type { DocumentLinkMenuOptions } from '../documentLinks/documentLinkMenu';
import type { LinkCandidate } from '../documentLinks/linkCandidates';
import { rememberSelection } from './linkActions';
import type { RememberedLink } from './LinkDialog';
import { insertDiagram } from '../../blocks/diagram/insertDiagram';

// Loaded the first time one is opened: the page's own chunk carries none of them.
const LinkDialog = lazy(() => import('./LinkDialog'));
const ImageDialog = lazy(() => import('./ImageDialog'));
const InsertTableDialog = lazy(() => import('../../blocks/table/InsertTableDialog').then((m) => ({ default: m.InsertTableDialog })));
const InsertDiagramDialog = lazy(() => import('../../blocks/diagram/InsertDiagramDialog').then((m) => ({ default: m.InsertDiagramDialog })));

export type EditorDialogName = 'link' | 'image' | 'table' | 'diagram';

export interface EditorDialogs {
  /** What slash rows open; given to the editor when it is made. */
  slash: SlashCommandOptions;
  /** Where the "[[" menu finds documents. */
  documentLinks: DocumentLinkMenuOptions;
  /** Remembers the editor's selection and opens a dialog; nothing while the editor is read-only. */
  open(name: EditorDialogName): void;
  /** The dialogs, mounted once first used. */
  render(editor: Editor | null): ReactNode;
}

/**
 * The link, image, table and diagram dialogs of an editor page, opened by
 * slash rows, keys and menus. Each acts on the selection remembered when it
 * was opened, since the dialog takes the focus from the editor.
 */
export function useEditorDialogs(documents: (query: string) => Promise<LinkCandidate[]>): EditorDialogs {
  const [open, setOpen] = useState<EditorDialogName | null>(null);
  const [used, setUsed] = useState<ReadonlySet<EditorDialogName>>(new Set());
  const [remembered, setRemembered] = useState<RememberedLink>({ from: 0, to: 0, href: null, text: '' });
  const editorRef = useRef<Editor | null>(null);
  const documentsRef = useRef(documents);
  documentsRef.current = documents;

  const show = useCallback((name: EditorDialogName) => {
    const editor = editorRef.current;
    if (!editor || editor.isDestroyed || !editor.isEditable) return;
    setRemembered(rememberSelection(editor));
    setUsed((prev) => (prev.has(name) ? prev : new Set(prev).add(name)));
    setOpen(name);
  }, []);

  const slash = useMemo<SlashCommandOptions>(
    () => ({ openTableDialog: () => show('table'), openDiagramMenu: () => show('diagram'), openImageDialog: () => show('image') }),
    [show],
  );
  const documentLinks = useMemo<DocumentLinkMenuOptions>(() => ({ candidates: (query) => documentsRef.current(query) }), []);
  const listDocuments = useCallback((query: string) => documentsRef.current(query), []);

  const render = (editor: Editor | null): ReactNode => <EditorDialogsView editor={editor} editorRef={editorRef} open={open} used={used} remembered={remembered} setOpen={setOpen} documents={listDocuments} />;
  return { slash, documentLinks, open: show, render };
}

interface ViewProps {
  editor: Editor | null;
  editorRef: { current: Editor | null };
  open: EditorDialogName | null;
  used: ReadonlySet<EditorDialogName>;
  remembered: RememberedLink;
  setOpen(name: EditorDialogName | null): void;
  documents(query: string): Promise<LinkCandidate[]>;
}

function EditorDialogsView({ editor, editorRef, open, used, remembered, setOpen, documents }: ViewProps) {
  useEffect(() => {
    editorRef.current = editor;
  }, [editor, editorRef]);
  if (!editor) return null;
  const change = (name: EditorDialogName) => (next: boolean) => {
    setOpen(next ? name : null);
    if (!next && !editor.isDestroyed) editor.commands.focus();
  };
  return (
    <Suspense fallback={null}>
      {used.has('link') && <LinkDialog open={open === 'link'} onOpenChange={change('link')} editor={editor} remembered={remembered} documents={documents} />}
      {used.has('image') && <ImageDialog open={open === 'image'} onOpenChange={change('image')} editor={editor} remembered={remembered} />}
      {used.has('table') && <InsertTableDialog open={open === 'table'} onOpenChange={change('table')} editor={editor} />}
      {used.has('diagram') && <InsertDiagramDialog open={open === 'diagram'} onOpenChange={change('diagram')} onInsert={(code) => insertDiagram(editor, code)} />}
    </Suspense>
  );
}
