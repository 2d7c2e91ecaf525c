import type { Editor, NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { headingIndexOf } from '../../core/headingIds';
import './toc.css';

export const TOC_TITLE = 'Table of Contents';
export const TOC_EMPTY_TEXT = 'No headings found. Add headings to your document to generate a table of contents.';

export interface TocEntry {
  level: number;
  text: string;
  /** Link target without "#": the heading's id, or "heading-<pos>" before it has one. */
  target: string;
  pos: number;
}

/** Every heading of the document, in order. Text blocks are not entered: headings hold no blocks. */
export function collectHeadings(doc: PMNode): TocEntry[] {
  const entries: TocEntry[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === 'heading') {
      const id = typeof node.attrs.id === 'string' && node.attrs.id ? node.attrs.id : `heading-${pos}`;
      entries.push({ level: Number(node.attrs.level) || 1, text: node.textContent, target: id, pos });
      return false;
    }
    return !node.isTextblock && !node.isAtom;
  });
  return entries;
}

/**
 * Puts the cursor in the first heading whose text equals `text` and scrolls it into view.
 * Headings with equal text all lead to the first one, as the links carry only the text.
 */
export function jumpToHeading(editor: Editor, text: string): boolean {
  const target = collectHeadings(editor.state.doc).find((entry) => entry.text === text);
  if (!target) return false;
  // Focus first: an unfocused editor keeps its selection out of the page's selection.
  editor.view.focus();
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, target.pos + 1)).scrollIntoView());
  const dom = editor.view.nodeDOM(target.pos);
  if (dom instanceof HTMLElement && typeof dom.scrollIntoView === 'function') dom.scrollIntoView({ behavior: 'smooth', block: 'start' });
  return true;
}

/** The table of contents, drawn from the document's headings and redrawn after every change. */
export const tocNodeView: NodeViewRenderer = ({ editor }) => {
  const dom = document.createElement('div');
  dom.className = 'toc-block';
  dom.setAttribute('data-toc', '');
  dom.contentEditable = 'false';
  const title = document.createElement('div');
  title.className = 'toc-title';
  title.textContent = TOC_TITLE;
  const list = document.createElement('nav');
  list.className = 'toc-list';
  list.setAttribute('aria-label', TOC_TITLE);
  dom.append(title, list);

  let drawn = '';
  let drawnGeneration: number | null = null;
  const draw = () => {
    // The heading index tells whether any heading came, went or changed since the last
    // drawing; a keystroke in a paragraph of a long document then costs no rescan here.
    const index = headingIndexOf(editor.state);
    if (index && !index.initial && index.generation === drawnGeneration) return;
    const entries = collectHeadings(editor.state.doc);
    // Targets made from positions move with every edit: such a list is checked each time.
    drawnGeneration = index && entries.every((entry) => entry.target !== `heading-${entry.pos}`) ? index.generation : null;
    // Typing elsewhere changes positions only; the list is rebuilt when what it shows changes.
    const key = JSON.stringify(entries.map(({ level, text, target }) => [level, text, target]));
    if (key === drawn) return;
    drawn = key;
    if (!entries.length) {
      const empty = document.createElement('p');
      empty.className = 'toc-empty';
      empty.textContent = TOC_EMPTY_TEXT;
      list.replaceChildren(empty);
      return;
    }
    list.replaceChildren(
      ...entries.map((entry) => {
        const link = document.createElement('a');
        link.className = `toc-link toc-level-${entry.level}`;
        link.href = `#${entry.target}`;
        link.textContent = entry.text;
        return link;
      }),
    );
  };
  draw();

  list.addEventListener('click', (event) => {
    const link = (event.target as Element).closest?.('a.toc-link');
    if (!link) return;
    event.preventDefault();
    jumpToHeading(editor, link.textContent ?? '');
  });

  const onTransaction = ({ transaction }: { transaction: { docChanged: boolean } }) => {
    if (transaction.docChanged) draw();
  };
  editor.on('transaction', onTransaction);

  return {
    dom,
    update: (updated) => updated.type.name === 'toc',
    stopEvent: (event) => list.contains(event.target as Node),
    ignoreMutation: () => true,
    destroy: () => {
      editor.off('transaction', onTransaction);
    },
  };
};
