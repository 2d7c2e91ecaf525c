/** Words, reading time, bionic fixations, headings and read-aloud pieces of the reader's content. */

export const WORDS_PER_MINUTE = 238;

export function wordCount(text: string): number {
  const words = text.split(/\s+/);
  let count = 0;
  for (const w of words) if (w !== '') count++;
  return count;
}

/** Estimated minutes, at least one. */
export function readingMinutes(words: number): number {
  return Math.max(1, Math.ceil(words / WORDS_PER_MINUTE));
}

export function formatReadingTime(minutes: number): string {
  return minutes <= 1 ? '< 1 min' : `${minutes} min`;
}

export function formatWords(words: number): string {
  return words.toLocaleString('en-US');
}

/** "1m 05s", or "42s" under a minute. */
export function formatElapsed(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds}s`;
  return `${Math.floor(seconds / 60)}m ${String(seconds % 60).padStart(2, '0')}s`;
}

/**
 * How many leading characters (code points, so an emoji is never cut in half) of a word
 * are bold: one for a one-character word, else a share that grows with the fixation.
 */
export function bionicLength(word: string, fixation: number): number {
  const length = Array.from(word).length;
  if (length <= 1) return length;
  return Math.min(length, Math.max(1, Math.floor(length * (fixation * 0.15 + 0.1))));
}

/** The word cut at its fixation point: [bold part, rest]. */
export function bionicSplit(word: string, fixation: number): [string, string] {
  const chars = Array.from(word);
  const k = bionicLength(word, fixation);
  return [chars.slice(0, k).join(''), chars.slice(k).join('')];
}

const NO_WORDS = new Set(['CODE', 'PRE', 'SCRIPT', 'STYLE']);
const NO_BIONIC = new Set(['CODE', 'PRE', 'KBD', 'SAMP', 'VAR', 'SCRIPT', 'STYLE']);

function insideAny(node: Node, root: Node, names: Set<string>): boolean {
  for (let p = node.parentNode; p && p !== root; p = p.parentNode) if (names.has(p.nodeName.toUpperCase())) return true;
  return false;
}

export interface WrapOptions {
  bionic: boolean;
  fixation: number;
}

/**
 * Wraps every word of the text under `root` (outside code, pre, script and style) in
 * `<span class="rw" data-wi="n">`, white space left between the spans; with bionic reading
 * the word's first characters go into `<strong class="bionic-fix">`. Works on DOM text
 * nodes only, so no text of the document is ever read as markup. Returns the word count.
 */
export function wrapWords(root: Element, options: WrapOptions): number {
  const doc = root.ownerDocument;
  const walker = doc.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  const texts: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!/\S/.test(n.nodeValue ?? '')) continue;
    if (insideAny(n, root, NO_WORDS)) continue;
    texts.push(n as Text);
  }
  let index = 0;
  for (const text of texts) {
    const bionic = options.bionic && !insideAny(text, root, NO_BIONIC);
    const fragment = doc.createDocumentFragment();
    for (const piece of (text.nodeValue ?? '').split(/(\s+)/)) {
      if (piece === '') continue;
      if (/^\s/.test(piece)) {
        fragment.append(piece);
        continue;
      }
      const span = doc.createElement('span');
      span.className = 'rw';
      span.setAttribute('data-wi', String(index++));
      if (bionic) {
        const [head, rest] = bionicSplit(piece, options.fixation);
        const strong = doc.createElement('strong');
        strong.className = 'bionic-fix';
        strong.textContent = head;
        span.append(strong);
        if (rest) span.append(rest);
      } else span.textContent = piece;
      fragment.append(span);
    }
    text.replaceWith(fragment);
  }
  return index;
}

export interface ReaderHeading {
  id: string;
  level: number;
  text: string;
}

/** The content's headings; those without an id are given "reader-heading-<index>". */
export function collectHeadings(root: Element): ReaderHeading[] {
  const found: ReaderHeading[] = [];
  root.querySelectorAll('h1, h2, h3, h4, h5, h6').forEach((el, index) => {
    if (!el.id) el.id = `reader-heading-${index}`;
    found.push({ id: el.id, level: Number(el.tagName[1]), text: (el.textContent ?? '').trim() });
  });
  return found;
}

/** Left indent of an outline entry: 8 px plus 0, 12 or 24 px for levels 1, 2 and 3 or deeper. */
export function headingIndent(level: number): number {
  return 8 + (level <= 1 ? 0 : level === 2 ? 12 : 24);
}

const SEGMENT_SELECTOR = 'p, h1, h2, h3, h4, h5, h6, li, blockquote, td, th';

export interface SpeechSegment {
  element: Element;
  text: string;
}

/**
 * The pieces read aloud, in document order. A piece inside another (a paragraph in a
 * quote or a list item) is read as part of the outer one, so no text is spoken twice.
 */
export function speechSegments(root: Element): SpeechSegment[] {
  const segments: SpeechSegment[] = [];
  root.querySelectorAll(SEGMENT_SELECTOR).forEach((el) => {
    if (el.closest('pre, code')) return;
    const outer = el.parentElement?.closest(SEGMENT_SELECTOR);
    if (outer && root.contains(outer)) return;
    const text = (el.textContent ?? '').replace(/\s+/g, ' ').trim();
    if (text) segments.push({ element: el, text });
  });
  return segments;
}

/** Scroll progress in percent: 100 when there is nothing to scroll. */
export function scrollProgress(scrollTop: number, scrollHeight: number, clientHeight: number): number {
  const range = scrollHeight - clientHeight;
  if (range <= 0) return 100;
  return Math.round(Math.min(100, Math.max(0, (scrollTop / range) * 100)));
}

/** The focus overlay's window: N lines of the current size around the middle of the view. */
export function focusBand(lines: number, fontSize: number, lineHeight: number): string {
  const half = (lines * fontSize * lineHeight) / 2;
  return `calc(50vh - ${Number(half.toFixed(2))}px)`;
}
