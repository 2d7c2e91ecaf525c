import { Extension, textInputRule } from '@tiptap/core';
import { outsideMath } from './guarded';

/** Each emoticon and the emoji it becomes. */
export const EMOTICONS: readonly (readonly [string, string])[] = [
  [':-)', '🙂'],
  [':)', '🙂'],
  [':-D', '😄'],
  [':D', '😄'],
  [':-(', '🙁'],
  [':(', '🙁'],
  [';-)', '😉'],
  [';)', '😉'],
  [':-P', '😛'],
  [':-p', '😛'],
  [':P', '😛'],
  [':p', '😛'],
  [':-O', '😮'],
  [':-o', '😮'],
  [':O', '😮'],
  [':o', '😮'],
  [':-|', '😐'],
  [':|', '😐'],
  [":'(", '😢'],
  // Smart quotes turn the apostrophe round before the parenthesis arrives.
  [':’(', '😢'],
  ['xD', '😆'],
  ['XD', '😆'],
  ['</3', '💔'],
  ['<3', '❤️'],
];

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** Emoticons typed at a line start or after white space become emoji as their last character is typed. */
export const EmoticonInputRules = Extension.create({
  name: 'emoticonInputRules',
  addInputRules() {
    return EMOTICONS.map(([typed, emoji]) => outsideMath(textInputRule({ find: new RegExp(`(?:^|\\s)(${escapeRegExp(typed)})$`), replace: emoji })));
  },
});
