import { Extension, InputRule } from '@tiptap/core';
import type * as Y from 'yjs';
import { isAllowedImageSource } from '../../../markdown/sanitize/addressRules';
import { toAssetSource } from '../../core/assets';

// "[text](address)" not preceded by "!" or an escaping backslash; the address has no spaces or parentheses.
const LINK = /(?:^|[^!\\])(\[([^[\]]+)\]\(([^()\s]+)\))$/;
const IMAGE = /(?:^|[^\\])(!\[([^[\]]*)\]\(([^()\s]+)\))$/;

/** Web and mail addresses only: what a typed Markdown link may point at. */
export function isTypedLinkAddress(address: string): boolean {
  return /^(https?:\/\/[^/\\\s]|mailto:[^\s])/i.test(address);
}

/** Web pictures and inline pictures only; an inline one is stored with the document's assets. */
export function isTypedImageAddress(address: string): boolean {
  return /^(https?:\/\/[^/\\\s]|data:image\/)/i.test(address) && isAllowedImageSource(address, true);
}

function groupStart(match: RegExpMatchArray, from: number): number {
  return from + match[0].length - match[1].length;
}

// "[ ] " or "[x] " opening a bullet item: "- [ ] " typed at a line start.
const TASK_IN_BULLET = /^\s*\[([ xX])?\]\s$/;

/**
 * "- [ ] " typed at a line start makes a task item, as it does in Markdown:
 * "- " has already made a bullet item, so the item leaves its bullet list and
 * becomes a task.
 */
function taskFromBulletRule(): InputRule {
  return new InputRule({
    find: TASK_IN_BULLET,
    handler: ({ state, range, match, chain }) => {
      const $from = state.doc.resolve(range.from);
      const item = $from.node(-1);
      const list = $from.node(-2);
      if (!item || !list || item.type.name !== 'listItem' || list.type.name !== 'bulletList' || $from.parent.childCount > 1) return null;
      const checked = (match[1] ?? ' ').toLowerCase() === 'x';
      chain()
        .deleteRange(range)
        .liftListItem('listItem')
        .toggleTaskList()
        .updateAttributes('taskItem', { checked })
        .run();
    },
  });
}

/**
 * Markdown typed as Markdown users expect, beyond the schema's own rules:
 * "[text](https://…)" becomes a link and "![alt](address)" an image the moment
 * the closing parenthesis is typed (any other address stays as typed text),
 * and "- [ ] " makes a task item.
 */
export const MarkdownTyping = Extension.create<{ ydoc: Y.Doc | null }>({
  name: 'markdownTyping',
  addOptions() {
    return { ydoc: null };
  },
  addInputRules() {
    const { ydoc } = this.options;
    return [
      taskFromBulletRule(),
      new InputRule({
        find: IMAGE,
        handler: ({ state, range, match }) => {
          const [, , alt, address] = match;
          const image = state.schema.nodes.image;
          if (!image || !isTypedImageAddress(address)) return null;
          const src = ydoc ? toAssetSource(ydoc, address) : address;
          if (src.startsWith('data:') && !ydoc) return null;
          state.tr.replaceWith(groupStart(match, range.from), range.to, image.create({ src, alt: alt || null }));
        },
      }),
      new InputRule({
        find: LINK,
        handler: ({ state, range, match }) => {
          const [, , text, address] = match;
          const link = state.schema.marks.link;
          if (!link || !isTypedLinkAddress(address)) return null;
          const start = groupStart(match, range.from);
          const marks = state.doc.resolve(start).marks().filter((mark) => mark.type !== link);
          state.tr.replaceWith(start, range.to, state.schema.text(text, [...marks, link.create({ href: address })]));
          // Text typed after the link is not part of it.
          state.tr.removeStoredMark(link);
        },
      }),
    ];
  },
});
