import { Extension, type Editor, type Range } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import { Suggestion, type SuggestionProps } from '@tiptap/suggestion';
import { filterSlashItems, runSlashItem, slashItems, type SlashDialogs, type SlashItem } from './slashItems';
import './slashMenu.css';
import { suggestionMenuRenderer } from './menuRenderer';

export const slashKey = new PluginKey('slashCommand');

/** The open menu: its rows, the highlighted one, and what Enter runs. */
export class SlashMenu {
  readonly element: HTMLDivElement;
  private items: SlashItem[] = [];
  private selected = 0;
  private props: SuggestionProps<SlashItem, SlashItem> | null = null;

  constructor() {
    this.element = document.createElement('div');
    this.element.className = 'slash-menu';
    this.element.setAttribute('role', 'listbox');
  }

  update(props: SuggestionProps<SlashItem, SlashItem>): void {
    this.props = props;
    this.items = props.items;
    this.selected = 0;
    this.draw();
    const rect = props.clientRect?.();
    if (rect) {
      this.element.style.left = `${rect.left + window.scrollX}px`;
      this.element.style.top = `${rect.bottom + window.scrollY + 4}px`;
    }
  }

  get selectedTitle(): string | null {
    return this.items[this.selected]?.title ?? null;
  }

  /** True when the key was the menu's; with no rows the menu is closed and keys keep their meaning. */
  keyDown(event: KeyboardEvent): boolean {
    if (this.items.length === 0) return false;
    if (event.key === 'ArrowDown') this.selected = (this.selected + 1) % this.items.length;
    else if (event.key === 'ArrowUp') this.selected = (this.selected - 1 + this.items.length) % this.items.length;
    else if (event.key === 'Enter') {
      this.choose(this.selected);
      return true;
    } else return false;
    this.draw();
    return true;
  }

  private choose(index: number): void {
    const item = this.items[index];
    if (item && this.props) this.props.command(item);
  }

  private draw(): void {
    this.element.replaceChildren();
    this.element.hidden = this.items.length === 0;
    this.items.forEach((item, index) => {
      const row = document.createElement('button');
      row.type = 'button';
      row.className = index === this.selected ? 'slash-menu-item is-selected' : 'slash-menu-item';
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', String(index === this.selected));
      const title = document.createElement('span');
      title.className = 'slash-menu-title';
      title.textContent = item.title;
      const description = document.createElement('span');
      description.className = 'slash-menu-description';
      description.textContent = item.description;
      row.append(title, description);
      row.addEventListener('mousedown', (event) => {
        event.preventDefault();
        this.choose(index);
      });
      this.element.append(row);
    });
    this.element.querySelector('.is-selected')?.scrollIntoView?.({ block: 'nearest' });
  }
}

export interface SlashCommandOptions extends SlashDialogs {
  /** Where the menu element goes; the page body by default. */
  container?: () => HTMLElement;
}

/**
 * "/" at a block start or after white space opens the command menu (not in
 * "and/or" or addresses, never in code). The menu closes when no row
 * matches, so Enter keeps its meaning.
 */
export const SlashCommand = Extension.create<SlashCommandOptions>({
  name: 'slashCommand',
  addOptions() {
    return {};
  },
  addProseMirrorPlugins() {
    const options = this.options;
    const all = slashItems(options);
    return [
      Suggestion<SlashItem, SlashItem>({
        editor: this.editor,
        pluginKey: slashKey,
        char: '/',
        allowedPrefixes: [' ', '\u00a0'],
        allow: ({ state, range }) => {
          const $from = state.doc.resolve(range.from);
          return !$from.parent.type.spec.code && !$from.marks().some((mark) => mark.type.spec.code);
        },
        items: ({ query }) => filterSlashItems(all, query),
        command: ({ editor, range, props }: { editor: Editor; range: Range; props: SlashItem }) => runSlashItem(editor, range, props),
        render: suggestionMenuRenderer(() => new SlashMenu(), slashKey, options.container),
      }),
    ];
  },
});

/** The open slash menu's element in a page, for the keyboard and tests. */
export function openSlashMenu(root: ParentNode = document): HTMLElement | null {
  return root.querySelector('.slash-menu:not([hidden]):not(.document-link-menu)');
}
