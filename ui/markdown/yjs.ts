import * as Y from 'yjs';
import { escapeAttribute, escapeHtmlText } from './attributes';
import { binaryToBase64 } from './base64';
import { editorJsonToMarkdown } from './editorJsonToMarkdown';
import { convertHtmlByRules } from './htmlToMarkdown';
import { markRank, type EditorMark, type EditorNode } from './types';

/** The collaborative document's fragment that holds the editor's tree. */
export const CONTENT_FRAGMENT = 'content';

const ELEMENT_TAGS: Record<string, string> = {
  paragraph: 'p',
  bulletList: 'ul',
  taskList: 'ul',
  orderedList: 'ol',
  listItem: 'li',
  taskItem: 'li',
  codeBlock: 'pre',
  blockquote: 'blockquote',
  hardBreak: 'br',
  horizontalRule: 'hr',
  bold: 'strong',
  strong: 'strong',
  italic: 'em',
  em: 'em',
  code: 'code',
  link: 'a',
  strike: 's',
  underline: 'u',
  table: 'table',
  tableRow: 'tr',
  tableCell: 'td',
  tableHeader: 'th',
};
const HTML_NAMES = new Set(['p', 'div', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'pre', 'code', 'blockquote', 'a', 'strong', 'em', 'br', 'hr']);
const MARK_TAGS: Record<string, string> = { bold: 'strong', italic: 'em', strike: 's', underline: 'u', code: 'code', link: 'a' };

/** The mark name without the "--" + 8-character suffix that keeps several marks of one type apart. */
export function baseMarkName(name: string): string {
  return name.replace(/--[^-]{8}$/, '');
}

function tagFor(element: Y.XmlElement): string {
  const name = element.nodeName;
  if (name === 'heading') {
    const level = Number(element.getAttribute('level' as never)) || 1;
    return `h${Math.min(Math.max(level, 1), 6)}`;
  }
  return ELEMENT_TAGS[name] ?? (HTML_NAMES.has(name) ? name : 'p');
}

type Delta = { insert?: unknown; attributes?: Record<string, unknown> }[];

function textHtml(text: Y.XmlText): string {
  let out = '';
  for (const op of text.toDelta() as Delta) {
    if (typeof op.insert !== 'string') continue;
    let html = escapeHtmlText(op.insert);
    const names = Object.keys(op.attributes ?? {})
      .map((key) => ({ key, type: baseMarkName(key) }))
      .filter((m) => MARK_TAGS[m.type])
      .sort((a, b) => markRank(b.type) - markRank(a.type));
    for (const mark of names) {
      const tag = MARK_TAGS[mark.type];
      if (tag === 'a') {
        const value = op.attributes![mark.key] as { href?: unknown } | null;
        const href = value && typeof value === 'object' && value.href != null ? String(value.href) : '';
        html = `<a href="${escapeAttribute(href)}">${html}</a>`;
      } else {
        html = `<${tag}>${html}</${tag}>`;
      }
    }
    out += html;
  }
  return out;
}

function nodeHtml(node: Y.XmlElement | Y.XmlText | Y.XmlHook): string {
  if (node instanceof Y.XmlText) return textHtml(node);
  if (!(node instanceof Y.XmlElement)) return '';
  const tag = tagFor(node);
  if (tag === 'br' || tag === 'hr') return `<${tag} />`;
  let inner = '';
  for (const child of node.toArray()) inner += nodeHtml(child);
  // A code block is written as pre > code so that the rule path keeps it fenced.
  if (node.nodeName === 'codeBlock') return `<pre><code>${inner}</code></pre>`;
  return `<${tag}>${inner}</${tag}>`;
}

/**
 * serializeYjsToHtml writes the "content" fragment as simple HTML (structure and
 * basic marks), or null when it is empty or cannot be read.
 */
export function serializeYjsToHtml(doc: Y.Doc): string | null {
  try {
    const fragment = doc.getXmlFragment(CONTENT_FRAGMENT);
    if (fragment.length === 0) return null;
    let html = '';
    for (const child of fragment.toArray()) html += nodeHtml(child);
    return html || '<p></p>';
  } catch (error) {
    console.error('❌ Failed to serialize Yjs to HTML:', error);
    return null;
  }
}

function textNodes(text: Y.XmlText): EditorNode[] {
  const nodes: EditorNode[] = [];
  for (const op of text.toDelta() as Delta) {
    if (typeof op.insert !== 'string' || !op.insert) continue;
    const node: EditorNode = { type: 'text', text: op.insert };
    const attributes = op.attributes ?? {};
    const marks: EditorMark[] = Object.keys(attributes).map((key) => {
      const value = attributes[key];
      const mark: EditorMark = { type: baseMarkName(key) };
      if (value && typeof value === 'object' && Object.keys(value).length > 0) mark.attrs = { ...(value as Record<string, unknown>) };
      return mark;
    });
    if (marks.length > 0) node.marks = marks.sort((a, b) => markRank(a.type) - markRank(b.type));
    nodes.push(node);
  }
  return nodes;
}

function elementJson(element: Y.XmlElement): EditorNode {
  const node: EditorNode = { type: element.nodeName };
  const attrs = element.getAttributes() as Record<string, unknown>;
  if (Object.keys(attrs).length > 0) node.attrs = { ...attrs };
  const content: EditorNode[] = [];
  for (const child of element.toArray()) {
    if (child instanceof Y.XmlText) content.push(...textNodes(child));
    else if (child instanceof Y.XmlElement) content.push(elementJson(child));
  }
  if (content.length > 0) node.content = content;
  return node;
}

/** yjsToEditorJson turns the "content" fragment into the editor's JSON document. */
export function yjsToEditorJson(doc: Y.Doc): EditorNode {
  const fragment = doc.getXmlFragment(CONTENT_FRAGMENT);
  const content: EditorNode[] = [];
  for (const child of fragment.toArray()) {
    if (child instanceof Y.XmlElement) content.push(elementJson(child));
    else if (child instanceof Y.XmlText) content.push({ type: 'paragraph', content: textNodes(child) });
  }
  return { type: 'doc', content };
}

/** yjsToMarkdown gives the Markdown of a document that is not open in an editor. */
export function yjsToMarkdown(doc: Y.Doc): string {
  try {
    return editorJsonToMarkdown(yjsToEditorJson(doc));
  } catch (error) {
    console.error('Error converting HTML to markdown:', error);
    return convertHtmlByRules(doc.getXmlFragment(CONTENT_FRAGMENT).toString());
  }
}

/** serializeYjsBinary encodes the full state as one update. */
export function serializeYjsBinary(doc: Y.Doc): Uint8Array {
  return Y.encodeStateAsUpdate(doc);
}

export { binaryToBase64, base64ToBinary } from './base64';

export interface SnapshotPayload {
  documentId: string;
  yjsState: string;
  updatedAt: number;
  html?: string | null;
}

/** createSnapshotPayload packs a document's full state (and, when asked, its HTML) for the service. */
export function createSnapshotPayload(documentId: string, doc: Y.Doc, withHtml = false): SnapshotPayload {
  const payload: SnapshotPayload = {
    documentId,
    yjsState: binaryToBase64(serializeYjsBinary(doc)),
    updatedAt: Date.now(),
  };
  if (withHtml) payload.html = serializeYjsToHtml(doc);
  return payload;
}
