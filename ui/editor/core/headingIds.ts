import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { Node as PmNode } from '@tiptap/pm/model';

export const HEADING_ID_MAX = 80;

/** The anchor form of a heading's text; never empty. */
export function slugifyHeading(text: string): string {
  const slug = text
    .toLowerCase()
    .trim()
    .replace(/[^\w\s-]/g, '')
    .replace(/\s+/g, '-')
    .replace(/-+/g, '-')
    .slice(0, HEADING_ID_MAX);
  return slug || 'heading';
}

/** Ids for headings in document order; repeats get -2, -3, ... (the first free one). */
export function assignHeadingIds(texts: readonly string[]): string[] {
  const used = new Set<string>();
  return texts.map((text) => {
    const base = slugifyHeading(text);
    let id = base;
    for (let n = 2; used.has(id); n++) id = `${base}-${n}`;
    used.add(id);
    return id;
  });
}

function headingsOf(doc: PmNode): { pos: number; node: PmNode }[] {
  const found: { pos: number; node: PmNode }[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === 'heading') found.push({ pos, node });
    return true;
  });
  return found;
}

const headingIdsKey = new PluginKey('headingIds');
const activeHeadingKey = new PluginKey('activeHeading');

/** Gives every heading a stable anchor id and marks the heading holding the selection. */
export const HeadingIds = Extension.create({
  name: 'headingIds',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: headingIdsKey,
        appendTransaction: (transactions, _old, state) => {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const headings = headingsOf(state.doc);
          const ids = assignHeadingIds(headings.map((h) => h.node.textContent));
          const tr = state.tr;
          headings.forEach((h, i) => {
            if (h.node.attrs.id !== ids[i]) tr.setNodeAttribute(h.pos, 'id', ids[i]);
          });
          if (!tr.docChanged) return null;
          // The ids are derived data: keep them out of the user's undo steps.
          tr.setMeta('addToHistory', false);
          return tr;
        },
      }),
      new Plugin({
        key: activeHeadingKey,
        props: {
          decorations: (state) => {
            const $head = state.selection.$head;
            for (let depth = $head.depth; depth > 0; depth--) {
              const node = $head.node(depth);
              if (node.type.name === 'heading') {
                const start = $head.before(depth);
                return DecorationSet.create(state.doc, [Decoration.node(start, start + node.nodeSize, { class: 'heading-active' })]);
              }
            }
            return DecorationSet.empty;
          },
        },
      }),
    ];
  },
});
