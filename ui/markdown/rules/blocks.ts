import type { MarkdownIt, StateCore, Token } from 'markdown-it';

const TASK_MARKER = /^\[([ xX])\](?=\s|$)\s*/;
const ALERT_MARKER = /^\[!(note|tip|important|warning|caution)\]\s*/i;

/**
 * A bullet list whose first item starts with "[ ]", "[x]" or "[X]" is a task list.
 * An item whose marker is followed by nothing at all still counts: that is how
 * an empty task item is written back.
 */
function taskLists(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i < tokens.length; i++) {
    if (tokens[i].type !== 'bullet_list_open') continue;
    const list = tokens[i];
    if (!markerOf(tokens, i + 1)) continue;
    list.attrSet('data-type', 'taskList');
    const itemLevel = list.level + 1;
    for (let k = i + 1; k < tokens.length; k++) {
      const token = tokens[k];
      if (token.type === 'bullet_list_close' && token.level === list.level) break;
      if (token.type !== 'list_item_open' || token.level !== itemLevel) continue;
      if (tokens[k + 1]?.type !== 'paragraph_open') continue;
      const marker = markerOf(tokens, k);
      token.attrSet('data-type', 'taskItem');
      token.attrSet('data-checked', marker && marker[1] !== ' ' ? 'true' : 'false');
      if (marker) {
        const inline = tokens[k + 2];
        const first = inline.children![0];
        first.content = first.content.slice(marker[0].length);
        inline.content = inline.content.replace(TASK_MARKER, '');
      }
    }
  }
}

function markerOf(tokens: Token[], itemIndex: number): RegExpExecArray | null {
  if (tokens[itemIndex]?.type !== 'list_item_open') return null;
  if (tokens[itemIndex + 1]?.type !== 'paragraph_open') return null;
  const inline = tokens[itemIndex + 2];
  const first = inline?.children?.[0];
  if (!first || first.type !== 'text') return null;
  return TASK_MARKER.exec(first.content);
}

/** "> [!WARNING]" (any case) turns a quotation into an alert of that type. */
function alerts(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i < tokens.length; i++) {
    if (tokens[i].type !== 'blockquote_open') continue;
    const quote = tokens[i];
    for (let k = i + 1; k < tokens.length && k <= i + 9; k++) {
      const token = tokens[k];
      if (token.type === 'blockquote_close' && token.level === quote.level) break;
      if (token.type !== 'inline' || !token.content.trim()) continue;
      const match = ALERT_MARKER.exec(token.content);
      if (match) {
        const type = match[1].toLowerCase();
        quote.attrSet('data-blockquote-type', type);
        quote.attrSet('class', `blockquote-${type}`);
        token.content = token.content.slice(match[0].length);
      }
      break;
    }
  }
}

/**
 * Each blank line beyond the first between two top-level blocks is an empty
 * paragraph, so "A", three blank lines, "B" keeps its two empty lines.
 */
function blankParagraphs(state: StateCore): void {
  const tokens = state.tokens;
  if (tokens.length === 0) return;
  const out: Token[] = [];
  let previousEnd = -1;
  let lines: string[] | null = null;
  for (const token of tokens) {
    if (token.level === 0 && token.nesting !== -1 && token.map) {
      if (previousEnd >= 0 && token.map[0] - previousEnd > 1) {
        lines ??= state.src.split('\n');
        for (const blanks of blankRuns(lines, previousEnd, token.map[0])) {
          for (let n = 1; n < blanks; n++) pushEmptyParagraph(state, out);
        }
      }
      // A list takes in the blank lines after it; they still separate it from what follows.
      previousEnd = token.map[1];
      if (token.type === 'bullet_list_open' || token.type === 'ordered_list_open') {
        lines ??= state.src.split('\n');
        while (previousEnd > token.map[0] + 1 && (lines[previousEnd - 1] ?? '').trim() === '') previousEnd--;
      }
    }
    out.push(token);
  }
  if (out.length !== tokens.length) state.tokens = out;
}

/**
 * The runs of blank lines in a gap between two blocks. A line in the gap that
 * is not blank belongs to something that leaves no block behind (a link
 * reference definition): it separates runs like a block would, so the blank
 * lines around it are ordinary separators and not empty paragraphs.
 */
function blankRuns(lines: string[], from: number, to: number): number[] {
  const runs: number[] = [];
  let run = 0;
  for (let n = from; n < to; n++) {
    if ((lines[n] ?? '').trim() === '') {
      run++;
      continue;
    }
    runs.push(run);
    run = 0;
  }
  runs.push(run);
  return runs;
}

function pushEmptyParagraph(state: StateCore, out: Token[]): void {
  const open = new state.Token('paragraph_open', 'p', 1);
  open.block = true;
  open.meta = { blank: true };
  const inline = new state.Token('inline', '', 0);
  inline.children = [];
  inline.level = 1;
  const close = new state.Token('paragraph_close', 'p', -1);
  close.block = true;
  out.push(open, inline, close);
}

export function blocksPlugin(md: MarkdownIt): void {
  md.core.ruler.after('block', 'enhanced_blockquote', alerts);
  md.core.ruler.after('enhanced_blockquote', 'quorvel_blank_paragraphs', blankParagraphs);
  md.core.ruler.after('highlight', 'quorvel_task_lists', taskLists);
}
