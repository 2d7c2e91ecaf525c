import { Mark, Node, mergeAttributes, type RawCommands } from '@tiptap/core';
import { getEmbedHosts } from '../../markdown/sanitize';
import { GIST_ID, VIMEO_ID, YOUTUBE_ID, isSafeEmbedUrl } from './safeUrl';
import { diagramNodeView as mermaidNodeView } from '../blocks/diagram/diagramView';
import { mathNodeView } from './mathView';
import { blockMathInputRule, inlineMathInputRule } from '../blocks/math/mathInputRules';
import { mathEditCommands } from '../blocks/math/mathCommands';
import { tocNodeView } from '../blocks/toc/tocView';
import { iconAttributes, iconNodeView } from '../blocks/icons/icons';
// Blocks drawn from their HTML form alone bring their style sheets with the schema.
import '../blocks/callout/callout.css';
import '../blocks/footnotes/footnotes.css';
import '../blocks/embeds/embeds.css';
import { DEFAULT_CHART, isChartType } from '../blocks/chart/config';
import { chartNodeView } from '../blocks/chart/chartView';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    richBlocks: {
      setMermaid: (code: string) => ReturnType;
      insertBlockMath: (options: { latex: string; pos?: number }) => ReturnType;
      insertInlineMath: (options: { latex: string; pos?: number }) => ReturnType;
      setCallout: (type?: string) => ReturnType;
      toggleCallout: (type?: string) => ReturnType;
      insertTOC: () => ReturnType;
      setYouTubeVideo: (id: string) => ReturnType;
      setVimeoVideo: (id: string) => ReturnType;
      setPDF: (src: string) => ReturnType;
      setGist: (id: string, file?: string | null) => ReturnType;
      setFootnoteReference: (id: string, label: string) => ReturnType;
      setFootnoteDefinition: (id: string, label: string, text: string) => ReturnType;
      insertFontAwesomeIcon: (icon: string, style?: string) => ReturnType;
      insertChart: (chartType?: string) => ReturnType;
      setComment: (commentId: string, authorInitial?: string | null) => ReturnType;
      toggleComment: (commentId: string, authorInitial?: string | null) => ReturnType;
      unsetComment: () => ReturnType;
    };
  }
}

export const DEFAULT_MERMAID_CODE = 'flowchart TD\n  A[Start] --> B[End]';

/** Diagram code as stored in data-code: line feeds, quotes and ampersands are entity-encoded. */
export function decodeDiagramCode(code: string): string {
  return code.replace(/&#10;/g, '\n').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}


export const Mermaid = Node.create({
  name: 'mermaid',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      code: { default: DEFAULT_MERMAID_CODE },
      scale: { default: 1 },
      width: { default: '780px' },
    };
  },
  parseHTML() {
    return [
      {
        tag: 'div[data-type="mermaid"]',
        getAttrs: (el) => ({
          code: decodeDiagramCode(el.getAttribute('data-code') ?? ''),
          scale: Number(el.getAttribute('data-scale') ?? 1) || 1,
          width: el.getAttribute('data-width') ?? '780px',
        }),
      },
      {
        tag: 'pre',
        priority: 60,
        getAttrs: (el) => {
          const code = el.querySelector('code');
          const text = (code?.textContent ?? '').trim();
          if (!code || !/language-mermaid/.test(code.getAttribute('class') ?? '') || !text) return false;
          return { code: text, scale: 1, width: '780px' };
        },
      },
    ];
  },
  renderHTML({ node }) {
    return ['div', { 'data-type': 'mermaid', 'data-code': node.attrs.code, 'data-scale': String(node.attrs.scale), 'data-width': node.attrs.width }];
  },
  addNodeView() {
    return mermaidNodeView;
  },
  addCommands() {
    return {
      setMermaid:
        (code) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { code, scale: 1, width: '780px' } }),
    };
  },
});

function mathNode(kind: 'block' | 'inline') {
  const inline = kind === 'inline';
  const name = inline ? 'inlineMath' : 'blockMath';
  const tag = inline ? 'span' : 'div';
  const type = inline ? 'inline-math' : 'block-math';
  return Node.create({
    name,
    group: inline ? 'inline' : 'block',
    inline,
    atom: true,
    addAttributes() {
      return { latex: { default: '', parseHTML: (el: HTMLElement) => el.getAttribute('data-latex') ?? '', renderHTML: () => ({}) } };
    },
    parseHTML() {
      return [{ tag: `${tag}[data-type="${type}"]`, priority: 60 }];
    },
    renderHTML({ node }) {
      return [tag, { 'data-type': type, 'data-latex': node.attrs.latex }];
    },
    addInputRules() {
      return [inline ? inlineMathInputRule(this.type) : blockMathInputRule(this.type)];
    },
    addNodeView() {
      return mathNodeView(inline);
    },
    addCommands() {
      const command: RawCommands['insertBlockMath'] =
        ({ latex, pos }) =>
        ({ commands }) => {
          const content = { type: name, attrs: { latex } };
          return pos === undefined ? commands.insertContent(content) : commands.insertContentAt(pos, content);
        };
      return inline ? { insertInlineMath: command, ...mathEditCommands(name) } : { insertBlockMath: command, ...mathEditCommands(name) };
    },
  });
}

export const BlockMath = mathNode('block');
export const InlineMath = mathNode('inline');

export const Callout = Node.create({
  name: 'callout',
  group: 'block',
  content: 'block+',
  defining: true,
  addAttributes() {
    return { type: { default: 'info', parseHTML: (el) => el.getAttribute('data-callout-type') ?? 'info', renderHTML: () => ({}) } };
  },
  parseHTML() {
    return [{ tag: 'div[data-callout-type]' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    const type = String(node.attrs.type).replace(/[^\w-]/g, '');
    return ['div', mergeAttributes(HTMLAttributes, { 'data-callout-type': node.attrs.type, class: `callout callout-${type}` }), 0];
  },
  addCommands() {
    return {
      setCallout:
        (type = 'info') =>
        ({ commands }) =>
          commands.wrapIn(this.name, { type }),
      toggleCallout:
        (type = 'info') =>
        ({ commands }) =>
          commands.toggleWrap(this.name, { type }),
    };
  },
});

export const FootnoteReference = Node.create({
  name: 'footnoteReference',
  group: 'inline',
  inline: true,
  atom: true,
  addAttributes() {
    return {
      id: { default: null, parseHTML: (el) => el.getAttribute('data-footnote-id'), renderHTML: () => ({}) },
      label: { default: null, parseHTML: (el) => el.getAttribute('data-footnote-label'), renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    // Ahead of the superscript mark, which would otherwise take the element.
    return [{ tag: 'sup[data-footnote-id]', priority: 60 }];
  },
  renderHTML({ node }) {
    const { id, label } = node.attrs;
    const attrs: Record<string, string> = { class: 'footnote-ref', 'data-footnote-id': id ?? '' };
    if (label !== null) attrs['data-footnote-label'] = label;
    return ['sup', attrs, ['a', { href: `#fn-${id ?? ''}`, id: `fnref-${id ?? ''}`, class: 'footnote-ref-link' }, `[${label ?? '?'}]`]];
  },
  addCommands() {
    return {
      setFootnoteReference:
        (id, label) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { id, label } }),
    };
  },
});

export const FootnoteDefinition = Node.create({
  name: 'footnoteDefinition',
  group: 'block',
  content: 'block+',
  defining: true,
  addAttributes() {
    return {
      id: { default: null, parseHTML: (el) => el.getAttribute('data-footnote-id'), renderHTML: () => ({}) },
      label: { default: null, parseHTML: (el) => el.getAttribute('data-footnote-label'), renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-footnote-id]', contentElement: (el) => (el as HTMLElement).querySelector('.footnote-content') ?? (el as HTMLElement) }];
  },
  renderHTML({ node }) {
    const { id, label } = node.attrs;
    const attrs: Record<string, string> = { class: 'footnote-def', id: `fn-${id ?? ''}`, 'data-footnote-id': id ?? '' };
    if (label !== null) attrs['data-footnote-label'] = label;
    return ['div', attrs, ['a', { href: `#fnref-${id ?? ''}`, class: 'footnote-backref', contenteditable: 'false' }, `[${label ?? '?'}]`], ' ', ['div', { class: 'footnote-content' }, 0]];
  },
  addCommands() {
    return {
      setFootnoteDefinition:
        (id, label, text) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { id, label }, content: [{ type: 'paragraph', content: text ? [{ type: 'text', text }] : [] }] }),
    };
  },
});

export const FootnotesSection = Node.create({
  name: 'footnotesSection',
  group: 'block',
  content: 'footnoteDefinition+',
  defining: true,
  parseHTML() {
    // The separator is part of the section's drawing; read as content it became a rule inside a phantom definition.
    return [{ tag: 'div.footnotes-section' }, { tag: 'hr.footnotes-separator', ignore: true, priority: 60 }];
  },
  renderHTML() {
    return ['div', { class: 'footnotes-section' }, ['hr', { class: 'footnotes-separator' }], ['div', 0]];
  },
});

export const Toc = Node.create({
  name: 'toc',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return { placeholder: { default: true, parseHTML: () => true, renderHTML: () => ({}) } };
  },
  parseHTML() {
    return [{ tag: 'div[data-toc]' }];
  },
  renderHTML() {
    return ['div', { 'data-toc': '', class: 'toc-placeholder' }];
  },
  addNodeView() {
    return tocNodeView;
  },
  addCommands() {
    return {
      insertTOC:
        () =>
        ({ commands }) =>
          commands.insertContent({ type: this.name }),
    };
  },
});

const FRAME_DEFAULTS = { frameborder: '0', allowfullscreen: 'true' };

export const Youtube = Node.create({
  name: 'youtube',
  group: 'block',
  atom: true,
  addAttributes() {
    return {
      videoId: { default: null, parseHTML: (el) => el.getAttribute('data-video-id'), renderHTML: () => ({}) },
      width: { default: 640, renderHTML: () => ({}) },
      height: { default: 360, renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-youtube-video]' }];
  },
  renderHTML({ node }) {
    const id = YOUTUBE_ID.test(node.attrs.videoId ?? '') ? node.attrs.videoId : '';
    const width = Number(node.attrs.width) || 640;
    return [
      'div',
      { 'data-youtube-video': '', 'data-video-id': id, class: 'youtube-embed', style: `max-width: ${width}px; width: 100%;` },
      ['iframe', { ...FRAME_DEFAULTS, src: getEmbedHosts().youtubeEmbed + id, width: String(width), height: String(Number(node.attrs.height) || 360), allow: 'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture' }],
    ];
  },
  addCommands() {
    return {
      setYouTubeVideo:
        (id) =>
        ({ commands }) =>
          YOUTUBE_ID.test(id) && commands.insertContent({ type: this.name, attrs: { videoId: id } }),
    };
  },
});

export const Vimeo = Node.create({
  name: 'vimeo',
  group: 'block',
  atom: true,
  addAttributes() {
    return {
      videoId: { default: null, parseHTML: (el) => el.getAttribute('data-video-id'), renderHTML: () => ({}) },
      width: { default: 640, parseHTML: (el) => Number(el.getAttribute('width')) || 640, renderHTML: () => ({}) },
      height: { default: 360, parseHTML: (el) => Number(el.getAttribute('height')) || 360, renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-vimeo-video]' }];
  },
  renderHTML({ node }) {
    const id = VIMEO_ID.test(node.attrs.videoId ?? '') ? node.attrs.videoId : '';
    const width = Number(node.attrs.width) || 640;
    return [
      'div',
      { 'data-vimeo-video': '', 'data-video-id': id, class: 'vimeo-embed', style: `max-width: ${width}px; width: 100%;` },
      ['iframe', { ...FRAME_DEFAULTS, src: `${getEmbedHosts().vimeoPlayer}${id}?title=0&byline=0&portrait=0`, width: String(width), height: String(Number(node.attrs.height) || 360), allow: 'autoplay; fullscreen; picture-in-picture' }],
    ];
  },
  addCommands() {
    return {
      setVimeoVideo:
        (id) =>
        ({ commands }) =>
          VIMEO_ID.test(id) && commands.insertContent({ type: this.name, attrs: { videoId: id } }),
    };
  },
});

export function stripPdfBrackets(src: string): string {
  return src.replace(/^\[+/, '').replace(/\]+$/, '');
}

export const Pdf = Node.create({
  name: 'pdf',
  group: 'block',
  atom: true,
  addAttributes() {
    return {
      src: { default: null, parseHTML: (el) => el.getAttribute('data-pdf-src'), renderHTML: () => ({}) },
      width: { default: '100%', renderHTML: () => ({}) },
      height: { default: '600px', renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-pdf-embed]' }];
  },
  renderHTML({ node }) {
    const src = stripPdfBrackets(String(node.attrs.src ?? ''));
    const children: unknown[] = [];
    // Only web documents reach the outside viewer; anything else is kept as data.
    if (isSafeEmbedUrl(src)) {
      children.push(['iframe', { ...FRAME_DEFAULTS, src: `${getEmbedHosts().documentViewer}?url=${encodeURIComponent(src)}&embedded=true`, width: node.attrs.width, height: node.attrs.height }]);
    }
    return ['div', { 'data-pdf-embed': '', 'data-pdf-src': src, class: 'pdf-embed' }, ...children] as never;
  },
  addCommands() {
    return {
      setPDF:
        (src) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { src } }),
    };
  },
});

export const Gist = Node.create({
  name: 'gist',
  group: 'block',
  atom: true,
  addAttributes() {
    return {
      gistId: { default: null, parseHTML: (el) => el.getAttribute('data-gist-id'), renderHTML: () => ({}) },
      file: { default: null, parseHTML: (el) => el.getAttribute('data-gist-file'), renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-gist-embed]' }];
  },
  renderHTML({ node }) {
    const id: string = GIST_ID.test(node.attrs.gistId ?? '') ? node.attrs.gistId : '';
    const file = typeof node.attrs.file === 'string' && /^[\w.-]+$/.test(node.attrs.file) ? node.attrs.file : null;
    const attrs: Record<string, string> = { 'data-gist-embed': '', 'data-gist-id': id, class: 'gist-embed' };
    if (file) attrs['data-gist-file'] = file;
    const page = getEmbedHosts().gistBase + id;
    // GitHub's embed script would run inside the app's page; its own page is shown in a frame instead.
    const children: unknown[] = id
      ? [['iframe', { ...FRAME_DEFAULTS, class: 'gist-frame', src: `${page}.pibb${file ? `?file=${encodeURIComponent(file)}` : ''}`, width: '100%', height: '400' }], ['a', { href: page, target: '_blank', rel: 'noopener noreferrer nofollow' }, `View Gist: ${id}`]]
      : [];
    return ['div', attrs, ...children] as never;
  },
  addCommands() {
    return {
      setGist:
        (id, file = null) =>
        ({ commands }) =>
          GIST_ID.test(id) && commands.insertContent({ type: this.name, attrs: { gistId: id, file } }),
    };
  },
});

export const FontAwesomeIcon = Node.create({
  name: 'fontawesomeIcon',
  group: 'inline',
  inline: true,
  atom: true,
  addAttributes() {
    return {
      icon: { default: null, parseHTML: (el) => el.getAttribute('data-fa-icon'), renderHTML: () => ({}) },
      style: { default: 'solid', parseHTML: (el) => el.getAttribute('data-fa-style') ?? 'solid', renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'i[data-fa-icon]', priority: 60 }];
  },
  renderHTML({ node }) {
    return ['i', iconAttributes(node.attrs)];
  },
  addNodeView() {
    return iconNodeView;
  },
  addCommands() {
    return {
      insertFontAwesomeIcon:
        (icon, style = 'solid') =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { icon, style } }),
    };
  },
});

export { DEFAULT_CHART };

export const ChartBlock = Node.create({
  name: 'chartBlock',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      config: { default: JSON.stringify(DEFAULT_CHART), parseHTML: (el) => el.getAttribute('data-config') ?? JSON.stringify(DEFAULT_CHART), renderHTML: () => ({}) },
      height: { default: 320, parseHTML: (el) => parseInt(el.getAttribute('data-height') ?? '', 10) || 320, renderHTML: () => ({}) },
      width: {
        default: null,
        parseHTML: (el) => {
          const w = parseInt(el.getAttribute('data-width') ?? '', 10);
          return Number.isFinite(w) ? w : null;
        },
        renderHTML: () => ({}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="chart-block"]' }];
  },
  renderHTML({ node }) {
    const attrs: Record<string, string> = { 'data-type': 'chart-block', 'data-config': node.attrs.config, 'data-height': String(node.attrs.height) };
    if (node.attrs.width !== null) attrs['data-width'] = String(node.attrs.width);
    return ['div', attrs];
  },
  addNodeView() {
    return chartNodeView;
  },
  addCommands() {
    return {
      insertChart:
        (chartType = 'bar') =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { config: JSON.stringify({ ...DEFAULT_CHART, chartType: isChartType(chartType) ? chartType : 'bar' }) } }),
    };
  },
});

export const DocumentLink = Node.create({
  name: 'documentLink',
  group: 'inline',
  inline: true,
  atom: true,
  addAttributes() {
    return {
      documentId: { default: null, parseHTML: (el) => el.getAttribute('data-document-id'), renderHTML: () => ({}) },
      documentTitle: { default: null, parseHTML: (el) => el.getAttribute('data-document-title'), renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: 'span[data-type="document-link"]', priority: 60 }];
  },
  renderHTML({ node }) {
    return ['span', { 'data-type': 'document-link', 'data-document-id': node.attrs.documentId ?? '', 'data-document-title': node.attrs.documentTitle ?? '', class: 'document-link' }, `📄 ${node.attrs.documentTitle || 'Untitled'}`];
  },
});

export const Comment = Mark.create({
  name: 'comment',
  inclusive: false,
  addAttributes() {
    return {
      commentId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-comment-id'),
        renderHTML: (attrs) => (attrs.commentId ? { 'data-comment-id': attrs.commentId, class: 'has-comment' } : {}),
      },
      authorInitial: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-comment-author'),
        renderHTML: (attrs) => (attrs.authorInitial ? { 'data-comment-author': attrs.authorInitial } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span[data-comment-id]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', HTMLAttributes, 0];
  },
  addCommands() {
    return {
      setComment:
        (commentId, authorInitial = null) =>
        ({ commands }) =>
          commands.setMark(this.name, { commentId, authorInitial }),
      toggleComment:
        (commentId, authorInitial = null) =>
        ({ commands }) =>
          commands.toggleMark(this.name, { commentId, authorInitial }),
      unsetComment:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
    };
  },
});

