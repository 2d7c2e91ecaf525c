import type { Editor } from '@tiptap/core';
import { DOMParser as PmDOMParser } from '@tiptap/pm/model';
import { toast } from 'sonner';
import { markdownToHtml } from '../../../markdown';
import { sanitizeHtml } from '../../../markdown/sanitize';
import { documentOf } from '../assets/documentAssets';
import { adoptPastedSlice } from '../clipboard/sliceTransforms';
import { isOpenableAddress, looksLikeMarkdownForMenu, normalizeLinkAddress } from '../clipboard/pasteRules';

export type FormatAction =
  | 'bold'
  | 'italic'
  | 'underline'
  | 'strikethrough'
  | 'highlight'
  | 'code'
  | 'superscript'
  | 'subscript'
  | 'link'
  | 'heading1'
  | 'heading2'
  | 'heading3'
  | 'bulletList'
  | 'orderedList'
  | 'blockquote';
export type InsertAction = 'table' | 'diagram' | 'chart' | 'mindmap' | 'image' | 'link' | 'codeblock' | 'horizontalrule';
export type BasicAction = 'copy' | 'cut' | 'paste' | 'delete';
export type LinkAction = 'open' | 'copy' | 'edit' | 'unlink';

export interface ContextMenuDialogs {
  openLinkDialog(): void;
  openTableDialog(): void;
  openDiagramMenu(): void;
  openImageDialog(): void;
  /** The mind-map choice lives on a floor above the editor; absent, its row is not offered. */
  openMindmapDialog?: () => void;
}

export interface Notifier {
  success(title: string, description: string): void;
  error(title: string, description: string): void;
}

export const defaultNotifier: Notifier = {
  success: (title, description) => void toast.success(title, { description }),
  error: (title, description) => void toast.error(title, { description }),
};

export function runFormat(editor: Editor, action: FormatAction, dialogs: ContextMenuDialogs): void {
  const chain = editor.chain().focus();
  const run: Record<FormatAction, () => void> = {
    bold: () => chain.toggleBold().run(),
    italic: () => chain.toggleItalic().run(),
    underline: () => chain.toggleUnderline().run(),
    strikethrough: () => chain.toggleStrike().run(),
    highlight: () => chain.toggleHighlight().run(),
    code: () => chain.toggleCode().run(),
    superscript: () => chain.toggleSuperscript().run(),
    subscript: () => chain.toggleSubscript().run(),
    link: () => dialogs.openLinkDialog(),
    heading1: () => chain.toggleHeading({ level: 1 }).run(),
    heading2: () => chain.toggleHeading({ level: 2 }).run(),
    heading3: () => chain.toggleHeading({ level: 3 }).run(),
    bulletList: () => chain.toggleBulletList().run(),
    orderedList: () => chain.toggleOrderedList().run(),
    blockquote: () => chain.toggleBlockquote().run(),
  };
  run[action]();
}

export function runInsert(editor: Editor, action: InsertAction, dialogs: ContextMenuDialogs): void {
  const run: Record<InsertAction, () => void> = {
    table: () => dialogs.openTableDialog(),
    diagram: () => dialogs.openDiagramMenu(),
    chart: () => void editor.chain().focus().insertChart().run(),
    mindmap: () => dialogs.openMindmapDialog?.(),
    image: () => dialogs.openImageDialog(),
    link: () => dialogs.openLinkDialog(),
    codeblock: () => void editor.chain().focus().toggleCodeBlock().run(),
    horizontalrule: () => void editor.chain().focus().setHorizontalRule().run(),
  };
  run[action]();
}

/** The selection as the clipboard gets it: the editor's own HTML (pictures resolved) and text with blocks on lines. */
export function selectionForClipboard(editor: Editor): { html: string; text: string } {
  const { from, to } = editor.state.selection;
  const slice = editor.state.doc.slice(from, to);
  const { dom } = editor.view.serializeForClipboard(slice);
  return { html: dom.innerHTML, text: editor.state.doc.textBetween(from, to, '\n') };
}

export interface ClipboardAccess {
  write?(html: string, text: string): Promise<void>;
  writeText?(text: string): Promise<void>;
  readText?(): Promise<string>;
  /** The platform's own copy or cut command, the last resort. */
  execCommand?(command: 'copy' | 'cut'): boolean;
}

export function browserClipboard(): ClipboardAccess {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  return {
    write:
      clipboard?.write && typeof ClipboardItem !== 'undefined'
        ? (html, text) => clipboard.write([new ClipboardItem({ 'text/html': new Blob([html], { type: 'text/html' }), 'text/plain': new Blob([text], { type: 'text/plain' }) })])
        : undefined,
    writeText: clipboard?.writeText ? (text) => clipboard.writeText(text) : undefined,
    readText: clipboard?.readText ? () => clipboard.readText() : undefined,
    execCommand: typeof document !== 'undefined' && typeof document.execCommand === 'function' ? (command) => document.execCommand(command) : undefined,
  };
}

async function writeSelection(editor: Editor, clipboard: ClipboardAccess): Promise<boolean> {
  const { html, text } = selectionForClipboard(editor);
  try {
    if (clipboard.write) {
      await clipboard.write(html, text);
      return true;
    }
  } catch {
    // Rich writing refused: plain text next.
  }
  try {
    if (clipboard.writeText) {
      await clipboard.writeText(text);
      return true;
    }
  } catch {
    // Plain text refused too: the platform's command.
  }
  return false;
}

export async function runBasic(editor: Editor, action: BasicAction, clipboard: ClipboardAccess = browserClipboard(), notify: Notifier = defaultNotifier): Promise<void> {
  if (action === 'delete') {
    if (editor.isEditable) editor.chain().focus().deleteSelection().run();
    return;
  }
  if (action === 'copy' || action === 'cut') {
    if (action === 'cut' && !editor.isEditable) return;
    const written = await writeSelection(editor, clipboard);
    if (!written) {
      editor.commands.focus();
      if (!clipboard.execCommand?.(action)) return;
      // The platform's cut already removed the selection.
    } else if (action === 'cut') editor.chain().focus().deleteSelection().run();
    if (action === 'copy') notify.success('Copied', 'Text copied to clipboard');
    else notify.success('Cut', 'Text cut to clipboard');
    return;
  }
  if (!editor.isEditable) return;
  try {
    if (!clipboard.readText) throw new Error('The clipboard cannot be read here');
    const text = await clipboard.readText();
    pasteText(editor, text);
  } catch {
    notify.error('Paste failed', 'Please use Ctrl+V or allow clipboard permissions');
  }
}

/** Inserts clipboard text: Markdown-looking text as its rich form (cleaned), any other text as typed. */
export function pasteText(editor: Editor, text: string): void {
  if (editor.isDestroyed || !editor.isEditable || text === '') return;
  if (!looksLikeMarkdownForMenu(text) || editor.state.selection.$from.parent.type.spec.code) {
    editor.chain().focus().insertContent({ type: 'text', text }).run();
    return;
  }
  const template = document.createElement('template');
  template.innerHTML = sanitizeHtml(markdownToHtml(text));
  const { view } = editor;
  const parsed = PmDOMParser.fromSchema(view.state.schema).parseSlice(template.content, { preserveWhitespace: false, context: view.state.selection.$from });
  view.dispatch(view.state.tr.replaceSelection(adoptPastedSlice(parsed, documentOf(editor))).scrollIntoView());
  editor.commands.focus();
}

/** Selects the whole link at a position. */
export function selectLinkAt(editor: Editor, pos: number): void {
  editor.chain().focus().setTextSelection(pos).extendMarkRange('link').run();
}

export async function runLink(
  editor: Editor,
  action: LinkAction,
  link: { href: string; pos: number },
  dialogs: ContextMenuDialogs,
  clipboard: ClipboardAccess = browserClipboard(),
  open: (address: string) => void = (address) => void window.open(address, '_blank', 'noopener,noreferrer'),
): Promise<void> {
  if (action === 'open') {
    const address = normalizeLinkAddress(link.href);
    if (isOpenableAddress(address)) open(address);
  } else if (action === 'copy') {
    await clipboard.writeText?.(link.href).catch(() => undefined);
  } else if (action === 'edit') {
    if (!editor.isEditable) return;
    selectLinkAt(editor, link.pos);
    dialogs.openLinkDialog();
  } else if (editor.isEditable) {
    editor.chain().focus().setTextSelection(link.pos).extendMarkRange('link').unsetLink().run();
  }
}
