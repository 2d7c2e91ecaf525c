import type { Highlighter } from '../blocks/code/highlighter';
import type { SourceRole } from './sourceThemes';

/** Token classes and their colour role; a token's first class found here wins. */
export const ROLE_OF_CLASS: Readonly<Record<string, SourceRole>> = {
  'hljs-section': 'heading',
  'hljs-strong': 'bold',
  'hljs-emphasis': 'italic',
  'hljs-link': 'link',
  'hljs-code': 'code',
  'hljs-quote': 'quote',
  'hljs-bullet': 'list',
  'hljs-comment': 'comment',
  'hljs-keyword': 'heading',
  'hljs-string': 'code',
  'hljs-title': 'heading',
  'hljs-attr': 'link',
  'hljs-attribute': 'link',
  'hljs-selector-tag': 'heading',
  'hljs-name': 'heading',
  'hljs-symbol': 'list',
  'hljs-literal': 'bold',
  'hljs-addition': 'codeBlock',
  'hljs-deletion': 'code',
};

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

export function roleOf(classNames: readonly string[]): SourceRole | null {
  for (const name of classNames) {
    const role = ROLE_OF_CLASS[name];
    if (role) return role;
  }
  return null;
}

interface HastNode {
  type: string;
  value?: string;
  tagName?: string;
  properties?: { className?: unknown };
  children?: HastNode[];
}

function render(node: HastNode, out: string[]): void {
  if (node.type === 'text') {
    out.push(escapeHtml(node.value ?? ''));
    return;
  }
  const classes = Array.isArray(node.properties?.className) ? (node.properties.className as string[]) : [];
  const role = node.type === 'element' ? roleOf(classes) : null;
  if (role) out.push(`<span class="md-${role}">`);
  for (const child of node.children ?? []) render(child, out);
  if (role) out.push('</span>');
}

/** Markdown text as escaped HTML with role spans; plain escaped text when highlighting fails. */
export function highlightMarkdown(text: string, highlighter: Highlighter | null): string {
  if (!highlighter || !highlighter.registered('markdown')) return escapeHtml(text);
  try {
    const out: string[] = [];
    render(highlighter.highlight('markdown', text) as unknown as HastNode, out);
    return out.join('');
  } catch {
    return escapeHtml(text);
  }
}

export type LineNumberStyle = 'absolute' | 'relative';

/** The gutter label of a line (0-based) given the caret's line: relative numbering counts from the caret line. */
export function lineLabel(line: number, caretLine: number, style: LineNumberStyle): number {
  if (style === 'relative' && line !== caretLine) return Math.abs(line - caretLine);
  return line + 1;
}

/** The 0-based line holding the character offset. */
export function lineAt(text: string, offset: number): number {
  let line = 0;
  const end = Math.min(offset, text.length);
  for (let at = text.indexOf('\n'); at !== -1 && at < end; at = text.indexOf('\n', at + 1)) line++;
  return line;
}

/** A range of lines [startLine, endLine). */
export interface HighlightWindow {
  startLine: number;
  endLine: number;
}

/**
 * The lines worth highlighting around a line in view: a margin on each side,
 * widened upwards to the start of a fenced block that is open at the window's
 * first line, so highlighting never starts inside code.
 */
export function highlightWindow(lines: readonly string[], centreLine: number, margin: number): HighlightWindow {
  let startLine = Math.max(0, Math.min(lines.length - 1, centreLine) - margin);
  const endLine = Math.min(lines.length, Math.max(0, centreLine) + margin + 1);
  let fenceStart = -1;
  let fence: string | null = null;
  for (let i = 0; i < startLine; i++) {
    const marker = /^ {0,3}(`{3,}|~{3,})/.exec(lines[i])?.[1];
    if (!marker) continue;
    if (!fence) {
      fence = marker;
      fenceStart = i;
    } else if (marker[0] === fence[0] && marker.length >= fence.length) fence = null;
  }
  if (fence) startLine = fenceStart;
  return { startLine, endLine: Math.max(endLine, startLine) };
}

/**
 * The highlight layer's HTML for a window of lines: each line its own block with
 * its gutter number, so wrapped lines and their numbers stay aligned with the
 * text area. Lines outside the window are plain text (kept for layout).
 */
export function renderSourceLayer(
  text: string,
  window: HighlightWindow,
  highlighter: Highlighter | null,
  gutter: { caretLine: number; style: LineNumberStyle } | null,
): { before: string; html: string; after: string } {
  // `before` and `after` are plain text (for textContent), `html` the highlighted lines.
  const lines = text.split('\n');
  // Plain blocks of text; an empty last line would collapse, so it holds a zero-width space.
  const plain = (part: string[]) => (part.length === 0 ? '' : part.join('\n') + (part[part.length - 1] === '' ? '\u200b' : ''));
  const before = plain(lines.slice(0, window.startLine));
  const after = plain(lines.slice(window.endLine));
  const inside = lines.slice(window.startLine, window.endLine);
  const highlighted = highlightMarkdown(inside.join('\n'), highlighter);
  // Role spans may cross lines (a fenced block); each line reopens the spans still open at its start.
  const htmlLines = splitHtmlLines(highlighted);
  const html = htmlLines
    .map((line, i) => {
      const n = window.startLine + i;
      const number = gutter ? `<span class="md-ln${n === gutter.caretLine ? ' md-ln-active' : ''}" aria-hidden="true">${lineLabel(n, gutter.caretLine, gutter.style)}</span>` : '';
      return `<div class="md-line">${number}${line || '\u200b'}</div>`;
    })
    .join('');
  return { before, html, after };
}

/** Splits span-only HTML on line feeds, closing and reopening spans that cross a line end. */
export function splitHtmlLines(html: string): string[] {
  const result: string[] = [];
  const open: string[] = [];
  let current = '';
  const re = /(<span [^>]*>)|(<\/span>)|(\n)|([^<\n]+)/g;
  for (let m = re.exec(html); m; m = re.exec(html)) {
    if (m[1]) {
      open.push(m[1]);
      current += m[1];
    } else if (m[2]) {
      open.pop();
      current += m[2];
    } else if (m[3]) {
      result.push(current + '</span>'.repeat(open.length));
      current = open.join('');
    } else current += m[4];
  }
  result.push(current);
  return result;
}
