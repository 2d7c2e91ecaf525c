import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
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

/**
 * Ids for headings in document order; repeats get -2, -3, ... (the first free one).
 * `slugged` says the texts are already in their anchor form.
 */
export function assignHeadingIds(texts: readonly string[], slugged = false): string[] {
  const used = new Set<string>();
  return texts.map((text) => {
    const base = slugged ? text : slugifyHeading(text);
    let id = base;
    for (let n = 2; used.has(id); n++) id = `${base}-${n}`;
    used.add(id);
    return id;
  });
}

/** Every heading of the document with its position, in document order (a full scan). */
export function headingsOf(doc: PmNode): { pos: number; node: PmNode }[] {
  const found: { pos: number; node: PmNode }[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === 'heading') found.push({ pos, node });
    return true;
  });
  return found;
}

/** One heading as the index knows it; `slug` is derived from `text`, `id` is the node's current attribute. */
export interface IndexedHeading {
  pos: number;
  size: number;
  text: string;
  slug: string;
  id: unknown;
}

/**
 * The document's headings, kept up to date through each transaction's mapping so a
 * keystroke in a large document looks only at the ranges it changed. `generation`
 * moves whenever a heading came, went or was touched: while it stands still the ids
 * assigned before still hold. `initial` marks the index built with the state, whose
 * ids nobody has checked yet.
 */
export interface HeadingIndex {
  headings: IndexedHeading[];
  generation: number;
  initial: boolean;
}

function indexed(node: PmNode, pos: number): IndexedHeading {
  const text = node.textContent;
  return { pos, size: node.nodeSize, text, slug: slugifyHeading(text), id: node.attrs.id };
}

export function indexHeadings(doc: PmNode): HeadingIndex {
  return { headings: headingsOf(doc).map(({ pos, node }) => indexed(node, pos)), generation: 0, initial: true };
}

/** Ranges of `tr.doc` that the transaction's steps touched, widened by one so boundaries count as touched. */
function touchedRanges(tr: Transaction): [number, number][] {
  const ranges: [number, number][] = [];
  const maps = tr.mapping.maps;
  tr.steps.forEach((step, i) => {
    const after = tr.mapping.slice(i + 1);
    const add = (from: number, to: number) => ranges.push([after.map(from, -1) - 1, after.map(to, 1) + 1]);
    let mapped = false;
    maps[i].forEach((_oldFrom, _oldTo, from, to) => {
      mapped = true;
      add(from, to);
    });
    if (mapped) return;
    // Steps that change attributes or marks move nothing, so their map is empty: use their own place.
    const { pos, from, to } = step as unknown as { pos?: number; from?: number; to?: number };
    if (typeof pos === 'number') add(pos, pos + 1);
    else if (typeof from === 'number' && typeof to === 'number') add(from, to);
    else add(0, tr.doc.content.size);
  });
  return ranges;
}

/** The index after `tr`: unchanged headings are mapped, the touched ranges are scanned again. */
export function updateHeadingIndex(index: HeadingIndex, tr: Transaction): HeadingIndex {
  if (!tr.docChanged) return index;
  const size = tr.doc.content.size;
  const ranges = touchedRanges(tr).map(([from, to]) => [Math.max(0, from), Math.min(size, to)] as [number, number]);
  // Overlap in the sense of nodesBetween, so every heading dropped here is found again by the rescan below.
  const touched = (from: number, to: number) => ranges.some(([a, b]) => from < b && to > a);
  let changed = false;
  const kept: IndexedHeading[] = [];
  for (const heading of index.headings) {
    const start = tr.mapping.mapResult(heading.pos, 1);
    const end = tr.mapping.mapResult(heading.pos + heading.size, -1);
    const pos = start.pos;
    if (start.deleted || end.deleted || end.pos - pos !== heading.size || touched(pos, pos + heading.size)) {
      changed = true;
      continue;
    }
    kept.push(pos === heading.pos ? heading : { ...heading, pos });
  }
  const found = new Map<number, IndexedHeading>();
  for (const [from, to] of ranges) {
    tr.doc.nodesBetween(from, to, (node, pos) => {
      if (node.type.name !== 'heading') return true;
      if (!found.has(pos)) found.set(pos, indexed(node, pos));
      // Headings hold inline content only: nothing below can be a heading.
      return false;
    });
  }
  const keptAt = new Set(kept.map((h) => h.pos));
  const added = [...found.values()].filter((h) => !keptAt.has(h.pos));
  const headings = added.length ? [...kept, ...added].sort((a, b) => a.pos - b.pos) : kept;
  return { headings, generation: changed || added.length > 0 ? index.generation + 1 : index.generation, initial: false };
}

const headingIdsKey = new PluginKey<HeadingIndex>('headingIds');
const activeHeadingKey = new PluginKey('activeHeading');

/** The heading index of an editor state (for tests and tools). */
export function headingIndexOf(state: EditorState): HeadingIndex | undefined {
  return headingIdsKey.getState(state);
}

/** Gives every heading a stable anchor id and marks the heading holding the selection. */
export const HeadingIds = Extension.create({
  name: 'headingIds',
  addProseMirrorPlugins() {
    return [
      new Plugin<HeadingIndex>({
        key: headingIdsKey,
        state: {
          init: (_config, state) => indexHeadings(state.doc),
          apply: (tr, index) => updateHeadingIndex(index, tr),
        },
        appendTransaction: (transactions, oldState, state) => {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const before = headingIdsKey.getState(oldState);
          const index = headingIdsKey.getState(state);
          if (!index) return null;
          // No heading came, went or changed: the ids assigned last time still hold.
          if (before && !before.initial && before.generation === index.generation) return null;
          const ids = assignHeadingIds(index.headings.map((h) => h.slug), true);
          const tr = state.tr;
          index.headings.forEach((h, i) => {
            if (h.id !== ids[i]) tr.setNodeAttribute(h.pos, 'id', ids[i]);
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
