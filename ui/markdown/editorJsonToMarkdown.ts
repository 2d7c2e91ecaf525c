import { escapeAttribute } from './attributes';
import { escapeMarkdownText, paragraphFacts, type EscapeContext, type ParagraphFacts } from './escapeText';
import { markdownToHtml, renderInlineMarkdown } from './markdownToHtml';
import { markRank, type EditorMark, type EditorNode } from './types';

/**
 * Editor JSON → Markdown: the form every document is stored, exported and sent in.
 */

// The reader takes a quotation's first text as an alert marker even inside a heading or a list item.
const ALERT_AT_START = /^((?:#{1,6}[ \t]+|[-*+][ \t]+|\d{1,9}[.)][ \t]+|>[ \t]*)*)\[!(?:note|tip|important|warning|caution)\]/i;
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
function wrapMarks(escaped: string, rawText: string, marks: EditorMark[]): string {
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
    inner = `[${inner}](${linkDestination(href)}${title ? linkTitle(title) : ''})`;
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
  /** The content must stay on one line (a heading): line breaks are written as HTML. */
  singleLine?: boolean;
  listItemStart?: boolean;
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
      const ctx: EscapeContext = { lineStart, listItemStart, inLink, paragraph: factsOf() };
      // Code is written from the raw text: escaping it would be wasted work.
      const code = marks.some((m) => m.type === 'code');
      out += wrapMarks(code ? text : escapeMarkdownText(text, ctx), text, marks);
      lineStart = false;
      listItemStart = false;
      continue;
    }
    if (node.type === 'hardBreak') {
      // A line feed at either end of a paragraph would be lost (or turn into
      // an empty paragraph); there the break is written as HTML.
      const edge = options.singleLine || i === 0 || nodes.slice(i + 1).every((n) => n.type === 'hardBreak');
      out += edge ? '<br>' : '\n';
      lineStart = !edge;
      continue;
    }
    out += convertNode(node);
    lineStart = false;
    listItemStart = false;
  }
  // The reader drops spaces and tabs at the edges of a paragraph's lines (and
  // four of them would start code): written there, they would vanish on the next load.
  return out.replace(/^[ \t]+|[ \t]+$/g, '').replace(/[ \t]*\n[ \t]*/g, '\n');
}

// Headings keep the marks whose loss would change what the text says (code,
// whose backticks protect it, and links); emphasis is not written in headings.
const HEADING_MARKS = new Set(['code', 'link']);

function headingText(node: EditorNode): string {
  const nodes = (node.content ?? []).map((child) => {
    if (child.type !== 'text' || !child.marks) return child;
    const marks = child.marks.filter((m) => HEADING_MARKS.has(m.type));
    return marks.length ? { ...child, marks } : { type: 'text', text: child.text };
  });
  const out = inlineContent(nodes, { lineStart: false, singleLine: true });
  // A trailing run of "#" would be read as the heading's closing sequence.
  const last = nodes[nodes.length - 1];
  if (last?.type === 'text' && !last.marks) {
    const closing = /(^|[ \t])(#+)([ \t]*)$/.exec(out);
    if (closing) {
      const at = closing.index + closing[1].length;
      return out.slice(0, at) + '\\' + out.slice(at);
    }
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

/**
 * A list right after another list of the same kind is written with the other
 * marker ("*" for "-", ")" for "."), which is what keeps the two lists apart
 * when they are read again.
 */
function listMarkdown(list: EditorNode, indent: string, alternate = false): string {
  let out = '';
  const items = list.content ?? [];
  const bullet = alternate ? '*' : '-';
  items.forEach((item, index) => {
    let marker: string;
    let childIndent: number;
    if (list.type === 'orderedList') {
      marker = `${index + 1}${alternate ? ')' : '.'}`;
      childIndent = marker.length + 1;
    } else if (list.type === 'taskList') {
      marker = attr(item, 'checked') === true ? `${bullet} [x]` : `${bullet} [ ]`;
      childIndent = 2;
    } else {
      marker = bullet;
      childIndent = 2;
    }
    const children = item.content ?? [];
    let rest = children;
    let first = '';
    if (children[0]?.type === 'paragraph') {
      first = inlineContent(children[0].content, { lineStart: true, listItemStart: list.type !== 'orderedList' && list.type !== 'taskList' });
      rest = children.slice(1);
    }
    const nested = indent + ' '.repeat(childIndent);
    // Lines after a line break stay inside the item, indented like its other content.
    out += `${indent}${marker} ${first.replace(/\n/g, '\n' + nested)}\n`;
    let previous: EditorNode | undefined = children[0]?.type === 'paragraph' ? children[0] : undefined;
    let previousAlternate = false;
    for (const child of rest) {
      if (LIST_TYPES.has(child.type)) {
        previousAlternate = previous?.type === child.type && !previousAlternate;
        out += listMarkdown(child, nested, previousAlternate);
        previous = child;
        continue;
      }
      previous = child;
      previousAlternate = false;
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

const ALIGN_ROW: Record<string, string> = { left: ':---', center: ':---:', right: '---:' };

function isEmptyParagraph(node: EditorNode): boolean {
  return node.type === 'paragraph' && !(node.content ?? []).length;
}

/**
 * A cell's content on one line of a pipe table, or null when a pipe cell cannot
 * hold it: more than one paragraph side by side, or any block other than a
 * paragraph or an image. Images split a cell's paragraph in the editor, so
 * paragraphs around images are written on the one line they came from.
 */
function pipeCellText(cell: EditorNode): string | null {
  const children = cell.content ?? [];
  const parts: string[] = [];
  let previousParagraph = false;
  for (const child of children) {
    if (isEmptyParagraph(child)) continue;
    if (child.type === 'paragraph') {
      if (previousParagraph) return null;
      previousParagraph = true;
      parts.push(inlineContent(child.content, { lineStart: false, singleLine: true }).trim());
    } else if (child.type === 'image') {
      previousParagraph = false;
      parts.push(imageMarkdown(child).trim());
    } else {
      return null;
    }
  }
  // The table reader takes every unescaped "|" as a cell border and removes the
  // backslash of "\|" before reading the cell, code spans and links included.
  return parts.join(' ').replace(/\|/g, '\\|');
}

function cellSpan(cell: EditorNode, name: string): number {
  const value = Number(attr(cell, name) ?? 1);
  return Number.isFinite(value) && value > 1 ? value : 1;
}

/** The pipe-table lines of a table, or null when a pipe table would lose something. */
function pipeTable(rows: EditorNode[]): string | null {
  const width = rows[0]?.content?.length ?? 0;
  if (width === 0) return null;
  const lines: string[][] = [];
  for (let r = 0; r < rows.length; r++) {
    const cells = rows[r].content ?? [];
    if (cells.length !== width) return null;
    const line: string[] = [];
    for (const cell of cells) {
      // The first row is the header row; a header cell elsewhere, or a plain cell there, has no pipe form.
      if ((cell.type === 'tableHeader') !== (r === 0)) return null;
      if (cellSpan(cell, 'colspan') > 1 || cellSpan(cell, 'rowspan') > 1) return null;
      const text = pipeCellText(cell);
      if (text === null) return null;
      line.push(text);
    }
    lines.push(line);
  }
  let out = '';
  lines.forEach((line, index) => {
    out += '| ' + line.map((text) => text + ' | ').join('') + '\n';
    if (index === 0) {
      out += '| ' + (rows[0].content ?? []).map((cell) => (ALIGN_ROW[str(attr(cell, 'textAlign'))] ?? '---') + ' | ').join('') + '\n';
    }
  });
  return out;
}

/** The HTML of a cell's content: one paragraph inline, anything else as blocks. */
function cellHtml(cell: EditorNode): string {
  const children = (cell.content ?? []).filter((child, _i, all) => !(all.length > 1 && isEmptyParagraph(child)));
  if (children.length === 1 && children[0].type === 'paragraph') {
    return renderInlineMarkdown(inlineContent(children[0].content, { lineStart: true, singleLine: true }).trim());
  }
  return markdownToHtml(joinBlocks(children)).trim();
}

/**
 * A table a pipe table cannot hold (spanning cells, several blocks in a cell,
 * no header row) is written as one HTML block. A blank line would end the block
 * early, so line feeds that would make one are written as "&#10;".
 */
function htmlTable(rows: EditorNode[]): string {
  let out = '<table>\n';
  for (const row of rows) {
    out += '<tr>';
    for (const cell of row.content ?? []) {
      const tag = cell.type === 'tableHeader' ? 'th' : 'td';
      let attrs = '';
      const colspan = cellSpan(cell, 'colspan');
      const rowspan = cellSpan(cell, 'rowspan');
      if (colspan > 1) attrs += ` colspan="${colspan}"`;
      if (rowspan > 1) attrs += ` rowspan="${rowspan}"`;
      const align = str(attr(cell, 'textAlign'));
      if (align in ALIGN_ROW) attrs += ` data-align="${align}"`;
      out += `<${tag}${attrs}>${cellHtml(cell).replace(/\n(?=\n)/g, '&#10;')}</${tag}>`;
    }
    out += '</tr>\n';
  }
  return out + '</table>\n';
}

function tableMarkdown(table: EditorNode): string {
  const rows = table.content ?? [];
  if (rows.length === 0) return '';
  return '\n' + (pipeTable(rows) ?? htmlTable(rows)) + '\n';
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
      return '#'.repeat(level) + ' ' + headingText(node) + '\n\n';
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
      const type = attr(node, 'type');
      const typed = isSet(type) && type !== 'default';
      let body = childrenMarkdown(node).trim();
      // Text that happens to begin like an alert marker must stay text in a plain quotation.
      if (!typed) body = body.replace(ALERT_AT_START, (whole, prefix: string) => prefix + '\\' + whole.slice(prefix.length));
      body = body.replace(/\n/g, '\n> ');
      const head = typed ? `> [!${str(type)}]\n` : '';
      return `${head}> ${body}\n\n`;
    }
    case 'codeBlock': {
      const code = plainText(node);
      const fence = codeFence(code);
      // "plaintext" is the editor's own default, not something the file said.
      const language = str(attr(node, 'language'));
      return `\n${fence}${language === 'plaintext' ? '' : language}\n${code}\n${fence}\n\n`;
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
    case 'htmlInline':
      return str(attr(node, 'html'));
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
    case 'frontMatter': {
      // Moved away from the top of the file it is no longer front matter: kept as code.
      const source = str(attr(node, 'source'));
      if (!source) return '';
      const fence = codeFence(source);
      return `\n${fence}${source.startsWith('+++') ? 'toml' : 'yaml'}\n${source}\n${fence}\n\n`;
    }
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
  // Parts are joined once at the end and only the last two characters are kept
  // for the blank-line check: asking a string grown by += for its end flattens
  // it every time, which made a 1 MB document take seconds (quadratic).
  const parts: string[] = ['\n'];
  let tail = '\n';
  let previous: EditorNode | undefined;
  let previousAlternate = false;
  for (const node of nodes) {
    let out: string;
    if (LIST_TYPES.has(node.type)) {
      previousAlternate = previous?.type === node.type && !previousAlternate;
      out = listMarkdown(node, '', previousAlternate) + '\n';
    } else {
      out = convertNode(node);
      previousAlternate = false;
    }
    if (!out) continue;
    // Blank lines do not end a list: only another block keeps two lists apart.
    if (!isEmptyParagraph(node)) previous = node;
    if (out !== '\n' && out.startsWith('\n') && tail === '\n\n') out = out.replace(/^\n+/, '');
    parts.push(out);
    tail = out.length >= 2 ? out.slice(-2) : (tail + out).slice(-2);
  }
  return parts.join('').trim();
}

/** editorJsonToMarkdown writes the editor's JSON document as the dialect's Markdown, trimmed. */
export function editorJsonToMarkdown(doc: EditorNode): string {
  const content = doc.content ?? [];
  // Front matter is only front matter at the top of the file; written as it was read.
  const first = content[0];
  if (first?.type === 'frontMatter' && isSet(attr(first, 'source'))) {
    const rest = joinBlocks(content.slice(1));
    return rest ? `${str(attr(first, 'source'))}\n\n${rest}` : str(attr(first, 'source'));
  }
  return joinBlocks(content);
}
