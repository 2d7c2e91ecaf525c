/**
 * Context-aware escaping of plain text on the editor → Markdown path. A
 * character gets a backslash only where the reader would otherwise take it as
 * syntax, so ordinary prose ("2 * 3 * 4", "snake_case", "C# and F#") is written
 * exactly as typed and everything still reads back as the same text.
 */

export interface EscapeContext {
  /** The text begins at the start of a line (paragraph start, after a line break, list item start). */
  lineStart: boolean;
  /** The text is the visible text of a link. */
  inLink?: boolean;
  /** The text is inside a table cell, where "|" separates cells. */
  inTable?: boolean;
  /** The text begins a list item, where "[ ]" and "[x]" would be read as a task marker. */
  listItemStart?: boolean;
  /** Facts about the whole paragraph the text belongs to. */
  paragraph?: ParagraphFacts;
}

export interface ParagraphFacts {
  /** More than one "$" in the paragraph: inline math is possible. */
  mathPossible: boolean;
  /** Some "]" is followed by "(", "[" or ":": a bracket could start a link. */
  linkPossible: boolean;
}

const NO_FACTS: ParagraphFacts = { mathPossible: true, linkPossible: true };

/** paragraphFacts looks at the whole plain text of a paragraph once. */
export function paragraphFacts(text: string): ParagraphFacts {
  const first = text.indexOf('$');
  return {
    mathPossible: first >= 0 && text.indexOf('$', first + 1) >= 0,
    linkPossible: /\][([:]/.test(text),
  };
}

const SIGNIFICANT = /[\\`*_~^=$[\]<&|]/;
const LINE_START_SIGNIFICANT = /^[ \t]*(?:[#>+\-*=_:$[|~]|\d)/;
const ASCII_PUNCT = /[!-/:-@[-`{-~]/;
const ENTITY = /^&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});/;

type Kind = 'space' | 'punct' | 'other';

function kindOf(ch: string | undefined): Kind {
  if (ch === undefined) return 'space';
  if (/\s/.test(ch)) return 'space';
  if (ASCII_PUNCT.test(ch) || /\p{P}|\p{S}/u.test(ch)) return 'punct';
  return 'other';
}

const ALL_KINDS: Kind[] = ['space', 'punct', 'other'];

/** Whether a run of "*" or "_" could open or close emphasis for any neighbour the text might get. */
function runCanDelimit(char: string, prevKinds: Kind[], nextKinds: Kind[]): boolean {
  for (const prev of prevKinds) {
    for (const next of nextKinds) {
      const left = next !== 'space' && (next !== 'punct' || prev !== 'other');
      const right = prev !== 'space' && (prev !== 'punct' || next !== 'other');
      if (char === '*') {
        if (left || right) return true;
      } else {
        const canOpen = left && (!right || prev === 'punct');
        const canClose = right && (!left || next === 'punct');
        if (canOpen || canClose) return true;
      }
    }
  }
  return false;
}

/** Whether inline math starting at `start` ("$") would be read, looking only inside `text`. */
function mathAt(text: string, start: number): boolean | 'open' {
  let end = start + 1;
  while (end < text.length) {
    const ch = text[end];
    if (ch === '\n') return false;
    if (ch === '\\') {
      end += 2;
      continue;
    }
    if (ch === '$') break;
    end++;
  }
  const first = text[start + 1];
  if (end >= text.length) {
    // No closing "$" here; it may come in a later piece of the paragraph.
    return first === undefined || !/[\s\d]/.test(first) ? 'open' : false;
  }
  const content = text.slice(start + 1, end);
  if (!content || /^[\s\d]/.test(content) || /\s$/.test(content)) return false;
  if (/\d/.test(text[end + 1] ?? '')) return false;
  return true;
}

function someEscaped(text: string, escape: Uint8Array, ch: string): boolean {
  for (let i = text.indexOf(ch); i >= 0; i = text.indexOf(ch, i + 1)) if (escape[i]) return true;
  return false;
}

/**
 * Each "$" was judged on the text as typed; once some are escaped, the reader
 * sees different text ("a $$y$$ b" with the second "$" escaped makes the first
 * open math over "\$y"). Read the escaped text as the reader does, and escape
 * every "$" that would still open math there, until none does.
 */
function escapeMathOpeners(text: string, escape: Uint8Array): void {
  for (let guard = 0; guard < text.length; guard++) {
    // The written characters: an escaped one is preceded by a backslash.
    const chars: string[] = [];
    const origin: number[] = [];
    for (let i = 0; i < text.length; i++) {
      if (escape[i]) {
        chars.push('\\');
        origin.push(-1);
      }
      chars.push(text[i]);
      origin.push(i);
    }
    const written = chars.join('');
    let opener = -1;
    for (let pos = 0; pos < written.length; pos++) {
      const ch = written[pos];
      if (ch === '\\' && pos + 1 < written.length && ASCII_PUNCT.test(written[pos + 1])) {
        pos++;
        continue;
      }
      if (ch === '$' && mathAt(written, pos) === true) {
        opener = origin[pos];
        break;
      }
    }
    if (opener < 0) return;
    escape[opener] = 1;
  }
}

function markLineStart(text: string, at: number, escape: Uint8Array, ctx: EscapeContext): void {
  let i = at;
  // The writer drops white space at the start of a line, so after any amount of it a marker starts the line.
  while (i < text.length && (text[i] === ' ' || text[i] === '\t')) i++;
  const rest = text.slice(i, text.indexOf('\n', i) < 0 ? undefined : text.indexOf('\n', i));
  const ch = rest[0];
  if (ch === undefined) return;
  if (/^#{1,6}(?:\s|$)/.test(rest)) escape[i] = 1;
  else if (ch === '>') escape[i] = 1;
  else if (/^[-+*](?:\s|$)/.test(rest)) escape[i] = 1;
  else if (/^([-*_])(?:[ \t]*\1){2,}[ \t]*$/.test(rest)) escape[i] = 1;
  else if (/^(?:=+|-+)[ \t]*$/.test(rest)) escape[i] = 1;
  else if (/^:::/.test(rest) || /^\$\$/.test(rest) || /^~~~/.test(rest)) escape[i] = 1;
  else if (/^\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/.test(rest) && rest.includes('|')) escape[i] = 1;
  else {
    const ordered = /^(\d{1,9})([.)])(?:\s|$)/.exec(rest);
    if (ordered) escape[i + ordered[1].length] = 1;
  }
  if (ctx.listItemStart && i === at && /^\[[ xX]\](?:\s|$)/.test(rest)) escape[i] = 1;
}

/** escapeMarkdownText writes plain text so that it reads back as the same text. */
export function escapeMarkdownText(text: string, ctx: EscapeContext): string {
  if (!SIGNIFICANT.test(text) && !(ctx.lineStart && LINE_START_SIGNIFICANT.test(text)) && !text.includes('\n')) return text;
  const facts = ctx.paragraph ?? NO_FACTS;
  const n = text.length;
  const escape = new Uint8Array(n);

  if (ctx.lineStart) markLineStart(text, 0, escape, ctx);
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) markLineStart(text, i + 1, escape, ctx);

  const count = (ch: string) => {
    let c = 0;
    for (let k = 0; k < n; k++) if (text[k] === ch) c++;
    return c;
  };
  const tildes = text.includes('~') ? count('~') : 0;
  const carets = text.includes('^') ? count('^') : 0;
  const doubleEquals = text.split('==').length - 1;

  for (let i = 0; i < n; i++) {
    const ch = text[i];
    switch (ch) {
      case '\\':
        if (i + 1 >= n || ASCII_PUNCT.test(text[i + 1])) escape[i] = 1;
        break;
      case '`':
        escape[i] = 1;
        break;
      case '*':
      case '_': {
        let end = i + 1;
        while (end < n && text[end] === ch) end++;
        const prevKinds = i === 0 ? (ctx.lineStart ? ['space' as Kind] : ALL_KINDS) : [kindOf(text[i - 1])];
        const nextKinds = end >= n ? ALL_KINDS : [kindOf(text[end])];
        if (runCanDelimit(ch, prevKinds, nextKinds)) escape.fill(1, i, end);
        i = end - 1;
        break;
      }
      case '~':
        if (tildes >= 2 || i === 0 || i === n - 1) escape[i] = 1;
        break;
      case '^':
        if (carets >= 2 || i === 0 || i === n - 1) escape[i] = 1;
        break;
      case '=':
        if (text[i + 1] === '=' && (doubleEquals >= 2 || i === 0 || i + 2 >= n)) {
          escape[i] = 1;
          escape[i + 1] = 1;
        }
        break;
      case '$':
        if (facts.mathPossible && mathAt(text, i)) escape[i] = 1;
        break;
      case '[':
        if (ctx.inLink || text[i + 1] === '^') escape[i] = 1;
        else {
          const close = text.indexOf(']', i + 1);
          if (close < 0) {
            if (facts.linkPossible) escape[i] = 1;
          } else {
            const inner = text.slice(i + 1, close);
            const after = text[close + 1];
            if (after === '(' || after === '[' || after === ':' || /^(?:\[?TOC|youtube:|vimeo:|gist:|pdf:)/.test(inner)) escape[i] = 1;
            else if (close === n - 1 && facts.linkPossible) escape[i] = 1;
          }
        }
        break;
      case ']':
        if (ctx.inLink) escape[i] = 1;
        break;
      case '<':
        if (/[A-Za-z/!?]/.test(text[i + 1] ?? '')) escape[i] = 1;
        break;
      case '&':
        if (ENTITY.test(text.slice(i, i + 40))) escape[i] = 1;
        break;
      case '|':
        if (ctx.inTable) escape[i] = 1;
        break;
    }
  }

  // Only an escaped "$" changes how the reader sees its neighbours.
  if (facts.mathPossible && text.includes('$') && someEscaped(text, escape, '$')) escapeMathOpeners(text, escape);

  let out = '';
  let last = 0;
  for (let i = 0; i < n; i++) {
    if (!escape[i]) continue;
    out += text.slice(last, i) + '\\';
    last = i;
  }
  return last === 0 && out === '' ? text : out + text.slice(last);
}
