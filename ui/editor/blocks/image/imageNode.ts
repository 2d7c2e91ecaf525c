import type { NodeViewRenderer } from '@tiptap/core';
import { Image, type ImageOptions } from '@tiptap/extension-image';
import type * as Y from 'yjs';
import { imageNodeView } from './imageView';

/**
 * The `image` block: block-level, base64 sources allowed, numeric width and height, and an
 * alignment kept as `data-align`. Its view needs the collaborative document to find assets.
 */
export const ImageBlock = Image.extend<ImageOptions & { ydoc: Y.Doc | null }>({
  addOptions() {
    return { ...this.parent!(), ydoc: null };
  },
  addAttributes() {
    const numeric = (name: string) => ({
      default: null,
      parseHTML: (el: HTMLElement) => {
        const value = parseInt(el.getAttribute(name) ?? '', 10);
        return Number.isFinite(value) ? value : null;
      },
    });
    return {
      ...this.parent?.(),
      width: numeric('width'),
      height: numeric('height'),
      align: { default: 'center', parseHTML: (el: HTMLElement) => el.getAttribute('data-align') ?? 'center', renderHTML: (attrs: Record<string, unknown>) => ({ 'data-align': attrs.align }) },
    };
  },
  // Typed "![alt](address)" is handled with the document's address rules and asset store
  // (markdownLinks); the stock rule would accept any address.
  addInputRules() {
    return [];
  },
  addNodeView(): NodeViewRenderer | null {
    // Without a document (a schema-only editor) the plain rendered <img> is used.
    return this.options.ydoc ? imageNodeView(this.options.ydoc, this.options.HTMLAttributes) : null;
  },
}).configure({ inline: false, allowBase64: true, HTMLAttributes: { class: 'max-w-full h-auto rounded-lg' } });
