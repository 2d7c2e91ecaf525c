import { escapeAttribute } from './attributes';
import { escapeHeadingText, escapeMarkdownText, paragraphFacts, type EscapeContext, type ParagraphFacts } from './escapeText';
import { markdownToHtml, renderInlineMarkdown } from './markdownToHtml';
import { markRank, type EditorMark, type EditorNode } from './types';

/**
 * Editor JSON → Markdown: the form every document is stored, exported and sent in.
 */

const LIST_TYPES = new Set(['bulletList', 'orderedList', 'taskList']);
// Marks that the reader finds inside one text run go innermost, so that other
// marks around them ("**^x^**") do not split the run.
const WRAP_ORDER = ['highlight', 'subscript', 'superscript', 'bold', 'italic', 'strike', 'code', 'underline'];
const WRAPPERS: Record<string, [string, string]> = {
  bold: ['**', '**'],
  italic: ['*', '*'],
  strike: ['~~', '~~'],
  underline: ['<u>', '</u>'],
  highlight: ['==', '=='],
  superscript: ['^', '^'],
  subscript: ['~', '~'],
};

function attr(node: EditorNode, name: string): unknown {
  return node.attrs?.[name];
}

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function isSet(value: unknown): boolean {
  return value !== null && value !== undefined && value !== '';
}

function plainText(node: EditorNode): string {
  if (node.type === 'text') return node.text ?? '';
  let out = '';
  for (const child of node.content ?? []) out += plainText(child);
  return out;
}

function codeSpan(text: string): string {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  const fence = '`'.repeat(longest + 1);
  const pad = text.startsWith('`') || text.endsWith('`') || (/^ .*[^ ].* $/.test(text)) ? ' ' : '';
  return fence + pad + text + pad + fence;
}

function linkDestination(href: string): string {
  if (/[\s<>]/.test(href) || /[()]/.test(href.replace(/\([^()\s]*\)/g, ''))) {
    return '<' + href.replace(/[<>\\]/g, (c) => '\\' + c) + '>';
  }
  return href;
}

function linkTitle(title: string): string {
  return ' "' + title.replace(/["\\]/g, (c) => '\\' + c) + '"';
}

/** Wraps already-escaped text in its marks; white space at the edges stays outside the delimiters. */
function wrapMarks(escaped: string, rawText: string, marks: EditorMark[], linkTitles: boolean): string {
  const code = marks.find((m) => m.type === 'code');
  let inner = code ? codeSpan(rawText) : escaped;
  let lead = '';
  let trail = '';
  const wrappers = WRAP_ORDER.filter((t) => t !== 'code' && marks.some((m) => m.type === t));
  if (wrappers.length > 0 && !code) {
    const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(inner)!;
    if (m[2]) {
      lead = m[1];
      inner = m[2];
      trail = m[3];
    }
  }
  for (const type of wrappers) {
    const [open, close] = WRAPPERS[type];
    inner = open + inner + close;
  }
  inner = lead + inner + trail;
  const link = marks.find((m) => m.type === 'link');
  if (link) {
    const href = str(link.attrs?.href);
    const title = str(link.attrs?.title);
    inner = `[${inner}](${linkDestination(href)}${linkTitles && title ? linkTitle(title) : ''})`;
  }
  return inner;
}

function markKey(marks: EditorMark[] | undefined): string {
  if (!marks || marks.length === 0) return '';
  return marks
    .filter((m) => m.type in WRAPPERS || m.type === 'code' || m.type === 'link')
    .map((m) => (m.type === 'link' ? `link:${str(m.attrs?.href)}:${str(m.attrs?.title)}` : m.type))
    .sort()
    .join('|');
}

function sortedMarks(marks: EditorMark[] | undefined): EditorMark[] {
  if (!marks || marks.length < 2) return marks ?? [];
  return [...marks].sort((a, b) => markRank(a.type) - markRank(b.type));
}

interface InlineOptions {
  lineStart: boolean;
  listItemStart?: boolean;
  inTable?: boolean;
}

/**
 * Inline content of a paragraph. Neighbouring text nodes that write the same
 * delimiters (they differ only in marks that write nothing, such as comments)
 * are escaped together, since the reader sees them as one run.
 */
function inlineContent(nodes: EditorNode[] | undefined, options: InlineOptions): string {
  if (!nodes || nodes.length === 0) return '';
  let facts: ParagraphFacts | undefined;
  const factsOf = () => (facts ??= paragraphFacts(nodes.map((n) => n.text ?? '').join('')));
  let out = '';
  let lineStart = options.lineStart;
  let listItemStart = options.listItemStart ?? false;
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i];
    if (node.type === 'text') {
      let text = node.text ?? '';
      const key = markKey(node.marks);
      while (i + 1 < nodes.length && nodes[i + 1].type === 'text' && markKey(nodes[i + 1].marks) === key) {
        text += nodes[i + 1].text ?? '';
        i++;
      }
      if (!text) continue;
      const marks = sortedMarks(node.marks);
      const inLink = marks.some((m) => m.type === 'link');
      const ctx: EscapeContext = { lineStart, listItemStart, inLink, inTable: options.inTable, paragraph: factsOf() };
      out += wrapMarks(escapeMarkdownText(text, ctx), text, marks, !options.inTable);
      lineStart = false;
      listItemStart = false;
      continue;
    }
    if (node.type === 'hardBreak') {
      // A line feed at either end of a paragraph would be lost (or turn into
      // an empty paragraph); there the break is written as HTML.
      const edge = i === 0 || nodes.slice(i + 1).every((n) => n.type === 'hardBreak');
      out += edge ? '<br>' : '\n';
      lineStart = !edge;
      continue;
    }
    out += convertNode(node);
    lineStart = false;
    listItemStart = false;
  }
  return out;
}

function codeFence(code: string): string {
  let longest = 0;
  for (const m of code.matchAll(/^ {0,3}(`{3,})/gm)) longest = Math.max(longest, m[1].length);
  return longest === 0 ? '```' : '`'.repeat(longest + 1);
}

function childrenMarkdown(node: EditorNode): string {
  let out = '';
  for (const child of node.content ?? []) out += convertNode(child);
  return out;
}

function listMarkdown(list: EditorNode, indent: string): string {
  let out = '';
  const items = list.content ?? [];
  items.forEach((item, index) => {
    let marker: string;
    let childIndent: number;
    if (list.type === 'orderedList') {
      marker = `${index + 1}.`;
      childIndent = marker.length + 1;
    } else if (list.type === 'taskList') {
      marker = attr(item, 'checked') === true ? '- [x]' : '- [ ]';
      childIndent = 2;
    } else {
      marker = '-';
      childIndent = 2;
    }
    const children = item.content ?? [];
    let rest = children;
    let first = '';
    if (children[0]?.type === 'paragraph') {
      first = inlineContent(children[0].content, { lineStart: true, listItemStart: list.type !== 'orderedList' && list.type !== 'taskList' });
      rest = children.slice(1);
    }
    out += `${indent}${marker} ${first}\n`;
    const nested = indent + ' '.repeat(childIndent);
    for (const child of rest) {
      if (LIST_TYPES.has(child.type)) {
        out += listMarkdown(child, nested);
        continue;
      }
      const block = convertNode(child).replace(/^\n+|\n+$/g, '');
      const lines = block
        .split('\n')
        .map((line) => (line ? nested + line : line))
        .join('\n');
      out += '\n' + lines + '\n';
    }
  });
  return out;
}

function cellText(cell: EditorNode): string {
  let out = '';
  for (const child of cell.content ?? []) {
    if (child.type === 'paragraph') {
      const texts = (child.content ?? []).filter((n) => n.type === 'text');
      out += inlineContent(texts, { lineStart: false, inTable: true });
    } else {
      out += escapeMarkdownText(plainText(child), { lineStart: false, inTable: true });
    }
  }
  return out;
}

const ALIGN_ROW: Record<string, string> = { left: ':---', center: ':---:', right: '---:' };

function tableMarkdown(table: EditorNode): string {
  let out = '\n';
  const rows = table.content ?? [];
  rows.forEach((row, index) => {
    const cells = row.content ?? [];
    out += '| ' + cells.map((cell) => cellText(cell) + ' | ').join('') + '\n';
    if (index === 0) {
      out += '| ' + cells.map((cell) => (ALIGN_ROW[str(attr(cell, 'textAlign'))] ?? '---') + ' | ').join('') + '\n';
    }
  });
  return out + '\n';
}

function imageMarkdown(node: EditorNode): string {
  const src = str(attr(node, 'src'));
  const alt = str(attr(node, 'alt'));
  const title = attr(node, 'title');
  const width = attr(node, 'width');
  const height = attr(node, 'height');
  const align = attr(node, 'align');
  if (isSet(width) || isSet(height) || (isSet(align) && align !== 'center')) {
    let html = `<img src="${escapeAttribute(src)}" alt="${escapeAttribute(alt)}"`;
    if (isSet(title)) html += ` title="${escapeAttribute(str(title))}"`;
    if (isSet(width)) html += ` width="${escapeAttribute(str(width))}"`;
    if (isSet(height)) html += ` height="${escapeAttribute(str(height))}"`;
    if (isSet(align)) html += ` data-align="${escapeAttribute(str(align))}"`;
    return `\n\n${html}>\n\n`;
  }
  return isSet(title) ? `\n\n![${alt}](${src} "${str(title)}")\n\n` : `\n\n![${alt}](${src})\n\n`;
}

function detailsMarkdown(node: EditorNode): string {
  const summaryNode = node.content?.find((c) => c.type === 'detailsSummary');
  const contentNode = node.content?.find((c) => c.type === 'detailsContent');
  const summary = renderInlineMarkdown(inlineContent(summaryNode?.content, { lineStart: true }).trim());
  // A blank line would end the HTML block early; "&#10;" keeps the line feed (also inside code).
  const content = markdownToHtml(contentNode ? joinBlocks(contentNode.content ?? []) : '').replace(/\n(?=\n)/g, '&#10;');
  const open = attr(node, 'open') === false ? ' data-closed' : ' open';
  return (
    `\n\n<details data-type="details"${open}><summary data-type="detailsSummary">${summary}</summary>` +
    `<div data-type="detailsContent">${content}</div></details>\n\n`
  );
}

function convertNode(node: EditorNode): string {
  switch (node.type) {
    case 'heading': {
      const level = Number(attr(node, 'level')) || 1;
      return '#'.repeat(level) + ' ' + escapeHeadingText(plainText(node)) + '\n\n';
    }
    case 'paragraph':
      if (!node.content || node.content.length === 0) return '\n';
      return inlineContent(node.content, { lineStart: true }) + '\n\n';
    case 'text':
      return inlineContent([node], { lineStart: false });
    case 'hardBreak':
      return '\n';
    case 'bulletList':
    case 'orderedList':
    case 'taskList':
      return listMarkdown(node, '') + '\n';
    case 'blockquote': {
      const body = childrenMarkdown(node).trim().replace(/\n/g, '\n> ');
      const type = attr(node, 'type');
      const head = isSet(type) && type !== 'default' ? `> [!${str(type)}]\n` : '';
      return `${head}> ${body}\n\n`;
    }
    case 'codeBlock': {
      const code = plainText(node);
      const fence = codeFence(code);
      return `\n${fence}${str(attr(node, 'language'))}\n${code}\n${fence}\n\n`;
    }
    case 'mermaid': {
      const code = str(attr(node, 'code'));
      const width = attr(node, 'width');
      const scale = attr(node, 'scale');
      if ((isSet(width) && width !== '780px') || (isSet(scale) && Number(scale) !== 1)) {
        const s = isSet(scale) ? str(scale) : '1';
        const w = isSet(width) ? str(width) : '780px';
        return `\n\n<div data-type="mermaid" data-code="${escapeAttribute(code)}" data-scale="${escapeAttribute(s)}" data-width="${escapeAttribute(w)}"></div>\n\n`;
      }
      return '\n```Mermaid\n\n' + code + '\n\n```\n\n';
    }
    case 'chartBlock': {
      let html = `<div data-type="chart-block" data-config="${escapeAttribute(str(attr(node, 'config')))}"`;
      if (isSet(attr(node, 'width'))) html += ` data-width="${escapeAttribute(str(attr(node, 'width')))}"`;
      if (isSet(attr(node, 'height'))) html += ` data-height="${escapeAttribute(str(attr(node, 'height')))}"`;
      return `\n\n${html}></div>\n\n`;
    }
    case 'callout': {
      const type = isSet(attr(node, 'type')) ? str(attr(node, 'type')) : 'info';
      return `\n:::${type}\n${childrenMarkdown(node).trim()}\n:::\n\n`;
    }
    case 'details':
      return detailsMarkdown(node);
    case 'youtube':
      return `\n[youtube:${str(attr(node, 'videoId'))}]\n\n`;
    case 'vimeo':
      return `\n[vimeo:${str(attr(node, 'videoId'))}]\n\n`;
    case 'gist':
      return `\n[gist:${str(attr(node, 'gistId'))}]\n\n`;
    case 'pdf':
      return `\n[pdf:${str(attr(node, 'src'))}]\n\n`;
    case 'footnoteReference':
      return `[^${footnoteLabel(node)}]`;
    case 'footnoteDefinition':
      return `\n[^${footnoteLabel(node)}]: ${childrenMarkdown(node).trim()}\n`;
    case 'footnotesSection':
      return `\n${childrenMarkdown(node)}\n`;
    case 'documentLink':
      return `<span data-type="document-link" data-document-id="${escapeAttribute(str(attr(node, 'documentId')))}" data-document-title="${escapeAttribute(str(attr(node, 'documentTitle')))}"></span>`;
    case 'fontawesomeIcon': {
      const icon = attr(node, 'icon');
      if (!isSet(icon)) return '';
      const style = isSet(attr(node, 'style')) ? str(attr(node, 'style')) : 'solid';
      return `<i data-fa-icon="${escapeAttribute(str(icon))}" data-fa-style="${escapeAttribute(style)}"></i>`;
    }
    case 'toc':
      return '\n\n[TOC]\n\n';
    case 'inlineMath': {
      const latex = str(attr(node, 'latex'));
      return latex ? `$${latex}$` : '';
    }
    case 'blockMath': {
      const latex = str(attr(node, 'latex'));
      return latex ? `\n\n$$\n${latex}\n$$\n\n` : '';
    }
    case 'image':
      return imageMarkdown(node);
    case 'horizontalRule':
      return '\n---\n\n';
    case 'table':
      return tableMarkdown(node);
    case 'tableRow':
      return '';
    case 'tableCell':
    case 'tableHeader': {
      let out = '';
      for (const child of node.content ?? []) out += child.type === 'paragraph' ? inlineContent(child.content, { lineStart: false }) : convertNode(child);
      return out;
    }
    default:
      return childrenMarkdown(node);
  }
}

function footnoteLabel(node: EditorNode): string {
  const label = attr(node, 'label');
  if (isSet(label)) return str(label);
  const id = attr(node, 'id');
  return isSet(id) ? str(id) : '?';
}

/**
 * Blocks joined with the buffer rule: an output that starts with line feeds
 * loses them when the text already ends with a blank line, so blocks are
 * separated by one blank line (more only for empty paragraphs).
 */
function joinBlocks(nodes: EditorNode[]): string {
  let buffer = '\n';
  for (const node of nodes) {
    let out = convertNode(node);
    if (!out) continue;
    if (out !== '\n' && out.startsWith('\n') && buffer.endsWith('\n\n')) out = out.replace(/^\n+/, '');
    buffer += out;
  }
  return buffer.trim();
}

/** editorJsonToMarkdown writes the editor's JSON document as the dialect's Markdown, trimmed. */
export function editorJsonToMarkdown(doc: EditorNode): string {
  return joinBlocks(doc.content ?? []);
}
