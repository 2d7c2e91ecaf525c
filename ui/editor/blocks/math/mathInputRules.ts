import { InputRule } from '@tiptap/core';
import type { NodeType } from '@tiptap/pm/model';

/** "$$x$$" just typed, x without "$" or a line feed, not directly after another "$". */
export const INLINE_MATH_INPUT = /(?<!\$)\$\$([^$\n]+)\$\$$/;

/** "$$$x$$$" filling a whole block. */
export const BLOCK_MATH_INPUT = /^\$\$\$([^$]+)\$\$\$$/;

/** Turns "$$x$$" into inline math, unless a "$" follows it (then it is the start of "$$$"). */
export function inlineMathInputRule(type: NodeType): InputRule {
  return new InputRule({
    find: INLINE_MATH_INPUT,
    handler: ({ state, range, match }) => {
      if (state.doc.textBetween(range.to, Math.min(range.to + 1, state.doc.content.size), '\n', '\n') === '$') return null;
      state.tr.replaceWith(range.from, range.to, type.create({ latex: match[1] }));
    },
  });
}

/** Turns a block that reads "$$$x$$$" (and nothing else) into display math. */
export function blockMathInputRule(type: NodeType): InputRule {
  return new InputRule({
    find: BLOCK_MATH_INPUT,
    handler: ({ state, range, match }) => {
      const $from = state.doc.resolve(range.from);
      const parent = $from.parent;
      if (!parent.isTextblock || range.from !== $from.start() || range.to !== $from.end()) return null;
      if (!$from.node(-1).canReplaceWith($from.index(-1), $from.indexAfter(-1), type)) return null;
      state.tr.replaceWith($from.before(), $from.after(), type.create({ latex: match[1] }));
    },
  });
}
