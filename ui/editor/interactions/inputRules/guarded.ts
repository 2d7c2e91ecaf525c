import { InputRule } from '@tiptap/core';
import { insideOpenMath } from './mathContext';

/** The same rule, silent while a formula on the line is still open. */
export function outsideMath(rule: InputRule): InputRule {
  return new InputRule({
    find: rule.find,
    undoable: rule.undoable,
    handler: (props) => {
      const input = typeof props.match.input === 'string' ? props.match.input : '';
      // The match covers the typed character; the formula check looks at what came before the match.
      const before = input.slice(0, props.match.index ?? input.length);
      if (insideOpenMath(before)) return null;
      return rule.handler(props);
    },
  });
}
