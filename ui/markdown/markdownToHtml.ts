import MarkdownItFactory, { type MarkdownIt, type Token } from 'markdown-it';
import { calloutPlugin } from './rules/callout';
import { embedsPlugin } from './rules/embeds';
import { footnotesPlugin } from './rules/footnotes';
import { frontMatterPlugin } from './rules/frontMatter';
import { keptHtmlPlugin } from './rules/keptHtml';
import { mathPlugin } from './rules/math';
import { textRunsPlugin } from './rules/textRuns';
import { blocksPlugin } from './rules/blocks';
import { limitsPlugin } from './rules/limits';
import { renderPlugin } from './rules/render';
import { normalizeTableCells } from './tableCells';

/** What the Markdown reader turns on. Everything is on in the product. */
export interface MarkdownReaderOptions {
  /** The dialect's extensions: rules, renderers and table-cell shaping. */
  extensions: boolean;
  /** Smart quotes, dashes and ellipses. */
  typographer: boolean;
  /** ":name:" shortcodes turned into emoji. */
  emoji?: boolean;
  /** Single line feeds rendered as line breaks. */
  breaks: boolean;
}

/**
 * Reading stored Markdown never changes a character the user wrote: smart
 * punctuation and emoji shortcodes belong to typing (the editor's input rules),
 * not to opening a file, where "(c)" would lose its letter and ":warning:" its name.
 */
export const PRODUCT_READER: MarkdownReaderOptions = { extensions: true, typographer: false, emoji: false, breaks: true };

export const ERROR_HTML = '<p>Error processing content</p>';

/** createMarkdownParser builds a markdown-it instance with the dialect's configuration. */
export function createMarkdownParser(options: MarkdownReaderOptions = PRODUCT_READER): MarkdownIt {
  const md = new MarkdownItFactory({
    html: true,
    linkify: true,
    typographer: options.typographer,
    breaks: options.breaks,
  });
  limitsPlugin(md);
  if (options.extensions) {
    frontMatterPlugin(md);
    renderPlugin(md);
    mathPlugin(md);
    calloutPlugin(md);
    embedsPlugin(md);
    footnotesPlugin(md);
    textRunsPlugin(md, { emoji: options.emoji ?? false });
    blocksPlugin(md);
    keptHtmlPlugin(md);
  }
  return md;
}

/** A document made only of HTML blocks (and the blank lines between them) is HTML already. */
function isHtmlOnly(tokens: Token[]): boolean {
  for (const token of tokens) {
    if (token.level !== 0 || token.type === 'html_block' || token.type === 'paragraph_close') continue;
    if (token.type === 'paragraph_open' && (token.meta as { blank?: boolean } | null)?.blank) continue;
    return false;
  }
  return true;
}

export interface MarkdownRenderer {
  toHtml(markdown: string): string;
  inline(line: string): string;
  parser: MarkdownIt;
}

/** createMarkdownRenderer gives the Markdown → HTML conversion for one reader configuration. */
export function createMarkdownRenderer(options: MarkdownReaderOptions = PRODUCT_READER): MarkdownRenderer {
  const md = createMarkdownParser(options);
  const toHtml = (markdown: string): string => {
    if (typeof markdown !== 'string' || !/\S/.test(markdown)) return '';
    try {
      const env = {};
      const tokens = md.parse(markdown, env);
      // HTML handed over by paste and AI is kept byte for byte; a file that only
      // opens with an HTML block (a logo, a badge line) is still Markdown.
      if (/^\s*</.test(markdown) && isHtmlOnly(tokens)) return markdown;
      const html = md.renderer.render(tokens, md.options, env);
      return options.extensions ? normalizeTableCells(html) : html;
    } catch (error) {
      console.error('Error converting markdown to HTML:', error);
      return ERROR_HTML;
    }
  };
  const inline = (line: string): string => {
    try {
      return md.renderInline(line);
    } catch (error) {
      console.error('Error converting markdown to HTML:', error);
      return ERROR_HTML;
    }
  };
  return { toHtml, inline, parser: md };
}

let productRenderer: MarkdownRenderer | null = null;

function product(): MarkdownRenderer {
  productRenderer ??= createMarkdownRenderer(PRODUCT_READER);
  return productRenderer;
}

/** markdownToHtml converts the dialect's Markdown to the HTML the editor parses. Never throws. */
export function markdownToHtml(markdown: string): string {
  return product().toHtml(markdown);
}

/** renderInlineMarkdown renders one line of Markdown without a paragraph around it. */
export function renderInlineMarkdown(line: string): string {
  return product().inline(line);
}
