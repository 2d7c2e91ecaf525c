import DOMPurify, { type Config, type DOMPurify as Purifier } from 'dompurify';
import { getEmbedHosts } from './embedHosts';
import { isAllowedImageSource, isAllowedLinkTarget, isRemoteImageSource } from './addressRules';
import { cssFetches, filterDeclarations } from './cssFetch';

/**
 * The one gate for document HTML on its way into the page (preview, reader,
 * rich-block views, paste, AI output). It keeps the document vocabulary — the
 * ordinary formatting elements plus the data attributes and classes of the
 * editor's blocks — and takes out everything that can run code or reach
 * outside: scripts, event handlers, script-capable URLs, `srcdoc`, `<base>`,
 * `<meta>`, plug-ins, forms, style sheets, SVG `foreignObject`, frames
 * that do not point at one of the configured embed players, links that lead
 * anywhere but the web, mail or the app's own pages, and every other way of
 * loading something: only pictures of `img` elements load (web pictures only
 * while the user allows remote images), and styles keep no `url()`.
 */

/** Data attributes the editor's HTML uses; any other data attribute is dropped. */
export const ALLOWED_DATA_ATTRIBUTES: readonly string[] = [
  'data-type', 'data-checked', 'data-align', 'data-background', 'data-code', 'data-scale', 'data-width', 'data-height',
  'data-latex', 'data-blockquote-type', 'data-callout-type', 'data-youtube-video', 'data-vimeo-video', 'data-video-id',
  'data-gist-embed', 'data-gist-id', 'data-gist-file', 'data-pdf-embed', 'data-pdf-src', 'data-toc', 'data-toc-placeholder',
  'data-footnote-id', 'data-footnote-label', 'data-config', 'data-closed', 'data-open', 'data-document-id',
  'data-document-title', 'data-fa-icon', 'data-fa-style', 'data-comment-id', 'data-comment-author', 'data-link-hint',
];

const FORBIDDEN_TAGS = [
  'script', 'style', 'base', 'meta', 'link', 'object', 'embed', 'applet', 'frame', 'frameset', 'form', 'input', 'button',
  'textarea', 'select', 'option', 'optgroup', 'fieldset', 'foreignObject', 'noscript', 'template',
];

// A first coarse pass (the purifier's own): http(s), mail, the editor's asset
// references and scheme-less addresses. The hook below applies the real rules
// per attribute and element.
const ALLOWED_URI = /^(?:(?:https?|mailto|kavrinel):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;
const URL_ATTRIBUTES = ['href', 'src', 'xlink:href', 'action', 'formaction', 'poster', 'background', 'cite', 'srcset'];
// Attributes that load what they name, on any element; none is part of a document.
const LOADING_ATTRIBUTES = ['srcset', 'poster', 'background', 'ping', 'cite', 'longdesc', 'lowsrc', 'dynsrc', 'data', 'codebase', 'archive', 'manifest', 'icon', 'imagesrcset'];
// SVG presentation attributes that take a url(): only references inside the page stay.
const PAINT_ATTRIBUTES = ['fill', 'stroke', 'filter', 'mask', 'clip-path', 'marker-start', 'marker-mid', 'marker-end', 'cursor', 'style'];
const SVG_NS = 'http://www.w3.org/2000/svg';
const BLOCKED_IMAGE_CLASS = 'remote-image-blocked';
// eslint-disable-next-line no-control-regex -- control characters are exactly what browsers ignore in URLs
const INVISIBLE = /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g;

const CONFIG: Config = {
  ADD_TAGS: ['iframe'],
  ADD_ATTR: ['target', 'allow', 'allowfullscreen', 'frameborder', 'open', ...ALLOWED_DATA_ATTRIBUTES],
  ALLOW_DATA_ATTR: false,
  FORBID_TAGS: FORBIDDEN_TAGS,
  FORBID_ATTR: ['srcdoc', 'formaction', 'action'],
  ALLOWED_URI_REGEXP: ALLOWED_URI,
};

function frameAllowed(src: string): boolean {
  const hosts = getEmbedHosts();
  if (src.startsWith(hosts.youtubeEmbed) || src.startsWith(hosts.vimeoPlayer)) return true;
  return src === hosts.documentViewer || src.startsWith(hosts.documentViewer + '?');
}

let purifier: Purifier | null = null;

const DATA_ATTRIBUTES = new Set(ALLOWED_DATA_ATTRIBUTES);
// Data attribute values are data, not addresses: the purifier would drop
// "f:x" in a formula or "Meeting: notes" in a title (its address check) and
// "A-->B" in diagram code or "/>" in chart titles (its markup probes). They
// are set aside while the element is checked and put back afterwards, still
// escaped on output; only script addresses are not put back.
const setAside = new Map<Element, [string, string][]>();
const SCRIPT_ADDRESS = /^(?:javascript|vbscript):/;

function createPurifier(): Purifier | null {
  if (typeof window === 'undefined') return null;
  const instance = DOMPurify(window);
  if (!instance.isSupported) return null;
  instance.addHook('uponSanitizeAttribute', (node, event) => {
    if (!DATA_ATTRIBUTES.has(event.attrName) || event.attrValue === '') return;
    const element = node as Element;
    const list = setAside.get(element) ?? [];
    list.push([event.attrName, event.attrValue]);
    setAside.set(element, list);
    event.attrValue = '';
  });
  instance.addHook('afterSanitizeAttributes', (node) => {
    const element = node as Element;
    if (!element.getAttribute) return;
    const kept = setAside.get(element);
    if (kept) {
      setAside.delete(element);
      for (const [name, value] of kept) {
        if (!element.hasAttribute(name)) continue;
        if (SCRIPT_ADDRESS.test(value.replace(INVISIBLE, '').toLowerCase())) element.removeAttribute(name);
        else element.setAttribute(name, value);
      }
    }
    // Data URIs are for pictures only; a data:text/html document is never let through.
    for (const name of URL_ATTRIBUTES) {
      const value = element.getAttribute(name);
      if (value === null) continue;
      const plain = value.replace(INVISIBLE, '').toLowerCase();
      if (plain.startsWith('data:') && !plain.startsWith('data:image/')) element.removeAttribute(name);
    }
    if (element.nodeName === 'IFRAME' && !frameAllowed(element.getAttribute('src') ?? '')) {
      element.parentNode?.removeChild(element);
      return;
    }
    keepOnlySafeAddresses(element);
    if (element.nodeName === 'A' && element.getAttribute('target')) {
      element.setAttribute('rel', 'noopener noreferrer nofollow');
    }
  });
  return instance;
}

/** Applies the address rules (links, pictures, styles) to one element's attributes. */
function keepOnlySafeAddresses(element: Element): void {
  for (const name of LOADING_ATTRIBUTES) element.removeAttribute(name);
  const inSvg = element.namespaceURI === SVG_NS;
  for (const name of ['href', 'xlink:href']) {
    const value = element.getAttribute(name);
    if (value === null) continue;
    // Inside a drawing only a link may point outside; every other reference stays in the page.
    const allowed = inSvg && element.localName !== 'a' ? value.trim().startsWith('#') : isAllowedLinkTarget(value);
    if (!allowed) element.removeAttribute(name);
  }
  const src = element.getAttribute('src');
  if (src !== null && element.nodeName !== 'IFRAME') {
    if (element.nodeName !== 'IMG') element.removeAttribute('src');
    else if (!isAllowedImageSource(src)) {
      element.removeAttribute('src');
      if (isRemoteImageSource(src)) {
        element.classList.add(BLOCKED_IMAGE_CLASS);
        element.setAttribute('title', 'Remote image not loaded');
      }
    }
  }
  for (const name of PAINT_ATTRIBUTES) {
    const value = element.getAttribute(name);
    if (value === null) continue;
    if (name === 'style') {
      const kept = filterDeclarations(value);
      if (kept.trim() === '') element.removeAttribute('style');
      else if (kept !== value) element.setAttribute('style', kept);
    } else if (cssFetches(value)) element.removeAttribute(name);
  }
}

function escapeAsText(html: string): string {
  return html.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** sanitizeHtml returns HTML that is safe to put into the page. */
export function sanitizeHtml(html: string): string {
  if (typeof html !== 'string' || html === '') return '';
  purifier ??= createPurifier();
  // Without a DOM nothing can be checked: the input is shown as text.
  if (!purifier) return escapeAsText(html);
  try {
    return purifier.sanitize(html, CONFIG) as string;
  } finally {
    setAside.clear();
  }
}
