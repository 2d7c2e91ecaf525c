import { Typography } from '@tiptap/extension-typography';
import { outsideMath } from './guarded';

/** Smart typography (dashes, quotes, arrows, fractions...), kept out of formulas being typed. */
export const SmartTypography = Typography.extend({
  addInputRules() {
    return (this.parent?.() ?? []).map(outsideMath);
  },
});

/** The replacements as the shortcut panel lists them. */
export const TYPOGRAPHY_TABLE: readonly (readonly [string, string])[] = [
  ['--', '—'],
  ['...', '…'],
  ['"text"', '“text”'],
  ["'text'", '‘text’'],
  ['<- / ->', '← / →'],
  ['(c) (tm) (sm) (r)', '© ™ ℠ ®'],
  ['1/2 1/4 3/4', '½ ¼ ¾'],
  ['+/- !=', '± ≠'],
  ['<< >>', '« »'],
  ['2x3', '2×3'],
  ['^2 ^3', '² ³'],
];
