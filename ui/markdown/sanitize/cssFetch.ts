/**
 * CSS that a document or a diagram brings with it may colour and size things;
 * it may never make the page load something. Anything that can name an
 * address — `url()` in all its spellings, `image-set()`, `src()`, `@import`,
 * `@font-face` — is taken out, except references to the page itself
 * (`url(#id)`) and inline raster pictures (`url(data:image/png;base64,…)`).
 */

// CSS escapes ("\75 rl(", "\(") are decoded by the browser before it decides
// what a token is, so they are decoded here before looking.
const ESCAPE = /\\(?:([0-9a-f]{1,6})[ \t\n\r\f]?|([\s\S]))/gi;
const COMMENT = /\/\*[\s\S]*?(?:\*\/|$)/g;

function decodeCss(text: string): string {
  return text
    .replace(ESCAPE, (_whole, hex: string | undefined, char: string | undefined) => {
      if (hex === undefined) return char === '\n' ? '' : (char ?? '');
      const code = parseInt(hex, 16);
      return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? String.fromCodePoint(code) : '\uFFFD';
    })
    .replace(COMMENT, ' ');
}

// What may stay: a reference inside the page, or an inline raster picture.
const SAME_PAGE_URL = /url\(\s*(['"]?)#[\w:.-]*\1\s*\)/g;
const INLINE_PICTURE = /url\(\s*(['"]?)data:image\/(?:png|gif|jpe?g|webp|avif);base64,[a-z0-9+/=\s]*\1\s*\)/g;
// A function that loads (any vendor prefix), or an at-rule that does. The
// "(" may follow the name only directly: "url (x)" is not a function.
const LOADS = /(?:url|src|image|image-set|cross-fade|element|paint)\(|@import|@font-face|@namespace|expression\(|behavior\s*:|-moz-binding/;

/** cssFetches tells whether CSS text could make the page load something. */
export function cssFetches(text: string): boolean {
  const plain = decodeCss(text).toLowerCase().replace(SAME_PAGE_URL, '').replace(INLINE_PICTURE, '');
  return LOADS.test(plain);
}

/** Splits a declaration list at its top-level semicolons, keeping strings and brackets whole. */
export function splitDeclarations(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '\\') i++;
    else if (ch === '"' || ch === "'") i = skipString(text, i);
    else if (ch === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 1;
    } else if (ch === '(' || ch === '[' || ch === '{') depth++;
    else if ((ch === ')' || ch === ']' || ch === '}') && depth > 0) depth--;
    else if (ch === ';' && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts;
}

export function skipString(text: string, open: number): number {
  const quote = text[open];
  for (let i = open + 1; i < text.length; i++) {
    if (text[i] === '\\') i++;
    else if (text[i] === quote || text[i] === '\n') return i;
  }
  return text.length;
}

/**
 * filterDeclarations keeps the declarations of a style attribute or rule body
 * that load nothing, joined by "; ". A declaration is judged whole, so an
 * address hidden in a string, an escape or a comment takes its declaration
 * with it.
 */
export function filterDeclarations(text: string): string {
  if (!cssFetches(text)) return text;
  return splitDeclarations(text)
    .map((part) => part.trim())
    .filter((part) => part !== '' && !cssFetches(part))
    .join('; ');
}
