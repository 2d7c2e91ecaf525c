import MarkdownIt from 'markdown-it';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { editorJsonToMarkdown, markdownToHtml, type EditorNode } from '../../../markdown';
import { createDocumentEditor } from '../../core/createEditor';

/**
 * Load-and-save fidelity: a file goes through the path a first load takes
 * (Markdown → HTML → the real editor schema) and back to Markdown (M1); M1 goes
 * through the same path again (M2). A file is settled when M2 = M1, and it keeps
 * its words when every word of its rendered text is still in M1's rendered text.
 */

// A plain CommonMark reader (with GitHub tables) judges the words: it is not the
// dialect's reader, so a change the dialect makes to the text shows up here.
const neutral = new MarkdownIt({ html: true });

const BLOCK_TAGS = new Set([
  'ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'BR', 'DD', 'DETAILS', 'DIV', 'DL', 'DT', 'FIGCAPTION', 'FIGURE', 'FOOTER',
  'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HR', 'LI', 'MAIN', 'NAV', 'OL', 'P', 'PRE', 'SECTION', 'SUMMARY',
  'TABLE', 'TBODY', 'TD', 'TFOOT', 'TH', 'THEAD', 'TR', 'UL', 'IMG',
]);

/** The text a reader sees: block boundaries and line breaks separate words, an image counts by its alt text. */
export function renderedText(markdown: string): string {
  const doc = new DOMParser().parseFromString(`<body>${neutral.render(markdown)}</body>`, 'text/html');
  const parts: string[] = [];
  const walk = (node: Node) => {
    if (node.nodeType === 3) {
      parts.push(node.nodeValue ?? '');
      return;
    }
    if (node.nodeType !== 1) return;
    const el = node as Element;
    if (el.nodeName === 'SCRIPT' || el.nodeName === 'STYLE') return;
    const block = BLOCK_TAGS.has(el.nodeName);
    if (block) parts.push(' ');
    if (el.nodeName === 'IMG') parts.push(el.getAttribute('alt') ?? '');
    for (const child of Array.from(el.childNodes)) walk(child);
    if (block) parts.push(' ');
  };
  walk(doc.body);
  return parts.join('');
}

/** Words in lower case: the writer spells an alert's type in lower case ("[!NOTE]" is written "[!note]"). */
export function wordsOf(text: string): string[] {
  return (text.match(/[\p{L}\p{N}]+/gu) ?? []).map((w) => w.toLowerCase());
}

/** Words of `before` missing from `after`, counted as a multiset, in the order they occur in `before`. */
export function lostWords(before: string[], after: string[]): string[] {
  const counts = new Map<string, number>();
  for (const w of after) counts.set(w, (counts.get(w) ?? 0) + 1);
  const lost: string[] = [];
  for (const w of before) {
    const n = counts.get(w) ?? 0;
    if (n > 0) counts.set(w, n - 1);
    else lost.push(w);
  }
  return lost;
}

/** The lines where two texts start and stop differing (common leading and trailing lines cut away). */
export function shortDiff(a: string, b: string, context = 1, maxLines = 6): string {
  const x = a.split('\n');
  const y = b.split('\n');
  let start = 0;
  while (start < x.length && start < y.length && x[start] === y[start]) start++;
  let endX = x.length;
  let endY = y.length;
  while (endX > start && endY > start && x[endX - 1] === y[endY - 1]) {
    endX--;
    endY--;
  }
  const from = Math.max(0, start - context);
  const clip = (s: string) => (s.length > 160 ? s.slice(0, 157) + '...' : s);
  const out = [`@@ line ${start + 1}`];
  for (let i = from; i < start; i++) out.push('  ' + clip(x[i]));
  for (let i = start; i < Math.min(endX, start + maxLines); i++) out.push('- ' + clip(x[i]));
  if (endX - start > maxLines) out.push(`- ... ${endX - start - maxLines} more`);
  for (let i = start; i < Math.min(endY, start + maxLines); i++) out.push('+ ' + clip(y[i]));
  if (endY - start > maxLines) out.push(`+ ... ${endY - start - maxLines} more`);
  return out.join('\n');
}

/** One editor on the real schema, recreated now and then so its collaborative history does not grow without end. */
export class SchemaCycle {
  private editor: Editor | null = null;
  private uses = 0;

  constructor(private readonly usesPerEditor = 50) {}

  /** Markdown → HTML → editor (as the first load sets it) → JSON → Markdown. */
  run(markdown: string): { markdown: string; json: EditorNode } {
    if (!this.editor || this.uses >= this.usesPerEditor) {
      this.editor?.destroy();
      this.editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
      this.uses = 0;
    }
    this.uses++;
    this.editor.commands.setContent(markdownToHtml(markdown), { emitUpdate: false });
    const json = this.editor.getJSON() as EditorNode;
    return { markdown: editorJsonToMarkdown(json), json };
  }

  destroy(): void {
    this.editor?.destroy();
    this.editor = null;
  }
}

export interface FileResult {
  path: string;
  settled: boolean;
  lost: string[];
  source: string;
  m1: string;
  m2: string;
  json: EditorNode | null;
  error?: string;
}

export function measureFile(cycle: SchemaCycle, path: string, source: string): FileResult {
  try {
    const first = cycle.run(source);
    const second = cycle.run(first.markdown);
    const lost = lostWords(wordsOf(renderedText(source)), wordsOf(renderedText(first.markdown)));
    return { path, settled: second.markdown === first.markdown, lost, source, m1: first.markdown, m2: second.markdown, json: first.json };
  } catch (error) {
    return { path, settled: false, lost: [], source, m1: '', m2: '', json: null, error: String(error) };
  }
}
