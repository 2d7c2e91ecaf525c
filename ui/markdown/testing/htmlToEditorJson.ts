import { markRank, type EditorMark, type EditorNode } from '../types';

/**
 * Test-only reader from the converter's HTML to the editor's JSON, following
 * the editor schema (node and mark names, attributes and their defaults, mark
 * order) and the editor framework's white-space rules, so round trips can be
 * checked without a live editor.
 */

const INLINE_TAGS = new Set(['STRONG', 'B', 'EM', 'I', 'S', 'DEL', 'STRIKE', 'CODE', 'U', 'MARK', 'SUP', 'SUB', 'A', 'BR', 'SPAN', '#text']);

function isInline(node: Node): boolean {
  if (node.nodeType === 3) return true;
  if (node.nodeType !== 1) return false;
  const el = node as Element;
  if (el.nodeName === 'IMG') return false;
  return INLINE_TAGS.has(el.nodeName);
}

function markFor(el: Element): EditorMark | null {
  switch (el.nodeName) {
    case 'STRONG':
    case 'B':
      return { type: 'bold' };
    case 'EM':
    case 'I':
      return { type: 'italic' };
    case 'S':
    case 'DEL':
    case 'STRIKE':
      return { type: 'strike' };
    case 'CODE':
      return { type: 'code' };
    case 'U':
      return { type: 'underline' };
    case 'MARK':
      return { type: 'highlight' };
    case 'SUP':
      return { type: 'superscript' };
    case 'SUB':
      return { type: 'subscript' };
    case 'A':
      return { type: 'link', attrs: { href: el.getAttribute('href'), title: el.getAttribute('title') } };
    default:
      return null;
  }
}

function sameMarks(a: EditorMark[] | undefined, b: EditorMark[] | undefined): boolean {
  return JSON.stringify(a ?? []) === JSON.stringify(b ?? []);
}

class InlineCollector {
  nodes: EditorNode[] = [];
  private afterBreak = false;

  addText(raw: string, marks: EditorMark[], preserve: boolean): void {
    let text = preserve ? raw : raw.replace(/[ \t\r\n\f]+/g, ' ');
    if (!preserve && text.startsWith(' ')) {
      const last = this.nodes[this.nodes.length - 1];
      if (!last || this.afterBreak || (last.type === 'text' && /\s$/.test(last.text ?? ''))) text = text.slice(1);
    }
    if (!text) return;
    this.afterBreak = false;
    const sorted = [...marks].sort((x, y) => markRank(x.type) - markRank(y.type));
    const last = this.nodes[this.nodes.length - 1];
    if (last && last.type === 'text' && sameMarks(last.marks, sorted)) {
      last.text += text;
      return;
    }
    const node: EditorNode = { type: 'text', text };
    if (sorted.length) node.marks = sorted;
    this.nodes.push(node);
  }

  addNode(node: EditorNode): void {
    this.afterBreak = node.type === 'hardBreak';
    this.nodes.push(node);
  }

  finish(): EditorNode[] {
    const last = this.nodes[this.nodes.length - 1];
    if (last && last.type === 'text') {
      last.text = (last.text ?? '').replace(/[ \t\r\n\f]+$/, '');
      if (!last.text) this.nodes.pop();
    }
    return this.nodes;
  }
}

function collectInline(node: Node, marks: EditorMark[], out: InlineCollector): void {
  if (node.nodeType === 3) {
    out.addText(node.nodeValue ?? '', marks, false);
    return;
  }
  if (node.nodeType !== 1) return;
  const el = node as Element;
  if (el.nodeName === 'BR') return out.addNode({ type: 'hardBreak' });
  if (el.nodeName === 'SPAN' && el.getAttribute('data-type') === 'inline-math') {
    return out.addNode({ type: 'inlineMath', attrs: { latex: el.getAttribute('data-latex') ?? '' } });
  }
  if (el.nodeName === 'SPAN' && el.getAttribute('data-type') === 'document-link') {
    return out.addNode({ type: 'documentLink', attrs: { documentId: el.getAttribute('data-document-id'), documentTitle: el.getAttribute('data-document-title') } });
  }
  if (el.nodeName === 'SUP' && el.hasAttribute('data-footnote-id')) {
    return out.addNode({ type: 'footnoteReference', attrs: { id: el.getAttribute('data-footnote-id'), label: el.getAttribute('data-footnote-label') } });
  }
  if (el.nodeName === 'I' && el.hasAttribute('data-fa-icon')) {
    return out.addNode({ type: 'fontawesomeIcon', attrs: { icon: el.getAttribute('data-fa-icon'), style: el.getAttribute('data-fa-style') ?? 'solid' } });
  }
  const mark = markFor(el);
  const inner = mark ? [...marks.filter((m) => m.type !== mark.type), mark] : marks;
  if (mark?.type === 'code') {
    out.addText(el.textContent ?? '', [mark], true);
    return;
  }
  for (const child of Array.from(el.childNodes)) collectInline(child, inner, out);
}

function inlineOf(nodes: Node[]): EditorNode[] {
  const out = new InlineCollector();
  for (const node of nodes) collectInline(node, [], out);
  return out.finish();
}

function paragraph(content: EditorNode[]): EditorNode {
  return content.length ? { type: 'paragraph', content } : { type: 'paragraph' };
}

/** Blocks of a container; runs of inline content become paragraphs (white space between blocks is dropped). */
function blocksOf(parent: Element): EditorNode[] {
  const out: EditorNode[] = [];
  let run: Node[] = [];
  const flush = () => {
    if (run.length === 0) return;
    const content = inlineOf(run);
    if (content.length) out.push(paragraph(content));
    run = [];
  };
  for (const child of Array.from(parent.childNodes)) {
    if (isInline(child)) {
      run.push(child);
      continue;
    }
    flush();
    if (child.nodeType === 1) out.push(...blockOf(child as Element));
  }
  flush();
  return out;
}

function itemContent(li: Element): EditorNode[] {
  const content = blocksOf(li);
  if (content.length === 0 || content[0].type !== 'paragraph') content.unshift({ type: 'paragraph' });
  return content;
}

function decodeDiagramCode(code: string): string {
  return code.replace(/&#10;/g, '\n').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

function blockOf(el: Element): EditorNode[] {
  const a = (name: string) => el.getAttribute(name);
  switch (el.nodeName) {
    case 'P': {
      // Block nodes (images) split the paragraph, as the editor's parser does.
      const parts = blocksOf(el);
      return parts.length ? parts : [paragraph([])];
    }
    case 'H1':
    case 'H2':
    case 'H3':
    case 'H4':
    case 'H5':
    case 'H6': {
      const content = inlineOf(Array.from(el.childNodes));
      const node: EditorNode = { type: 'heading', attrs: { level: Number(el.nodeName[1]) } };
      if (content.length) node.content = content;
      return [node];
    }
    case 'UL':
      if (a('data-type') === 'taskList') {
        return [{
          type: 'taskList',
          content: Array.from(el.children).map((li) => ({ type: 'taskItem', attrs: { checked: li.getAttribute('data-checked') === 'true' }, content: itemContent(li) })),
        }];
      }
      return [{ type: 'bulletList', content: Array.from(el.children).map((li) => ({ type: 'listItem', content: itemContent(li) })) }];
    case 'OL':
      return [{
        type: 'orderedList',
        attrs: { start: Number(a('start') ?? 1) },
        content: Array.from(el.children).map((li) => ({ type: 'listItem', content: itemContent(li) })),
      }];
    case 'BLOCKQUOTE':
      return [{ type: 'blockquote', attrs: { type: a('data-blockquote-type') ?? 'default' }, content: blocksOf(el) }];
    case 'PRE': {
      const code = el.querySelector('code');
      const cls = code?.getAttribute('class') ?? '';
      const text = (code ?? el).textContent ?? '';
      if (/language-mermaid/.test(cls) && text.trim()) {
        return [{ type: 'mermaid', attrs: { code: text.trim(), scale: 1, width: '780px' } }];
      }
      const lang = /language-(\S+)/.exec(cls)?.[1] ?? null;
      const node: EditorNode = { type: 'codeBlock', attrs: { language: lang } };
      if (text) node.content = [{ type: 'text', text }];
      return [node];
    }
    case 'HR':
      return [{ type: 'horizontalRule' }];
    case 'IMG':
      return [{
        type: 'image',
        attrs: {
          src: a('src'),
          alt: a('alt'),
          title: a('title'),
          width: a('width') === null ? null : Number(a('width')),
          height: a('height') === null ? null : Number(a('height')),
          align: a('data-align') ?? 'center',
        },
      }];
    case 'TABLE':
      return [{
        type: 'table',
        content: Array.from(el.querySelectorAll('tr')).map((tr) => ({
          type: 'tableRow',
          content: Array.from(tr.children).map((cell) => {
            const content = blocksOf(cell);
            return {
              type: cell.nodeName === 'TH' ? 'tableHeader' : 'tableCell',
              attrs: { textAlign: cell.getAttribute('data-align') },
              content: content.length ? content : [{ type: 'paragraph' }],
            };
          }),
        })),
      }];
    case 'DETAILS': {
      const summary = el.querySelector(':scope > summary');
      const body = el.querySelector(':scope > div[data-type="detailsContent"]');
      const summaryContent = summary ? inlineOf(Array.from(summary.childNodes)) : [];
      const bodyContent = body ? blocksOf(body) : [];
      return [{
        type: 'details',
        attrs: { open: el.hasAttribute('open') || !el.hasAttribute('data-closed') },
        content: [
          summaryContent.length ? { type: 'detailsSummary', content: summaryContent } : { type: 'detailsSummary' },
          { type: 'detailsContent', content: bodyContent.length ? bodyContent : [{ type: 'paragraph' }] },
        ],
      }];
    }
    case 'DIV': {
      const type = a('data-type');
      if (type === 'mermaid') {
        return [{ type: 'mermaid', attrs: { code: decodeDiagramCode(a('data-code') ?? ''), scale: Number(a('data-scale') ?? 1), width: a('data-width') ?? '780px' } }];
      }
      if (type === 'block-math') return [{ type: 'blockMath', attrs: { latex: a('data-latex') ?? '' } }];
      if (type === 'chart-block') {
        return [{ type: 'chartBlock', attrs: { config: a('data-config'), width: a('data-width') === null ? null : Number(a('data-width')), height: Number(a('data-height') ?? 320) } }];
      }
      if (el.hasAttribute('data-callout-type')) return [{ type: 'callout', attrs: { type: a('data-callout-type') }, content: blocksOf(el) }];
      if (el.hasAttribute('data-youtube-video')) return [{ type: 'youtube', attrs: { videoId: a('data-video-id') } }];
      if (el.hasAttribute('data-vimeo-video')) return [{ type: 'vimeo', attrs: { videoId: a('data-video-id') } }];
      if (el.hasAttribute('data-gist-embed')) return [{ type: 'gist', attrs: { gistId: a('data-gist-id') } }];
      if (el.hasAttribute('data-pdf-embed')) return [{ type: 'pdf', attrs: { src: a('data-pdf-src') } }];
      if (el.hasAttribute('data-toc')) return [{ type: 'toc' }];
      if (el.hasAttribute('data-footnote-id')) {
        const body = el.querySelector('.footnote-content') ?? el;
        return [{ type: 'footnoteDefinition', attrs: { id: a('data-footnote-id'), label: a('data-footnote-label') }, content: blocksOf(body) }];
      }
      return blocksOf(el);
    }
    default:
      return blocksOf(el);
  }
}

/** htmlToEditorJson reads HTML into the editor's JSON document. */
export function htmlToEditorJson(html: string): EditorNode {
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
  const content = blocksOf(doc.body);
  return { type: 'doc', content: content.length ? content : [{ type: 'paragraph' }] };
}
