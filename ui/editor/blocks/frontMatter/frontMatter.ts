import { Node } from '@tiptap/core';
import './frontMatter.css';

/**
 * The metadata block at the top of a file (front matter). The editor shows it
 * as it is and does not edit it: its text belongs to the tools that read the
 * file, so it is written back byte for byte.
 */
export const FrontMatter = Node.create({
  name: 'frontMatter',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: false,
  addAttributes() {
    return {
      source: {
        default: '',
        parseHTML: (el: HTMLElement) => el.getAttribute('data-source') ?? el.textContent ?? '',
        renderHTML: (attrs: Record<string, unknown>) => ({ 'data-source': String(attrs.source ?? '') }),
      },
    };
  },
  parseHTML() {
    // Ahead of the code block, which takes every `pre`.
    return [{ tag: 'pre[data-type="front-matter"]', priority: 100 }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      'pre',
      { ...HTMLAttributes, 'data-type': 'front-matter', class: 'front-matter', contenteditable: 'false', title: 'Front matter (kept as written)' },
      String(node.attrs.source ?? ''),
    ];
  },
});
