import DOMPurify from 'dompurify';
import { cssFetches, filterDeclarations, isAllowedImageSource, isAllowedLinkTarget, isRemoteImageSource, remoteImagesAllowed } from '../../../markdown/sanitize';

/**
 * The diagram renderer draws into the live page before its output reaches
 * the diagram gate (sanitizeDiagramSvg): its style sheet, its label HTML and
 * its image shapes are in the page — and fetch — while it measures. So what
 * could fetch is taken out of the diagram's text before the renderer sees it:
 *
 * - init directives and front matter may set fonts and colours only: a font
 *   key holds plain font names, a theme variable a colour, a size or font
 *   names; raw CSS (`themeCSS`) and anything that names an address go;
 * - style statements (`classDef`, `style`, `linkStyle`) and any other line
 *   that writes CSS which loads something are dropped;
 * - an image shape keeps its address only when the document shows the same
 *   picture as a Markdown image (and remote pictures are allowed);
 * - label HTML passes the renderer's own purifier, which is taught the same
 *   address rules (pictures as for image shapes, links as in documents,
 *   styles without addresses).
 *
 * The stored diagram code is never changed; only what is drawn.
 */

// Mermaid's own directive syntax ("%%{type: args}%%", the closing optional).
const DIRECTIVE = /%{2}{\s*(?:(\w+)\s*:|(\w+))\s*(?:(\w+)|((?:(?!}%{2}).|\r?\n)*))?\s*(?:}%{2})?/gi;
const FRONT_MATTER = /^-{3}\s*[\n\r](.*?)[\n\r]-{3}\s*[\n\r]+/s;

const FONT_NAMES = /^[\w\s"',.-]{1,200}$/;
const COLOUR = /^(?:#[0-9a-f]{3,8}|(?:rgba?|hsla?)\([\d\s.,%/+-]*\)|[a-z]{3,30})$/i;
const SIZE = /^\d+(?:\.\d+)?(?:px|em|rem|pt|%)?$/;
const STYLE_KEYS = /^(?:themeCSS|themeVariables|fontFamily|altFontFamily|\w*FontFamily|css)$/i;

/** A transparent pixel that stands in for a picture the document does not show. */
export const WITHHELD_PICTURE = 'data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==';

function isFontKey(key: string): boolean {
  return /font(?:family)?$/i.test(key) && /family/i.test(key);
}

function safeThemeValue(key: string, value: unknown): boolean {
  if (typeof value === 'number' || typeof value === 'boolean') return true;
  if (typeof value !== 'string') return false;
  const text = value.trim();
  if (/font/i.test(key) && FONT_NAMES.test(text)) return true;
  return COLOUR.test(text) || SIZE.test(text) || text === '';
}

/** secureDiagramConfig removes from a directive's configuration every value that could restyle or load. */
export function secureDiagramConfig(config: unknown): unknown {
  if (Array.isArray(config)) return config.map(secureDiagramConfig);
  if (!config || typeof config !== 'object') return config;
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(config as Record<string, unknown>)) {
    if (key.startsWith('__') || key === 'themeCSS') continue;
    if (key === 'themeVariables') {
      if (!value || typeof value !== 'object' || Array.isArray(value)) continue;
      const vars: Record<string, unknown> = {};
      for (const [name, v] of Object.entries(value as Record<string, unknown>)) if (safeThemeValue(name, v)) vars[name] = v;
      out[key] = vars;
    } else if (isFontKey(key)) {
      if (typeof value === 'string' && FONT_NAMES.test(value.trim())) out[key] = value;
    } else if (typeof value === 'string') {
      if (!cssFetches(value) && !/[;{}<>\\]/.test(value)) out[key] = value;
    } else out[key] = secureDiagramConfig(value);
  }
  return out;
}

function secureDirectives(code: string): string {
  // Mermaid reads directives after turning every single quote into a double one.
  const read = code.replace(/'/g, '"');
  let out = '';
  let last = 0;
  DIRECTIVE.lastIndex = 0;
  for (let match = DIRECTIVE.exec(read); match; match = DIRECTIVE.exec(read)) {
    if (match[0] === '') {
      DIRECTIVE.lastIndex++;
      continue;
    }
    out += code.slice(last, match.index);
    last = match.index + match[0].length;
    const type = (match[1] ?? match[2] ?? '').toLowerCase();
    if (match[3] !== undefined || (match[4] === undefined && match[1] === undefined)) {
      out += match[0];
      continue;
    }
    if ((type !== 'init' && type !== 'initialize') || match[4] === undefined) continue;
    try {
      out += `%%{init: ${JSON.stringify(secureDiagramConfig(JSON.parse(match[4].trim())))}}%%`;
    } catch {
      // Unreadable here is unreadable to the renderer too: the directive is left out.
    }
  }
  return out + code.slice(last);
}

/** Drops every style key of the front matter (with the lines nested under it) and any line that loads. */
function secureFrontMatter(code: string): string {
  const match = FRONT_MATTER.exec(code);
  if (!match) return code;
  const kept: string[] = [];
  let dropIndent = -1;
  for (const line of match[1].split(/\r?\n/)) {
    const indent = line.length - line.trimStart().length;
    if (dropIndent >= 0 && (line.trim() === '' || indent > dropIndent)) continue;
    dropIndent = -1;
    const key = /^\s*["']?([\w-]+)["']?\s*:/.exec(line)?.[1] ?? '';
    if (STYLE_KEYS.test(key) || isFontKey(key) || cssFetches(line) || /[{}]/.test(line)) {
      dropIndent = indent;
      continue;
    }
    kept.push(line);
  }
  return `---\n${kept.join('\n')}\n---\n${code.slice(match[0].length)}`;
}

const STYLE_STATEMENT = /^\s*(?:classDef|style|linkStyle|cssClass|UpdateElementStyle|UpdateRelStyle|UpdateBoundaryStyle)\b/i;
// What never belongs in a diagram line that is not a style statement.
const LOADING_TEXT = /url\(|@import|@font-face|image-set\(/i;

function secureLines(code: string): string {
  return code
    .split('\n')
    .filter((line) => {
      if (/^\s*%%\{/.test(line)) return true;
      if (STYLE_STATEMENT.test(line)) return !cssFetches(line);
      return !LOADING_TEXT.test(line.replace(/url\(\s*['"]?#[\w:.-]*['"]?\s*\)/gi, '')) || !cssFetches(line);
    })
    .join('\n');
}

// Image shapes: `A@{ img: "https://…", … }`.
const IMAGE_SHAPE = /(\bimg\s*:\s*)(?:"([^"\n]*)"|'([^'\n]*)'|([^\s,}]+))/g;

let picturesShown: ReadonlySet<string> = new Set();

/** A picture may be drawn when it is not remote, or when the document shows it too and remote pictures are allowed. */
function pictureAllowed(src: string): boolean {
  const address = src.trim();
  if (isRemoteImageSource(address)) return remoteImagesAllowed() && picturesShown.has(address) && isAllowedImageSource(address);
  return isAllowedImageSource(address, false);
}

function secureImageShapes(code: string): string {
  return code.replace(IMAGE_SHAPE, (whole, key: string, dq?: string, sq?: string, bare?: string) =>
    pictureAllowed(dq ?? sq ?? bare ?? '') ? whole : `${key}"${WITHHELD_PICTURE}"`,
  );
}

/**
 * secureDiagramSource returns the diagram text to draw: `code` without what
 * could load from outside. `pictures` are the addresses of the Markdown
 * images of the document the diagram is in.
 */
export function secureDiagramSource(code: string, pictures: ReadonlySet<string> = new Set()): string {
  picturesShown = pictures;
  return secureImageShapes(secureLines(secureFrontMatter(secureDirectives(code))));
}

const LOADING_ATTRIBUTES = new Set(['srcset', 'background', 'poster', 'ping', 'lowsrc', 'dynsrc', 'longdesc', 'data', 'imagesrcset']);
let purifierTaught = false;

/**
 * teachLabelPurifier adds the address rules to the purifier the renderer
 * uses for label HTML (the library's shared instance). Once per page.
 */
export function teachLabelPurifier(): void {
  if (purifierTaught || typeof window === 'undefined' || !DOMPurify.isSupported) return;
  purifierTaught = true;
  DOMPurify.addHook('uponSanitizeAttribute', (node, data) => {
    const name = data.attrName;
    const value = data.attrValue ?? '';
    const element = node as Element;
    if (LOADING_ATTRIBUTES.has(name)) data.keepAttr = false;
    else if (name === 'style') {
      data.attrValue = filterDeclarations(value);
      if (data.attrValue.trim() === '') data.keepAttr = false;
    } else if (name === 'src') {
      data.keepAttr = element.nodeName === 'IMG' && pictureAllowed(value);
    } else if (name === 'href' || name === 'xlink:href') {
      data.keepAttr = element.nodeName === 'A' || element.localName === 'a' ? isAllowedLinkTarget(value) : value.trim().startsWith('#');
    } else if (cssFetches(value)) data.keepAttr = false;
  });
}
