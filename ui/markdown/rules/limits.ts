import type { MarkdownIt, StateBlock, Token } from 'markdown-it';

/**
 * Bounds that keep every document openable. A document may be hostile or just
 * odd (a data dump as a 10,000-column table, thousands of nested sections);
 * either way the editor must open it promptly. Whatever lies beyond a bound is
 * shown as a code block holding its Markdown or HTML, so nothing is lost and
 * the user sees why it is not drawn.
 */
export const DOCUMENT_LIMITS = {
  /** Block and inline nesting (lists, quotations, emphasis) the parser follows. */
  nesting: 50,
  /** Tables wider or longer than this are shown as their Markdown. */
  tableColumns: 100,
  tableRows: 2000,
  /** Raw HTML nested deeper than this is shown as its source. */
  htmlDepth: 64,
} as const;

const CODE_INFO = 'markdown';

// Elements whose end tag may be left out: they do not nest when it is.
const VOID_OR_OPTIONAL_END = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr',
  'p', 'li', 'dt', 'dd', 'tr', 'td', 'th', 'option', 'optgroup', 'thead', 'tbody', 'tfoot', 'colgroup', 'rt', 'rp',
]);
const TAG = /<(\/?)([a-zA-Z][\w:-]*)(?:[^>"']|"[^"]*"|'[^']*')*?(\/?)>/g;

/** htmlNestingDepth answers how deeply the elements of an HTML fragment nest (an upper bound). */
export function htmlNestingDepth(html: string, start = 0): { depth: number; max: number } {
  let depth = start;
  let max = start;
  TAG.lastIndex = 0;
  for (let m = TAG.exec(html); m; m = TAG.exec(html)) {
    const name = m[2].toLowerCase();
    if (m[3] === '/' || VOID_OR_OPTIONAL_END.has(name)) continue;
    if (m[1] === '/') depth = Math.max(0, depth - 1);
    else max = Math.max(max, ++depth);
  }
  return { depth, max };
}

function codeToken(state: StateBlock, content: string, map: [number, number]): Token {
  const token = state.push('fence', 'code', 0);
  token.info = CODE_INFO;
  token.markup = '```';
  token.content = content.endsWith('\n') ? content : `${content}\n`;
  token.map = map;
  token.block = true;
  return token;
}

const DELIMITER_ROW = /^\s*\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$/;

function lineText(state: StateBlock, line: number): string {
  return state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
}

function countCells(delimiterRow: string): number {
  return delimiterRow.split('|').filter((cell) => /-/.test(cell)).length;
}

/** A pipe table beyond the size bounds becomes a code block of its lines (runs before the table rule). */
function oversizedTable(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (startLine + 1 >= endLine || state.sCount[startLine] - state.blkIndent >= 4) return false;
  const header = lineText(state, startLine);
  if (!header.includes('|')) return false;
  const delimiter = lineText(state, startLine + 1);
  if (!DELIMITER_ROW.test(delimiter) || !delimiter.includes('-')) return false;
  let last = startLine + 1;
  while (last + 1 < endLine && state.sCount[last + 1] >= state.blkIndent && lineText(state, last + 1).trim() !== '') last++;
  const rows = last - startLine - 1;
  const headerCells = header.trim().replace(/^\|/, '').replace(/\|$/, '').split('|').length;
  const columns = Math.max(countCells(delimiter), headerCells);
  if (columns <= DOCUMENT_LIMITS.tableColumns && rows <= DOCUMENT_LIMITS.tableRows) return false;
  if (silent) return true;
  codeToken(state, state.getLines(startLine, last + 1, state.blkIndent, false), [startLine, last + 1]);
  state.line = last + 1;
  return true;
}

type BlockRule = (state: StateBlock, startLine: number, endLine: number, silent: boolean) => boolean;

/** Raw HTML that nests too deeply becomes a code block of its source (runs before the HTML block rule). */
function deepHtmlBlock(md: MarkdownIt): BlockRule {
  let htmlBlock: BlockRule | undefined;
  return (state, startLine, endLine, silent) => {
    if (state.sCount[startLine] - state.blkIndent >= 4) return false;
    if (state.src.charCodeAt(state.bMarks[startLine] + state.tShift[startLine]) !== 0x3c /* < */) return false;
    htmlBlock ??= (md.block.ruler as unknown as { __rules__: { name: string; fn: BlockRule }[] }).__rules__.find((rule) => rule.name === 'html_block')?.fn;
    if (!htmlBlock) return false;
    // Let the HTML rule find where the block ends, on a scratch state that shares the lines.
    const probe = Object.create(state) as StateBlock;
    probe.tokens = [];
    if (!htmlBlock(probe, startLine, endLine, false)) return false;
    const content = state.getLines(startLine, probe.line, state.blkIndent, true);
    if (htmlNestingDepth(content).max <= DOCUMENT_LIMITS.htmlDepth) return false;
    if (silent) return true;
    codeToken(state, content, [startLine, probe.line]);
    state.line = probe.line;
    return true;
  };
}

/**
 * limitsPlugin installs the bounds: the parser's nesting limit (content past
 * it is kept as a code block instead of being dropped, which is what the
 * parser would do), oversized tables and deeply nested raw HTML as code.
 */
export function limitsPlugin(md: MarkdownIt): void {
  md.set({ maxNesting: DOCUMENT_LIMITS.nesting });
  // Without "alt": when a table or HTML interrupts a paragraph, the next block starts there and these look first.
  md.block.ruler.before('table', 'oversized_table', oversizedTable);
  md.block.ruler.before('html_block', 'deep_html_block', deepHtmlBlock(md));

  const tokenize = md.block.tokenize.bind(md.block);
  md.block.tokenize = (state: StateBlock, startLine: number, endLine: number) => {
    if (state.level < DOCUMENT_LIMITS.nesting || startLine >= endLine) {
      tokenize(state, startLine, endLine);
      return;
    }
    // The parser would skip everything from here to the end of the container.
    codeToken(state, state.getLines(startLine, endLine, state.blkIndent, false), [startLine, endLine]);
    state.line = endLine;
  };

  // Inline HTML can nest across a paragraph (10,000 "<span>"s): past the bound it stays text.
  md.core.ruler.push('limit_inline_html', (state) => {
    for (const block of state.tokens) {
      if (block.type !== 'inline' || !block.children) continue;
      let depth = 0;
      for (const child of block.children) {
        if (child.type !== 'html_inline') continue;
        const next = htmlNestingDepth(child.content, depth);
        if (next.max > DOCUMENT_LIMITS.htmlDepth) {
          child.type = 'text';
        } else depth = next.depth;
      }
    }
  });
}
