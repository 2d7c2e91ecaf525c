import { elementFromString, type Editor } from '@tiptap/core';
import { DOMParser as ProseMirrorDOMParser, Fragment, type Node as PMNode, type Schema } from '@tiptap/pm/model';
import { ERROR_HTML, editorJsonToMarkdown, markdownToHtml } from '../../markdown';

/** A source text with its parse in the editor's schema (top-level blocks). */
export interface ParsedSource {
  source: string;
  content: Fragment;
  /** Pieces that could not be converted and were kept as plain text. */
  failedPieces: number;
}

export const SOURCE_APPLY_META = 'quorvel-source-apply';

function parseHtml(html: string, schema: Schema): Fragment {
  return ProseMirrorDOMParser.fromSchema(schema).parse(elementFromString(html)).content;
}

/** A piece's text kept as plain paragraphs, one per non-blank line, so no character is lost. */
function plainParagraphs(piece: string, schema: Schema): PMNode[] {
  const paragraph = schema.nodes.paragraph;
  return piece
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => paragraph.create(null, schema.text(line)));
}

/** Top-level pieces of a source: runs of lines between blank lines, a fence kept whole. */
export function splitTopLevel(source: string): string[] {
  const pieces: string[] = [];
  let current: string[] = [];
  let fence: string | null = null;
  for (const line of source.split('\n')) {
    const marker = /^ {0,3}(`{3,}|~{3,})/.exec(line)?.[1];
    if (fence) {
      current.push(line);
      if (marker && marker[0] === fence[0] && marker.length >= fence.length && !line.trim().slice(marker.length).trim()) fence = null;
      continue;
    }
    if (marker) fence = marker;
    if (!line.trim() && !fence) {
      if (current.length) pieces.push(current.join('\n'));
      current = [];
      continue;
    }
    current.push(line);
  }
  if (current.length) pieces.push(current.join('\n'));
  return pieces;
}

function convertPiece(piece: string, schema: Schema): { nodes: PMNode[]; failed: boolean } {
  try {
    const html = markdownToHtml(piece);
    if (html === ERROR_HTML) throw new Error('conversion failed');
    const nodes: PMNode[] = [];
    parseHtml(html, schema).forEach((node) => {
      if (node.type.name === 'listItem' && node.childCount === 0) return;
      nodes.push(node);
    });
    return { nodes, failed: false };
  } catch (error) {
    console.error('Failed to parse HTML:', error);
    return { nodes: plainParagraphs(piece, schema), failed: true };
  }
}

/**
 * The source as editor blocks. The whole text is converted at once; when that
 * fails, each top-level piece is converted on its own and a piece that still
 * fails stays as plain paragraphs: the converter's error marker never stands in
 * for the text.
 */
export function parseSource(source: string, schema: Schema): ParsedSource {
  if (!source.trim()) return { source, content: Fragment.empty, failedPieces: 0 };
  const whole = convertPiece(source, schema);
  if (!whole.failed) return { source, content: Fragment.fromArray(whole.nodes), failedPieces: 0 };
  const nodes: PMNode[] = [];
  let failedPieces = 0;
  for (const piece of splitTopLevel(source)) {
    const converted = convertPiece(piece, schema);
    if (converted.failed) failedPieces++;
    nodes.push(...converted.nodes);
  }
  return { source, content: Fragment.fromArray(nodes), failedPieces };
}

/** The range of top-level blocks that differ between two parses: [start, endA) in `a`, [start, endB) in `b`. */
export function changedBlocks(a: Fragment, b: Fragment): { start: number; endA: number; endB: number } | null {
  const min = Math.min(a.childCount, b.childCount);
  let start = 0;
  while (start < min && a.child(start).eq(b.child(start))) start++;
  if (start === a.childCount && start === b.childCount) return null;
  let endA = a.childCount;
  let endB = b.childCount;
  while (endA > start && endB > start && a.child(endA - 1).eq(b.child(endB - 1))) {
    endA--;
    endB--;
  }
  return { start, endA, endB };
}

function isEmptyParagraph(node: PMNode): boolean {
  return node.type.name === 'paragraph' && node.content.size === 0;
}

function offsetOfChild(doc: PMNode, index: number): number {
  let offset = 0;
  for (let i = 0; i < index; i++) offset += doc.child(i).nodeSize;
  return offset;
}

/**
 * Applies a new source to the editor, replacing only the top-level blocks whose
 * parse changed since `previous` (the source the editor was last in step with).
 * Comparing parses, not the editor's document, keeps what Markdown cannot carry
 * (colours, fonts, alignment) in every untouched block, and keeps the change
 * small for collaborators. Returns the new baseline.
 */
export function applySourceChange(editor: Editor, previous: ParsedSource | null, source: string): ParsedSource {
  const next = parseSource(source, editor.schema);
  const doc = editor.state.doc;
  let from = 0;
  let to = doc.content.size;
  let content = next.content;
  if (previous) {
    const range = changedBlocks(previous.content, next.content);
    if (!range) return next;
    const prevCount = previous.content.childCount;
    const extra = doc.childCount - prevCount;
    let trailing = 0;
    // The editor keeps an empty paragraph after the last block that the source does not show.
    if (extra > 0 && Array.from({ length: extra }, (_, i) => doc.child(doc.childCount - 1 - i)).every(isEmptyParagraph)) trailing = extra;
    const aligned = extra === trailing;
    const startIndex = Math.min(range.start, doc.childCount);
    const endIndex = aligned ? doc.childCount - trailing - (prevCount - range.endA) : doc.childCount;
    from = offsetOfChild(doc, startIndex);
    to = offsetOfChild(doc, Math.max(startIndex, endIndex));
    const nodes: PMNode[] = [];
    const endB = aligned ? range.endB : next.content.childCount;
    for (let i = range.start; i < endB; i++) nodes.push(next.content.child(i));
    content = Fragment.fromArray(nodes);
  }
  const tr = editor.state.tr.setMeta(SOURCE_APPLY_META, true);
  if (content.size === 0 && from === 0 && to === doc.content.size) tr.replaceWith(0, to, editor.schema.nodes.paragraph.create());
  else if (content.size === 0) tr.delete(from, to);
  else tr.replaceWith(from, to, content);
  if (tr.docChanged) editor.view.dispatch(tr);
  return next;
}

/** The editor's document as Markdown, the form the source view shows. */
export function sourceOfEditor(editor: Editor): string {
  return editorJsonToMarkdown(editor.getJSON() as Parameters<typeof editorJsonToMarkdown>[0]);
}
