import TurndownService from 'turndown';
import { escapeAttribute } from './attributes';
import { editorJsonToMarkdown } from './editorJsonToMarkdown';
import { isKeptHtml } from './rules/keptHtml';
import type { EditorNode } from './types';
import { boundHtml } from './htmlLimits';

/**
 * HTML → Markdown by rules (imports, Word documents, collaborative state
 * serialised as HTML), and the entry point that prefers a live editor's JSON.
 */

type Rule = { name: string; tag: string; filter: (node: HTMLElement) => boolean; replacement: (content: string, node: HTMLElement) => string };


function attr(node: HTMLElement, name: string): string {
  return node.getAttribute(name) ?? '';
}

function blockMathMarkdown(latex: string): string {
  return latex ? `\n\n$$\n${latex}\n$$\n\n` : '';
}

function imageElement(node: HTMLElement): string {
  let html = `<img src="${escapeAttribute(attr(node, 'src'))}" alt="${escapeAttribute(attr(node, 'alt'))}"`;
  if (node.hasAttribute('title')) html += ` title="${escapeAttribute(attr(node, 'title'))}"`;
  if (node.hasAttribute('width')) html += ` width="${escapeAttribute(attr(node, 'width'))}"`;
  if (node.hasAttribute('height')) html += ` height="${escapeAttribute(attr(node, 'height'))}"`;
  if (node.hasAttribute('data-align')) html += ` data-align="${escapeAttribute(attr(node, 'data-align'))}"`;
  return html + '>';
}

/** The program's rules, in the order they are tried. */
const RULES: Rule[] = [
  {
    tag: 'DIV',
    name: 'footnoteDefinition',
    filter: (n) => n.hasAttribute('data-footnote-id') && n.classList.contains('footnote-def'),
    replacement: (_c, n) => {
      const body = n.querySelector('.footnote-content') ?? n;
      return `\n[^${attr(n, 'data-footnote-id')}]: ${(body.textContent ?? '').trim()}\n`;
    },
  },
  {
    tag: 'SUP',
    name: 'footnoteReference',
    filter: (n) => n.hasAttribute('data-footnote-id'),
    replacement: (_c, n) => `[^${attr(n, 'data-footnote-id')}]`,
  },
  { tag: 'DIV', name: 'toc', filter: (n) => attr(n, 'data-toc') === 'true', replacement: () => '\n\n[TOC]\n\n' },
  {
    tag: 'DIV',
    name: 'pdf',
    filter: (n) => n.hasAttribute('data-pdf-embed'),
    replacement: (_c, n) => (attr(n, 'data-pdf-src') ? `\n[pdf:${attr(n, 'data-pdf-src')}]\n\n` : ''),
  },
  {
    tag: 'DIV',
    name: 'gist',
    filter: (n) => n.hasAttribute('data-gist-embed'),
    replacement: (_c, n) => (attr(n, 'data-gist-id') ? `\n[gist:${attr(n, 'data-gist-id')}]\n\n` : ''),
  },
  {
    tag: 'DIV',
    name: 'vimeo',
    filter: (n) => n.hasAttribute('data-vimeo-video'),
    replacement: (_c, n) => (attr(n, 'data-video-id') ? `\n[vimeo:${attr(n, 'data-video-id')}]\n\n` : ''),
  },
  {
    tag: 'DIV',
    name: 'youtube',
    filter: (n) => n.hasAttribute('data-youtube-video'),
    replacement: (_c, n) => (attr(n, 'data-video-id') ? `\n[youtube:${attr(n, 'data-video-id')}]\n\n` : ''),
  },
  {
    tag: 'DIV',
    name: 'callout',
    filter: (n) => n.hasAttribute('data-callout-type'),
    replacement: (content, n) => `\n:::${attr(n, 'data-callout-type') || 'info'}\n${content.trim()}\n:::\n\n`,
  },
  {
    tag: 'BLOCKQUOTE',
    name: 'enhancedBlockquote',
    filter: () => true,
    replacement: (content, n) => {
      const type = attr(n, 'data-blockquote-type');
      const head = type && type !== 'default' ? `\n> [!${type}]\n` : '\n';
      return `${head}> ${content.trim().replace(/\n/g, '\n> ')}\n\n`;
    },
  },
  { tag: 'MARK', name: 'highlight', filter: () => true, replacement: (content) => `==${content}==` },
  {
    tag: 'DIV',
    name: 'chartBlock',
    filter: (n) => attr(n, 'data-type') === 'chart-block',
    replacement: (_c, n) => {
      let html = `<div data-type="chart-block" data-config="${escapeAttribute(attr(n, 'data-config'))}"`;
      if (n.hasAttribute('data-width')) html += ` data-width="${escapeAttribute(attr(n, 'data-width'))}"`;
      if (n.hasAttribute('data-height')) html += ` data-height="${escapeAttribute(attr(n, 'data-height'))}"`;
      return `\n\n${html}></div>\n\n`;
    },
  },
  {
    tag: 'IMG',
    name: 'sizedImage',
    filter: () => true,
    replacement: (_c, n) => {
      const align = n.getAttribute('data-align');
      if (n.hasAttribute('width') || n.hasAttribute('height') || (align !== null && align !== 'center')) return imageElement(n);
      const title = attr(n, 'title');
      return title ? `![${attr(n, 'alt')}](${attr(n, 'src')} "${title}")` : `![${attr(n, 'alt')}](${attr(n, 'src')})`;
    },
  },
  {
    tag: 'DIV',
    name: 'blockMath',
    filter: (n) => attr(n, 'data-type') === 'block-math',
    replacement: (_c, n) => blockMathMarkdown(attr(n, 'data-latex')),
  },
  {
    tag: 'SPAN',
    name: 'inlineMath',
    filter: (n) => attr(n, 'data-type') === 'inline-math',
    replacement: (_c, n) => (attr(n, 'data-latex') ? `$${attr(n, 'data-latex')}$` : ''),
  },
  {
    tag: 'DIV',
    name: 'mermaidDiagram',
    filter: (n) => attr(n, 'data-type') === 'mermaid',
    replacement: (_c, n) => {
      const raw = n.hasAttribute('data-code') ? attr(n, 'data-code') : (n.textContent ?? '');
      const code = raw.replace(/&#10;/g, '\n').replace(/&quot;/g, '"').replace(/&amp;/g, '&').trim();
      if (!code) return '';
      const width = n.getAttribute('data-width');
      const scale = n.getAttribute('data-scale');
      if ((width !== null && width !== '780px') || (scale !== null && scale !== '1')) {
        return (
          `\n\n<div data-type="mermaid" data-code="${escapeAttribute(code)}" data-scale="${escapeAttribute(scale ?? '1')}" ` +
          `data-width="${escapeAttribute(width ?? '780px')}"></div>\n\n`
        );
      }
      return '\n\n```Mermaid\n\n' + code + '\n\n```\n\n';
    },
  },
  // Front matter and the raw HTML the editor keeps go back as they were read.
  {
    tag: 'PRE',
    name: 'frontMatter',
    filter: (n) => attr(n, 'data-type') === 'front-matter',
    replacement: (_c, n) => `\n\n${n.getAttribute('data-source') ?? n.textContent ?? ''}\n\n`,
  },
  {
    tag: 'SPAN',
    name: 'keptHtml',
    filter: (n) => attr(n, 'data-type') === 'html-inline' && isKeptHtml(attr(n, 'data-html')),
    replacement: (_c, n) => attr(n, 'data-html'),
  },
];

const RULES_BY_TAG = new Map<string, Rule[]>();
for (const rule of RULES) RULES_BY_TAG.set(rule.tag, [...(RULES_BY_TAG.get(rule.tag) ?? []), rule]);

/** The first of the program's rules (in their order) that converts this element. */
function programRuleFor(element: HTMLElement): Rule | null {
  const candidates = RULES_BY_TAG.get(element.nodeName);
  if (!candidates) return null;
  for (const rule of candidates) if (rule.filter(element)) return rule;
  return null;
}

function createConverter(): TurndownService {
  const service = new TurndownService({
    headingStyle: 'atx',
    codeBlockStyle: 'fenced',
    fence: '```',
    bulletListMarker: '-',
    hr: '* * *',
    emDelimiter: '_',
    strongDelimiter: '**',
    linkStyle: 'inlined',
    br: '  ',
    // A blank element is converted by the program's rule that recognises it;
    // otherwise a blank block is a blank line and a blank inline element nothing.
    blankReplacement: (content, node) => {
      const element = node as HTMLElement;
      const rule = element.nodeType === 1 ? programRuleFor(element) : null;
      if (rule) return rule.replacement(content, element);
      return (node as unknown as { isBlock: boolean }).isBlock ? '\n\n' : '';
    },
  });
  // One entry point for the program's rules, tried before the standard ones;
  // the matching rule is looked up once per element.
  const matched = new WeakMap<Node, Rule>();
  service.addRule('program', {
    filter: (node) => {
      const rule = programRuleFor(node as HTMLElement);
      if (rule) matched.set(node, rule);
      return rule !== null;
    },
    replacement: (content, node) => matched.get(node)!.replacement(content, node as HTMLElement),
  });
  return service;
}

let converter: TurndownService | null = null;

/** Blocks are separated by exactly one blank line; blank lines inside fenced code are kept. */
function collapseBlankLines(markdown: string): string {
  if (!markdown.includes('\n\n\n')) return markdown;
  const lines = markdown.split('\n');
  const out: string[] = [];
  let fence: string | null = null;
  let blanks = 0;
  for (const line of lines) {
    const fenceMatch = /^ {0,3}(`{3,}|~{3,})/.exec(line);
    if (fence) {
      out.push(line);
      if (fenceMatch && fenceMatch[1][0] === fence[0] && fenceMatch[1].length >= fence.length && !line.trim().slice(fenceMatch[1].length)) fence = null;
      continue;
    }
    if (line === '') {
      blanks++;
      if (blanks <= 1) out.push(line);
      continue;
    }
    blanks = 0;
    if (fenceMatch) fence = fenceMatch[1];
    out.push(line);
  }
  return out.join('\n');
}

const EMPTY_INLINE_MATH = /(<span\b[^>]*\bdata-type="inline-math"[^>]*>)(<\/span>)/g;
const LATEX_ATTRIBUTE = /\bdata-latex="([^"]*)"/;

/**
 * An empty inline element lets the white-space pass swallow the space after it
 * ("see $x$ here" would lose a space), so empty inline math gets its source as
 * text first. The attribute value is already escaped, so it is valid as text.
 */
function fillInlineMath(html: string): string {
  if (!html.includes('inline-math')) return html;
  return html.replace(EMPTY_INLINE_MATH, (whole, open: string, close: string) => {
    const latex = LATEX_ATTRIBUTE.exec(open);
    return latex ? open + latex[1] + close : whole;
  });
}

/** convertHtmlByRules is the rule-based HTML → Markdown path. */
export function convertHtmlByRules(html: string): string {
  converter ??= createConverter();
  // Turndown parses the text into a detached document of its own.
  const markdown = converter.turndown(fillInlineMath(boundHtml(html)));
  return collapseBlankLines(markdown.replace(/^[\t\r\n]+/, '').replace(/\s+$/, ''));
}

/** A live editor, as far as conversion needs it. */
export interface JsonSource {
  getJSON(): unknown;
}

/** htmlToMarkdown converts a live editor's document, or else HTML, to Markdown. Never throws. */
export function htmlToMarkdown(html: unknown, editor?: JsonSource | null): string {
  if (editor && typeof editor.getJSON === 'function') {
    try {
      return editorJsonToMarkdown(editor.getJSON() as EditorNode);
    } catch (error) {
      console.error('Failed to get JSON from editor:', error);
    }
  }
  try {
    if (typeof html !== 'string') {
      console.warn('htmlToMarkdown received non-string HTML:', html);
      return '';
    }
    if (!html.trim()) return '';
    return convertHtmlByRules(html);
  } catch (error) {
    console.error('Error converting HTML to markdown:', error);
    return typeof html === 'string' ? html : '';
  }
}
