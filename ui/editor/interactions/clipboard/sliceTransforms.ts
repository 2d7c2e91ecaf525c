import { Fragment, Slice, type Node as PmNode } from '@tiptap/pm/model';
import type * as Y from 'yjs';
import { isDataImageUri, storeImageAsset } from '../../core/assets';

export const COMMENTS_MAP = 'comments';

function mapFragment(fragment: Fragment, map: (node: PmNode) => PmNode): Fragment {
  const nodes: PmNode[] = [];
  fragment.forEach((child) => nodes.push(map(child.content.size ? child.copy(mapFragment(child.content, map)) : child)));
  return Fragment.fromArray(nodes);
}

/**
 * Content arriving by paste or drop, made fit for this document: inline
 * pictures move into its assets, and comment marks whose thread this
 * document does not hold are dropped (they would point at nothing, or at
 * someone else's thread).
 */
export function adoptPastedSlice(slice: Slice, ydoc: Y.Doc | null): Slice {
  const comments = ydoc?.getMap(COMMENTS_MAP);
  const content = mapFragment(slice.content, (node) => {
    let out = node;
    if (ydoc && node.type.name === 'image' && isDataImageUri(node.attrs.src as string)) {
      out = node.type.create({ ...node.attrs, src: storeImageAsset(ydoc, node.attrs.src as string) }, node.content, node.marks);
    }
    const marks = out.marks.filter((mark) => mark.type.name !== 'comment' || (comments?.has(String(mark.attrs.commentId)) ?? false));
    return marks.length === out.marks.length ? out : out.mark(marks);
  });
  return new Slice(content, slice.openStart, slice.openEnd);
}
