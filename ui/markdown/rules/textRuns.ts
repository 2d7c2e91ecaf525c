import type { MarkdownIt, StateCore, Token } from 'markdown-it';
import { EMOJI, isEmojiName } from '../emoji';

/**
 * Rules that work inside one text run after inline parsing: superscript,
 * subscript, highlight and emoji. A run is a sequence of text tokens; characters
 * that came from a backslash escape or an entity (the parser's `text_special`
 * tokens, joined into text only at the very end) are literal: they never act as
 * delimiters, which is how the Markdown writer keeps such text as typed.
 */

interface Span {
  start: number;
  end: number;
  contentStart: number;
  contentEnd: number;
  replacement?: string;
}

type Scanner = (s: string, literal: Uint8Array) => Span[];

function isActive(s: string, literal: Uint8Array, i: number, ch: string): boolean {
  return s[i] === ch && literal[i] === 0;
}

/** "^x^", "==x==": shortest match with non-empty content. */
function pairScanner(delim: string): Scanner {
  const len = delim.length;
  const at = (s: string, literal: Uint8Array, i: number) => {
    for (let k = 0; k < len; k++) if (!isActive(s, literal, i + k, delim[k])) return false;
    return true;
  };
  return (s, literal) => {
    const spans: Span[] = [];
    let i = s.indexOf(delim);
    while (i >= 0 && i < s.length) {
      if (!at(s, literal, i)) {
        i = s.indexOf(delim, i + 1);
        continue;
      }
      let j = s.indexOf(delim, i + len + 1);
      while (j >= 0 && !at(s, literal, j)) j = s.indexOf(delim, j + 1);
      if (j < 0) break;
      spans.push({ start: i, end: j + len, contentStart: i + len, contentEnd: j });
      i = s.indexOf(delim, j + len);
    }
    return spans;
  };
}

/** "~x~": content without "~", the closing "~" not followed by another "~". */
const subscriptScanner: Scanner = (s, literal) => {
  const spans: Span[] = [];
  let i = s.indexOf('~');
  while (i >= 0) {
    if (literal[i] === 0) {
      let j = i + 1;
      while (j < s.length && !isActive(s, literal, j, '~')) j++;
      if (j < s.length && j > i + 1 && s[j + 1] !== '~') {
        spans.push({ start: i, end: j + 1, contentStart: i + 1, contentEnd: j });
        i = s.indexOf('~', j + 1);
        continue;
      }
    }
    i = s.indexOf('~', i + 1);
  }
  return spans;
};

/** ":name:" for the known names; unknown names stay as typed. */
const emojiScanner: Scanner = (s, literal) => {
  const spans: Span[] = [];
  let i = s.indexOf(':');
  while (i >= 0) {
    if (literal[i] === 0) {
      let j = i + 1;
      while (j < s.length && literal[j] === 0 && /[a-z_]/.test(s[j])) j++;
      if (j > i + 1 && isActive(s, literal, j, ':')) {
        const name = s.slice(i + 1, j);
        if (isEmojiName(name)) {
          spans.push({ start: i, end: j + 1, contentStart: i, contentEnd: i, replacement: EMOJI[name] });
          i = s.indexOf(':', j + 1);
          continue;
        }
      }
    }
    i = s.indexOf(':', i + 1);
  }
  return spans;
};

function isRunToken(token: Token): boolean {
  return token.type === 'text' || token.type === 'text_special';
}

function makeTextRule(trigger: string, pretest: RegExp, scan: Scanner, tag: string, openType: string, closeType: string, attrs?: [string, string][]) {
  return (state: StateCore): void => {
    for (const block of state.tokens) {
      // A cheap look at the block's source first: most blocks cannot hold a match at all.
      if (block.type !== 'inline' || !block.children || !block.content.includes(trigger) || !pretest.test(block.content)) continue;
      block.children = rewriteChildren(state, block.children, trigger, scan, tag, openType, closeType, attrs);
    }
  };
}

function rewriteChildren(
  state: StateCore,
  children: Token[],
  trigger: string,
  scan: Scanner,
  tag: string,
  openType: string,
  closeType: string,
  attrs?: [string, string][],
): Token[] {
  let out: Token[] | null = null;
  let i = 0;
  while (i < children.length) {
    if (!isRunToken(children[i])) {
      out?.push(children[i]);
      i++;
      continue;
    }
    let j = i;
    let hasTrigger = false;
    while (j < children.length && isRunToken(children[j])) {
      if (children[j].type === 'text' && children[j].content.includes(trigger)) hasTrigger = true;
      j++;
    }
    const spans = hasTrigger ? scanRun(children, i, j, scan) : null;
    if (!spans || spans.spans.length === 0) {
      if (out) for (let k = i; k < j; k++) out.push(children[k]);
      i = j;
      continue;
    }
    if (!out) out = children.slice(0, i);
    const { s, literal } = spans;
    const level = children[i].level;
    const emit = (from: number, to: number) => {
      let k = from;
      while (k < to) {
        const lit = literal[k];
        let m = k + 1;
        while (m < to && literal[m] === lit) m++;
        const token = new state.Token(lit ? 'text_special' : 'text', '', 0);
        token.content = s.slice(k, m);
        token.level = level;
        if (lit) token.markup = token.content;
        out!.push(token);
        k = m;
      }
    };
    let pos = 0;
    for (const span of spans.spans) {
      emit(pos, span.start);
      if (span.replacement !== undefined) {
        const token = new state.Token('text', '', 0);
        token.content = span.replacement;
        token.level = level;
        out.push(token);
      } else {
        const open = new state.Token(openType, tag, 1);
        open.level = level;
        if (attrs) open.attrs = attrs.map(([k, v]) => [k, v]);
        out.push(open);
        emit(span.contentStart, span.contentEnd);
        const close = new state.Token(closeType, tag, -1);
        close.level = level;
        out.push(close);
      }
      pos = span.end;
    }
    emit(pos, s.length);
    i = j;
  }
  return out ?? children;
}

function scanRun(children: Token[], from: number, to: number, scan: Scanner) {
  let s = '';
  for (let k = from; k < to; k++) s += children[k].content;
  const literal = new Uint8Array(s.length);
  let p = 0;
  for (let k = from; k < to; k++) {
    const len = children[k].content.length;
    if (children[k].type === 'text_special') literal.fill(1, p, p + len);
    p += len;
  }
  return { s, literal, spans: scan(s, literal) };
}

export function textRunsPlugin(md: MarkdownIt, options: { emoji: boolean } = { emoji: false }): void {
  md.core.ruler.after('inline', 'superscript', makeTextRule('^', /\^[^]*\^/, pairScanner('^'), 'sup', 'sup_open', 'sup_close'));
  md.core.ruler.after('superscript', 'subscript', makeTextRule('~', /~[^]*~/, subscriptScanner, 'sub', 'sub_open', 'sub_close'));
  md.core.ruler.after('subscript', 'highlight', makeTextRule('==', /==[^]*==/, pairScanner('=='), 'mark', 'mark_open', 'mark_close', [['class', 'highlighted-text']]));
  if (options.emoji) md.core.ruler.after('highlight', 'emoji', makeTextRule(':', /:[a-z_]+:/, emojiScanner, '', 'emoji', 'emoji'));
}
