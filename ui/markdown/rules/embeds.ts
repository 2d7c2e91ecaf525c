import type { MarkdownIt, StateCore, StateInline, Token } from 'markdown-it';
import { escapeAttribute } from '../attributes';
import { getEmbedHosts } from '../sanitize/embedHosts';

const OPEN_BRACKET = 0x5b;

export function youtubeEmbedHtml(id: string): string {
  const src = getEmbedHosts().youtubeEmbed + id;
  return (
    `<div data-youtube-video data-video-id="${escapeAttribute(id)}" class="youtube-embed">` +
    `<iframe src="${escapeAttribute(src)}" width="640" height="360" frameborder="0" ` +
    `allow="accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture" allowfullscreen="true"></iframe></div>`
  );
}

export function vimeoEmbedHtml(id: string): string {
  const src = getEmbedHosts().vimeoPlayer + id;
  return (
    `<div data-vimeo-video data-video-id="${escapeAttribute(id)}" class="vimeo-embed">` +
    `<iframe src="${escapeAttribute(src)}" width="640" height="360" frameborder="0" ` +
    `allow="autoplay; fullscreen; picture-in-picture" allowfullscreen="true"></iframe></div>`
  );
}

export function gistEmbedHtml(id: string): string {
  const src = `${getEmbedHosts().gistBase}${id}.js`;
  return (
    `<div data-gist-embed data-gist-id="${escapeAttribute(id)}" class="gist-embed">` +
    `<script src="${escapeAttribute(src)}"></script></div>`
  );
}

/** stripPdfBrackets removes stray "[" before and "]" after a PDF source. */
export function stripPdfBrackets(src: string): string {
  return src.replace(/^\[+/, '').replace(/\]+$/, '');
}

export function pdfEmbedHtml(rawSrc: string): string {
  const src = stripPdfBrackets(rawSrc);
  const viewer = `${getEmbedHosts().documentViewer}?url=${encodeURIComponent(src)}&embedded=true`;
  return (
    `<div data-pdf-embed data-pdf-src="${escapeAttribute(src)}" class="pdf-embed">` +
    `<iframe src="${escapeAttribute(viewer)}" width="100%" height="600px" frameborder="0"></iframe></div>`
  );
}

/** markerRule turns "[<prefix>:ID]" into a raw-HTML token when ID matches. */
function markerRule(pattern: RegExp, toHtml: (id: string) => string) {
  return (state: StateInline, silent: boolean): boolean => {
    if (state.src.charCodeAt(state.pos) !== OPEN_BRACKET) return false;
    pattern.lastIndex = state.pos;
    const match = pattern.exec(state.src);
    if (!match || state.pos + match[0].length > state.posMax) return false;
    if (!silent) {
      const token = state.push('quorvel_html', '', 0);
      token.content = toHtml(match[1]);
      token.meta = { block: true };
    }
    state.pos += match[0].length;
    return true;
  };
}

export function embedsPlugin(md: MarkdownIt): void {
  md.inline.ruler.before('link', 'youtube', markerRule(/\[youtube:([A-Za-z0-9_-]{11})\]/y, youtubeEmbedHtml));
  md.inline.ruler.after('youtube', 'pdf', markerRule(/\[pdf:([^\]]+)\]/y, pdfEmbedHtml));
  md.inline.ruler.before('link', 'vimeo', markerRule(/\[vimeo:(\d{8,})\]/y, vimeoEmbedHtml));
  md.inline.ruler.before('link', 'gist', markerRule(/\[gist:([\w-]+(?:\/[\w-]+)?)\]/y, gistEmbedHtml));
  md.inline.ruler.after('link', 'toc_placeholder', markerRule(/\[(\[TOC\]|TOC)\]/y, () => TOC_HTML));
  md.renderer.rules.quorvel_html = (tokens, idx) => tokens[idx].content;
  md.core.ruler.push('quorvel_block_embeds', unwrapEmbedParagraphs);
}

export const TOC_HTML = '<div data-toc="true" data-toc-placeholder="true"></div>';

function isBlockEmbed(token: Token): boolean {
  return token.type === 'image' || (token.type === 'quorvel_html' && (token.meta as { block?: boolean } | null)?.block === true);
}

/**
 * A paragraph holding only embed markers or images is not written as a
 * paragraph: the editor holds them as blocks, and a `div` inside `p` would
 * leave two empty paragraphs around each embed once the HTML is parsed.
 */
function unwrapEmbedParagraphs(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i + 2 < tokens.length; i++) {
    if (tokens[i].type !== 'paragraph_open' || tokens[i + 1].type !== 'inline' || tokens[i + 2].type !== 'paragraph_close') continue;
    const children = tokens[i + 1].children ?? [];
    let embeds = 0;
    let other = false;
    for (const child of children) {
      if (isBlockEmbed(child)) embeds++;
      else if (!((child.type === 'text' && !child.content.trim()) || child.type === 'softbreak' || child.type === 'hardbreak')) other = true;
    }
    if (embeds > 0 && !other) {
      tokens[i + 1].children = children.filter(isBlockEmbed);
      tokens[i].hidden = true;
      tokens[i + 2].hidden = true;
    }
  }
}
