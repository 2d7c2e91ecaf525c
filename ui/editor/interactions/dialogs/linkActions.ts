import type { Editor } from '@tiptap/core';
import { getMarkRange } from '@tiptap/core';
import type * as Y from 'yjs';
import { isAllowedImageSource, isAllowedLinkTarget } from '../../../markdown/sanitize/addressRules';
import { isSafeLinkUrl } from '../../core/safeUrl';
import { isDataImageUri, toAssetSource } from '../../core/assets';
import { isTypedLinkAddress } from '../inputRules/markdownTyping';
import { MAX_IMAGE_BYTES } from '../clipboard/pasteRules';
import type { LinkCandidate } from '../documentLinks/linkCandidates';

/** The part of the document the link dialog acts on, remembered when it opened. */
export interface RememberedRange {
  from: number;
  to: number;
}

// A bare host and optional path: "example.com", "docs.example.org:8080/a?b#c".
const BARE_HOST = /^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)+(?::\d{1,5})?(?:[/?#]\S*)?$/i;

/**
 * The address a link gets from what the user typed: web and mail addresses
 * as given, a bare host on https; anything else (javascript:, data:, file:,
 * relative paths) is refused with null.
 */
export function linkAddressOf(input: string): string | null {
  const value = input.trim();
  if (value === '' || /\s/.test(value)) return null;
  // "host:8080/…" reads as a scheme; a bare host is recognised first.
  const address = BARE_HOST.test(value) ? `https://${value}` : /^[a-z][a-z0-9+.-]*:/i.test(value) ? value : null;
  if (!address || !isTypedLinkAddress(address)) return null;
  return isAllowedLinkTarget(address) && isSafeLinkUrl(address) ? address : null;
}

/** The app address of a workspace document. */
export function documentAddress(id: string): string {
  return `/workspace/doc/${encodeURIComponent(id)}/edit`;
}

/** The selection the dialog will act on: the whole link when the cursor is inside one. */
export function rememberSelection(editor: Editor): RememberedRange & { href: string | null; text: string } {
  const { from, to, empty } = editor.state.selection;
  const link = editor.schema.marks.link;
  const $from = editor.state.doc.resolve(from);
  const mark = link ? $from.marks().find((m) => m.type === link) ?? (empty ? null : editor.state.doc.resolve(Math.min(from + 1, to)).marks().find((m) => m.type === link)) : null;
  if (mark && link) {
    const range = getMarkRange($from, link, mark.attrs) ?? getMarkRange(editor.state.doc.resolve(from + 1), link, mark.attrs);
    if (range && range.from <= from && range.to >= to) return { ...range, href: String(mark.attrs.href ?? ''), text: editor.state.doc.textBetween(range.from, range.to, ' ') };
  }
  return { from, to, href: null, text: editor.state.doc.textBetween(from, to, ' ') };
}

function clamp(editor: Editor, range: RememberedRange): RememberedRange {
  const size = editor.state.doc.content.size;
  const from = Math.max(0, Math.min(range.from, size));
  return { from, to: Math.max(from, Math.min(range.to, size)) };
}

/**
 * Links the remembered text to `href`; with nothing selected the link's text
 * (or the address itself) is inserted. Returns false when nothing was done.
 */
export function applyLink(editor: Editor, range: RememberedRange, href: string, text = ''): boolean {
  if (!editor.isEditable || editor.isDestroyed) return false;
  if (!isAllowedLinkTarget(href) || !isSafeLinkUrl(href)) return false;
  const { from, to } = clamp(editor, range);
  if (from === to) {
    const label = text.trim() || href;
    return editor
      .chain()
      .focus()
      .insertContentAt(from, { type: 'text', text: label, marks: [{ type: 'link', attrs: { href } }] })
      .unsetMark('link')
      .run();
  }
  return editor.chain().focus().setTextSelection({ from, to }).extendMarkRange('link').setLink({ href }).run();
}

/** Removes the link from the remembered text. */
export function removeLink(editor: Editor, range: RememberedRange): boolean {
  if (!editor.isEditable) return false;
  const { from, to } = clamp(editor, range);
  return editor.chain().focus().setTextSelection({ from, to }).extendMarkRange('link').unsetLink().run();
}

/**
 * Links to a workspace document: selected text becomes an ordinary link to
 * the document's page; with nothing selected a document link is inserted.
 */
export function linkToDocument(editor: Editor, range: RememberedRange, doc: LinkCandidate): boolean {
  if (!editor.isEditable || editor.isDestroyed) return false;
  const { from, to } = clamp(editor, range);
  if (from !== to && editor.state.doc.textBetween(from, to, ' ').trim() !== '') return applyLink(editor, { from, to }, documentAddress(doc.id));
  return editor
    .chain()
    .focus()
    .insertContentAt({ from, to }, [
      { type: 'documentLink', attrs: { documentId: doc.id, documentTitle: doc.title } },
      { type: 'text', text: ' ' },
    ])
    .run();
}

export type ImageSourceCheck = { ok: true; src: string } | { ok: false; reason: string };

export const IMAGE_ADDRESS_REFUSED = 'Enter an http or https address of a picture.';
export const IMAGE_FILE_REFUSED = 'Only image files can be inserted.';
export const IMAGE_FILE_TOO_LARGE = 'Images over 10 MB cannot be added to a document.';

/** An image address typed into the dialog: web pictures, or a well-formed inline picture stored as an asset. */
export function imageSourceOfAddress(input: string, ydoc: Y.Doc | null): ImageSourceCheck {
  const value = input.trim();
  if (/^https?:\/\/[^/\\\s]\S*$/i.test(value) && isAllowedImageSource(value, true)) return { ok: true, src: value };
  if (isDataImageUri(value) && /^data:image\/[a-z0-9.+-]+;base64,[A-Za-z0-9+/]+=*$/i.test(value) && isAllowedImageSource(value, true)) {
    if (!ydoc) return { ok: false, reason: IMAGE_ADDRESS_REFUSED };
    return { ok: true, src: toAssetSource(ydoc, value) };
  }
  return { ok: false, reason: IMAGE_ADDRESS_REFUSED };
}

/** Checks a chosen file before it is read. */
export function imageFileProblem(file: Pick<File, 'type' | 'size'>): string | null {
  if (!file.type.startsWith('image/')) return IMAGE_FILE_REFUSED;
  if (file.size > MAX_IMAGE_BYTES) return IMAGE_FILE_TOO_LARGE;
  return null;
}

/** Inserts an image at the remembered place. */
export function insertImageAt(editor: Editor, range: RememberedRange, src: string, alt: string): boolean {
  if (!editor.isEditable || editor.isDestroyed) return false;
  const { from, to } = clamp(editor, range);
  return editor
    .chain()
    .focus()
    .insertContentAt({ from, to }, { type: 'image', attrs: { src, alt: alt.trim() || null } })
    .run();
}
