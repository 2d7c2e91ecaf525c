/**
 * One document out of the program: its Markdown, a self-contained HTML page,
 * or a printout the user saves as PDF. Nothing is downloaded until the whole
 * file has been built, so a failure leaves no partial file behind.
 */
import type * as Y from 'yjs';
import { htmlToMarkdown, type JsonSource } from '../../markdown';
import { sanitizeHtml, getEmbedHosts, sanitizeDiagramSvg } from '../../markdown/sanitize';
import { assetsOf, ASSET_SCHEME } from '../core/assets';
import type { Notify } from './importFlow';

export const UNTITLED_EXPORT = 'Untitled Document';

/**
 * A file name from a title: letters and digits of any script, "_", "-" and
 * spaces survive (runs of white space become "_"); nothing else does.
 */
export function exportFileName(title: string, extension: string): string {
  const kept = (title ?? '').trim().replace(/[^\p{L}\p{M}\p{N}_\s-]/gu, '');
  const base = kept.trim() || UNTITLED_EXPORT;
  return base.replace(/\s+/g, '_') + extension;
}

// Only a well-formed inline picture may take a reference's place; any other
// stored value would be text spliced into the file.
const INLINE_IMAGE = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]+={0,2}$/i;

/** The stored picture behind a reference, when it is a well-formed inline picture. */
export function inlineAsset(ydoc: Y.Doc | null | undefined, reference: string): string | null {
  if (!ydoc || !reference.startsWith(ASSET_SCHEME)) return null;
  const value = assetsOf(ydoc).get(reference.slice(ASSET_SCHEME.length));
  return typeof value === 'string' && INLINE_IMAGE.test(value) ? value : null;
}

/** Puts the pictures themselves into exported Markdown: other programs cannot read references. */
export function inlineAssetsInMarkdown(markdown: string, ydoc: Y.Doc | null | undefined): string {
  if (!ydoc || !markdown.includes(ASSET_SCHEME)) return markdown;
  return markdown.replace(/kavrinel:\/\/img\/[a-z0-9]+-[a-z0-9]+/g, (reference) => inlineAsset(ydoc, reference) ?? reference);
}

/** Hands a finished file to the browser's download. */
export function downloadFile(content: string, type: string, fileName: string): void {
  downloadBlob(new Blob([content], { type }), fileName);
}

/** Hands finished bytes to the browser's download under `fileName`. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has started from the click; the address is not needed after this turn.
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}

export interface ExportSource {
  title: string;
  /** The live editor (its JSON is the Markdown's source). */
  editor: JsonSource & { getHTML(): string; view?: { dom: HTMLElement } };
  ydoc?: Y.Doc | null;
  /** The source text when the Markdown or split view shows it. */
  sourceText?: string | null;
}

export interface ExportDeps {
  notify: Notify;
  download?: typeof downloadFile;
}

/** The Markdown of the open document as it would be exported. */
export function documentMarkdown(source: ExportSource): string {
  const markdown = typeof source.sourceText === 'string' ? source.sourceText : htmlToMarkdown(source.editor.getHTML(), source.editor);
  return inlineAssetsInMarkdown(markdown, source.ydoc);
}

export function exportMarkdown(source: ExportSource, deps: ExportDeps): boolean {
  try {
    const markdown = documentMarkdown(source);
    if (!markdown.trim()) {
      deps.notify('error', 'Nothing to export', { description: 'The document is empty.' });
      return false;
    }
    const name = exportFileName(source.title, '.md');
    (deps.download ?? downloadFile)(markdown, 'text/markdown;charset=utf-8', name);
    deps.notify('success', 'Export successful', { description: `Downloaded "${name}"` });
    return true;
  } catch (error) {
    console.error('❌ [Export] Markdown export failed:', error);
    deps.notify('error', 'Export failed', { description: 'Failed to export document.' });
    return false;
  }
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** The page's policy: nothing loads but inline pictures, web pictures and the embed players. */
export function exportPolicy(): string {
  const hosts = getEmbedHosts();
  const frames = [hosts.youtubeEmbed, hosts.vimeoPlayer, hosts.documentViewer]
    .map((address) => {
      try {
        return new URL(address).origin;
      } catch {
        return '';
      }
    })
    .filter(Boolean);
  return `default-src 'none'; img-src data: https:; style-src 'unsafe-inline'; frame-src ${frames.length ? frames.join(' ') : "'none'"}`;
}

export const EXPORT_STYLE = 'body { font-family: system-ui, -apple-system, sans-serif; max-width: 800px; margin: 40px auto; padding: 20px; }';

export type FormulaRenderer = (latex: string, displayMode: boolean) => string;

/**
 * The document's HTML made to stand alone: stored pictures put in place,
 * diagrams drawn as the editor shows them, formulas as MathML.
 */
export function standaloneBody(source: ExportSource, renderFormula?: FormulaRenderer): string {
  const holder = document.createElement('div');
  holder.innerHTML = sanitizeHtml(source.editor.getHTML());
  holder.querySelectorAll('img').forEach((img) => {
    const src = img.getAttribute('src') ?? '';
    if (!src.startsWith(ASSET_SCHEME)) return;
    const data = inlineAsset(source.ydoc, src);
    if (data) img.setAttribute('src', data);
    else img.removeAttribute('src');
  });
  // The editor's HTML holds the diagram code; the drawing lives in the editor's view.
  const drawn = source.editor.view?.dom ? Array.from(source.editor.view.dom.querySelectorAll('[data-type="mermaid"]')) : [];
  holder.querySelectorAll('[data-type="mermaid"]').forEach((diagram, index) => {
    const svg = drawn[index]?.querySelector('svg');
    if (!svg) return;
    const clean = sanitizeDiagramSvg(svg.outerHTML);
    if (clean) diagram.innerHTML = clean;
  });
  if (renderFormula) {
    holder.querySelectorAll('[data-type="inline-math"], [data-type="block-math"]').forEach((formula) => {
      const latex = formula.getAttribute('data-latex') ?? '';
      if (!latex) return;
      try {
        formula.innerHTML = renderFormula(latex, formula.getAttribute('data-type') === 'block-math');
      } catch {
        formula.textContent = latex;
      }
    });
  }
  // Drawings and formulas were made here; one more pass keeps the whole body to the allowed vocabulary.
  return sanitizeHtml(holder.innerHTML);
}

export function standalonePage(title: string, body: string): string {
  return (
    '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n' +
    `<meta http-equiv="Content-Security-Policy" content="${escapeHtml(exportPolicy())}">\n` +
    `<title>${escapeHtml(title)}</title>\n<style>${EXPORT_STYLE}</style>\n</head>\n<body>\n${body}\n</body>\n</html>\n`
  );
}

export function exportHtml(source: ExportSource, deps: ExportDeps & { renderFormula?: FormulaRenderer }): boolean {
  try {
    const title = source.title.trim() || 'document';
    const page = standalonePage(title, standaloneBody(source, deps.renderFormula));
    (deps.download ?? downloadFile)(page, 'text/html', exportFileName(source.title.trim() || 'document', '.html'));
    deps.notify('success', 'Exported', { description: 'Document exported as HTML' });
    return true;
  } catch (error) {
    console.error('❌ [Export] HTML export failed:', error);
    deps.notify('error', 'Export failed', { description: 'Failed to export document.' });
    return false;
  }
}
