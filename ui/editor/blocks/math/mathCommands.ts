import type { CommandProps } from '@tiptap/core';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    mathEditing: {
      /** Replaces the LaTeX of the display math at `pos` (default: the selection). */
      updateBlockMath: (options?: { latex?: string; pos?: number }) => ReturnType;
      updateInlineMath: (options?: { latex?: string; pos?: number }) => ReturnType;
      /** Removes the display math at `pos` (default: the selection). */
      deleteBlockMath: (options?: { pos?: number }) => ReturnType;
      deleteInlineMath: (options?: { pos?: number }) => ReturnType;
    };
  }
}

type MathNodeName = 'blockMath' | 'inlineMath';

function mathAt({ state, tr }: CommandProps, name: MathNodeName, pos: number | undefined) {
  const at = pos ?? state.selection.from;
  const node = at >= 0 && at <= tr.doc.content.size ? tr.doc.nodeAt(at) : null;
  return node && node.type.name === name ? { at, node } : null;
}

/** Update and delete commands of one math node type; both refuse a position that holds something else. */
export function mathEditCommands(name: MathNodeName) {
  const update =
    (options?: { latex?: string; pos?: number }) =>
    (props: CommandProps): boolean => {
      const found = mathAt(props, name, options?.pos);
      if (!found) return false;
      props.tr.setNodeMarkup(found.at, undefined, { ...found.node.attrs, latex: options?.latex ?? found.node.attrs.latex });
      return true;
    };
  const remove =
    (options?: { pos?: number }) =>
    (props: CommandProps): boolean => {
      const found = mathAt(props, name, options?.pos);
      if (!found) return false;
      props.tr.delete(found.at, found.at + found.node.nodeSize);
      return true;
    };
  return name === 'blockMath' ? { updateBlockMath: update, deleteBlockMath: remove } : { updateInlineMath: update, deleteInlineMath: remove };
}
