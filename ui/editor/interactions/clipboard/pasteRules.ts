import { sanitizeHtml } from '../../../markdown/sanitize';

/** The clipboard marker ProseMirror puts on HTML it copied: open depths and the context of the slice. */
const SLICE_MARKER = /^\d+ \d+(?: -\d+)? \[.*\]$/s;

/** The 11-character id of a YouTube video address, or null when `text` is not exactly one. */
export function youtubeIdOf(text: string): string | null {
  const address = text.trim();
  const params = '(?:[?&][\\w=&-]*)?';
  const long = new RegExp(`^https?://(?:www\\.)?youtube\\.com/watch\\?(?:[\\w=-]*&)*v=([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])${params}$`);
  const short = new RegExp(`^https?://youtu\\.be/([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])${params}$`);
  return long.exec(address)?.[1] ?? short.exec(address)?.[1] ?? null;
}

/** Whether pasted plain text reads as Markdown and should be converted rather than pasted as typed. */
export function looksLikeMarkdown(text: string): boolean {
  const lineRules = [/^#{1,6} /, /^-{3,}\s*$/, /^(?:\* |- |> |- \[ \]|- \[x\])/i, /^\d+\. /, /^\|.+\|\s*$/, /^\[[^\]]+\]\([^)]+\)/];
  if (text.split(/\r\n?|\n/).some((line) => lineRules.some((rule) => rule.test(line)))) return true;
  return /\*\*[^\n]+?\*\*|__[^\n]+?__/.test(text) || /```[\s\S]*?```/.test(text);
}

/** The wider test of the context menu's paste: headings, rules, "* " and numbered items, fences. */
export function looksLikeMarkdownForMenu(text: string): boolean {
  return text.split(/\r\n?|\n/).some((line) => /^# |^-{3,}\s*$|^\* |^\d+\. /.test(line)) || /```[\s\S]*?```/.test(text);
}

/** Whether pasted HTML carries the marker of a copy from this editor (which any page can forge). */
export function sliceMarkerOf(html: string): string | null {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const value = doc.querySelector('[data-pm-slice]')?.getAttribute('data-pm-slice') ?? null;
  if (!value || !SLICE_MARKER.test(value)) return null;
  try {
    const context: unknown = JSON.parse(value.slice(value.indexOf('[')));
    return Array.isArray(context) ? value : null;
  } catch {
    return null;
  }
}

const FOREIGN_ELEMENTS = 'script, style, meta, link';

/**
 * Pasted HTML on its way to the editor's parser. All of it passes the
 * sanitiser, the editor's own copies too: the copy marker proves nothing.
 * HTML from elsewhere also loses styles, classes, ids and data attributes,
 * which describe the other program's page, not the document. The marker of
 * an own copy is put back so a partial paragraph pastes as one.
 */
export function cleanPastedHtml(html: string): string {
  const marker = sliceMarkerOf(html);
  const clean = sanitizeHtml(html);
  const template = document.createElement('template');
  // A template's content is inert: nothing in it loads or runs.
  template.innerHTML = clean;
  const root = template.content;
  if (marker) {
    const first = root.firstElementChild;
    if (first) first.setAttribute('data-pm-slice', marker);
  } else {
    root.querySelectorAll(FOREIGN_ELEMENTS).forEach((element) => element.remove());
    root.querySelectorAll('*').forEach((element) => {
      for (const name of element.getAttributeNames()) {
        if (name === 'style' || name === 'class' || name === 'id' || name.startsWith('data-')) element.removeAttribute(name);
      }
    });
  }
  const out = document.createElement('template');
  out.content.append(root);
  return out.innerHTML;
}

/** A link address as Ctrl+click opens it: trimmed; known schemes, "/" and "#" kept, anything else taken as a web address. */
export function normalizeLinkAddress(href: string): string {
  const address = href.trim();
  if (/^(https?:\/\/|mailto:|tel:|ftp:)/i.test(address) || address.startsWith('/') || address.startsWith('#')) return address;
  return `https://${address}`;
}

/** Schemes a Ctrl+click may hand to the outside world. */
export function isOpenableAddress(address: string): boolean {
  return /^(https?:\/\/|mailto:|tel:|ftp:\/\/)/i.test(address) || /^[/#]/.test(address);
}

/** The in-app document an address of the form "/workspace/doc/<id>/edit" points at. */
export function documentIdOfAddress(href: string): string | null {
  return /^\/workspace\/doc\/([^/?#]+)\/edit$/.exec(href.trim())?.[1] ?? null;
}

export const UNSUPPORTED_DROP_DESCRIPTION = 'Only images can be dropped into the editor. To import documents, drop .md/.txt/.docx files on the workspace view.';

/** The toast title for files that cannot be dropped into the editor. */
export function unsupportedFilesTitle(names: readonly string[]): string {
  return `${names.length > 1 ? 'Unsupported files' : 'Unsupported file'}: ${names.join(', ')}`;
}

/** Pictures larger than this are refused: every copy of the document would carry them. */
export const MAX_IMAGE_BYTES = 10 * 1024 * 1024;
