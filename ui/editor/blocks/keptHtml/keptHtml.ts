import { Node } from '@tiptap/core';
import { isKeptHtml } from '../../../markdown';
import './keptHtml.css';

/**
 * A piece of raw HTML from the file that shows nothing but must stay in it: an
 * empty anchor (a link target) or a comment. The editor shows a small marker
 * and never runs the HTML; the Markdown writer puts it back as it was read.
 */
export const KeptHtml = Node.create({
  name: 'htmlInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return {
      html: {
        default: '',
        parseHTML: (el: HTMLElement) => el.getAttribute('data-html') ?? '',
        renderHTML: (attrs: Record<string, unknown>) => ({ 'data-html': String(attrs.html ?? '') }),
      },
    };
  },
  parseHTML() {
    // Only the shapes the Markdown reader produces: nothing else rides along into the file.
    return [{ tag: 'span[data-type="html-inline"]', priority: 100, getAttrs: (el: HTMLElement) => (isKeptHtml(el.getAttribute('data-html') ?? '') ? null : false) }];
  },
  renderHTML({ node, HTMLAttributes }) {
    const html = String(node.attrs.html ?? '');
    return ['span', { ...HTMLAttributes, 'data-type': 'html-inline', class: 'kept-html', contenteditable: 'false', title: html }];
  },
});
