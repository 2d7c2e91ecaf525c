import DOMPurify, { type Config, type DOMPurify as Purifier } from 'dompurify';
import { cssFetches, filterDeclarations } from './cssFetch';

/**
 * The gate for SVG drawn by the diagram renderer. The document gate
 * (sanitizeHtml) removes `foreignObject`, which is where the renderer puts its
 * HTML labels, and `<style>`, which carries the diagram's own colours; a
 * diagram without them shows empty boxes. This gate keeps both, and only
 * them: SVG drawing elements, `foreignObject` with a handful of text-level
 * HTML elements inside, and a `<style>` whose rules stay inside the diagram.
 * Scripts, event handlers, links, images and every reference that would load
 * something from outside (`href` other than "#…", `url()` other than
 * "url(#…)", `@import`, `@font-face`) are taken out.
 */

const SVG_ELEMENTS = [
  'svg', 'g', 'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'text', 'tspan', 'textPath', 'marker',
  'defs', 'style', 'title', 'desc', 'linearGradient', 'radialGradient', 'stop', 'clipPath', 'mask', 'pattern', 'symbol',
  'use', 'filter', 'feDropShadow', 'feGaussianBlur', 'feOffset', 'feFlood', 'feComposite', 'feMerge', 'feMergeNode',
  'feBlend', 'feColorMatrix', 'foreignObject',
];

// What the renderer writes inside labels: text in div/span/p, line breaks and
// the emphasis of Markdown strings.
const LABEL_ELEMENTS = ['div', 'span', 'p', 'br', 'strong', 'em', 'b', 'i', 'u', 's', 'del', 'sub', 'sup', 'code', 'small'];

const CONFIG: Config = {
  ALLOWED_TAGS: [...SVG_ELEMENTS, ...LABEL_ELEMENTS],
  ADD_ATTR: ['dominant-baseline', 'xmlns'],
  FORBID_ATTR: ['href', 'xlink:href', 'src', 'srcset', 'action', 'formaction', 'srcdoc'],
  ALLOW_DATA_ATTR: true,
  // HTML inside foreignObject is what a browser parses there too; without this
  // the purifier drops every label element as misplaced.
  HTML_INTEGRATION_POINTS: { foreignobject: true },
};

/** scopeDiagramCss keeps only the rules of `css` that apply inside the element with id `scope`. */
export function scopeDiagramCss(css: string, scope: string): string {
  const prefix = `#${scope}`;
  const kept: string[] = [];
  for (const { prelude, body } of topLevelBlocks(css)) {
    const head = prelude.trim();
    if (/^@(-[a-z]+-)?keyframes\s/i.test(head)) {
      if (!cssFetches(body)) kept.push(`${head}{${body}}`);
      continue;
    }
    if (/^@(media|supports)\b/i.test(head)) {
      const inner = scopeDiagramCss(body, scope);
      if (inner) kept.push(`${head}{${inner}}`);
      continue;
    }
    if (head.startsWith('@') || head === '' || cssFetches(head)) continue;
    const selectors = head.split(',').map((s) => s.trim());
    const inside = selectors.every((s) => s === prefix || s.startsWith(`${prefix} `) || s.startsWith(`${prefix}.`) || s.startsWith(`${prefix}:`) || s.startsWith(`${prefix}>`));
    const declarations = inside ? filterDeclarations(body) : '';
    if (declarations.trim() !== '') kept.push(`${head}{${declarations}}`);
  }
  // Whatever this reading of the sheet missed, the browser's reading of the result must load nothing.
  const sheet = kept.join('');
  return cssFetches(sheet) ? '' : sheet;
}

/** Splits a style sheet into its top-level `prelude { body }` blocks, skipping strings, comments and `;`-statements. */
function topLevelBlocks(css: string): { prelude: string; body: string }[] {
  const blocks: { prelude: string; body: string }[] = [];
  let depth = 0;
  let start = 0;
  let bodyStart = 0;
  let prelude = '';
  for (let i = 0; i < css.length; i++) {
    const ch = css[i];
    if (ch === '"' || ch === "'") {
      i = skipString(css, i);
      continue;
    }
    if (ch === '/' && css[i + 1] === '*') {
      const end = css.indexOf('*/', i + 2);
      i = end < 0 ? css.length : end + 1;
      continue;
    }
    if (ch === '{') {
      if (depth === 0) {
        prelude = css.slice(start, i);
        bodyStart = i + 1;
      }
      depth++;
    } else if (ch === '}') {
      if (depth === 0) {
        start = i + 1;
        continue;
      }
      depth--;
      if (depth === 0) {
        blocks.push({ prelude, body: css.slice(bodyStart, i) });
        start = i + 1;
      }
    } else if (ch === ';' && depth === 0) {
      // A statement such as @import or @charset: never kept.
      start = i + 1;
    }
  }
  return blocks;
}

function skipString(css: string, open: number): number {
  const quote = css[open];
  for (let i = open + 1; i < css.length; i++) {
    if (css[i] === '\\') i++;
    else if (css[i] === quote || css[i] === '\n') return i;
  }
  return css.length;
}

let purifier: Purifier | null = null;

function createPurifier(): Purifier | null {
  if (typeof window === 'undefined') return null;
  const instance = DOMPurify(window);
  if (!instance.isSupported) return null;
  instance.addHook('uponSanitizeElement', (node, data) => {
    if (data.tagName !== 'style') return;
    const element = node as Element;
    const svg = element.closest('svg');
    const scope = svg?.getAttribute('id') ?? '';
    // A style sheet outside a diagram, or in one without an id, would apply to the whole page.
    element.textContent = scope && /^[\w-]+$/.test(scope) ? scopeDiagramCss(element.textContent ?? '', scope) : '';
  });
  instance.addHook('afterSanitizeAttributes', (node) => {
    const element = node as Element;
    if (!element.getAttributeNames) return;
    for (const name of element.getAttributeNames()) {
      const value = element.getAttribute(name) ?? '';
      if (name === 'style') element.setAttribute('style', filterDeclarations(value));
      else if (cssFetches(value)) element.removeAttribute(name);
    }
  });
  return instance;
}

/** sanitizeDiagramSvg returns the renderer's SVG with its labels and styles, and nothing that runs or loads. */
export function sanitizeDiagramSvg(svg: string): string {
  if (typeof svg !== 'string' || svg === '') return '';
  purifier ??= createPurifier();
  if (!purifier) return '';
  return purifier.sanitize(svg, CONFIG) as string;
}
