import type { NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import './details.css';

export const DETAILS_ARROW = '▶';

/**
 * A collapsible section: the arrow in front of the summary flips `open`, and the content's
 * visibility follows `data-open` (by style sheet, so hidden content stays in the document).
 * In a read-only editor the arrow still folds the section for the reader, without writing.
 */
export const detailsNodeView: NodeViewRenderer = ({ node, editor, getPos }) => {
  let current: PMNode = node;
  let shownOpen = Boolean(node.attrs.open);

  const dom = document.createElement('div');
  dom.className = 'details-block';
  dom.setAttribute('data-type', 'details');

  const arrow = document.createElement('button');
  arrow.type = 'button';
  arrow.className = 'details-arrow';
  arrow.contentEditable = 'false';
  arrow.textContent = DETAILS_ARROW;

  const body = document.createElement('div');
  body.className = 'details-body';
  dom.append(arrow, body);

  const show = (open: boolean) => {
    shownOpen = open;
    dom.setAttribute('data-open', String(open));
    arrow.classList.toggle('open', open);
    arrow.setAttribute('aria-expanded', String(open));
    arrow.setAttribute('aria-label', open ? 'Collapse section' : 'Expand section');
  };
  show(shownOpen);

  // Keep the text selection where it is when the arrow is pressed.
  arrow.addEventListener('mousedown', (event) => event.preventDefault());
  arrow.addEventListener('click', (event) => {
    event.preventDefault();
    const pos = typeof getPos === 'function' ? getPos() : undefined;
    if (!editor.isEditable || typeof pos !== 'number') {
      show(!shownOpen);
      return;
    }
    editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { ...current.attrs, open: !current.attrs.open }));
  });

  return {
    dom,
    contentDOM: body,
    update: (updated) => {
      if (updated.type !== current.type) return false;
      if (updated.attrs.open !== current.attrs.open) show(Boolean(updated.attrs.open));
      current = updated;
      return true;
    },
    stopEvent: (event) => arrow.contains(event.target as Node),
    ignoreMutation: (mutation) => mutation.type !== 'selection' && !body.contains(mutation.target),
  };
};
