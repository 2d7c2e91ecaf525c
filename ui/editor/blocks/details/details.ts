import { Details, DetailsContent, DetailsSummary } from '@tiptap/extension-details';
import { detailsNodeView } from './detailsView';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    collapsibleDetails: {
      /** Inserts an open section with the summary "Click to expand" and one empty paragraph. */
      insertDetails: () => ReturnType;
    };
  }
}

export const DEFAULT_DETAILS_SUMMARY = 'Click to expand';

/**
 * Open unless the element says otherwise: the `open` attribute wins, then `data-closed`
 * (written by the Markdown form), then `data-open="false"` (written by this node's own HTML, so a
 * closed section copied and pasted stays closed).
 */
export function readDetailsOpen(element: HTMLElement): boolean {
  if (element.hasAttribute('open')) return true;
  if (element.hasAttribute('data-closed')) return false;
  return element.getAttribute('data-open') !== 'false';
}

export const CollapsibleDetails = Details.extend({
  addOptions() {
    return { ...this.parent!(), persist: true, HTMLAttributes: { 'data-type': 'details' } };
  },
  addAttributes() {
    return {
      open: {
        default: true,
        parseHTML: readDetailsOpen,
        renderHTML: (attrs: Record<string, unknown>) => (attrs.open ? { open: '', 'data-open': 'true' } : { 'data-open': 'false' }),
      },
    };
  },
  addNodeView() {
    return detailsNodeView;
  },
  addCommands() {
    return {
      ...this.parent?.(),
      insertDetails:
        () =>
        ({ commands }) =>
          commands.insertContent({
            type: this.name,
            attrs: { open: true },
            content: [
              { type: 'detailsSummary', content: [{ type: 'text', text: DEFAULT_DETAILS_SUMMARY }] },
              { type: 'detailsContent', content: [{ type: 'paragraph' }] },
            ],
          }),
    };
  },
});

export { DetailsSummary };

/** The section's view hides the content by style sheet, so the content needs no view of its own. */
export const CollapsibleDetailsContent = DetailsContent.extend({
  addNodeView: null,
});
