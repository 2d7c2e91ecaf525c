import { Extension, type Editor, type Range } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import { Suggestion, type SuggestionMatch, type SuggestionProps, type Trigger } from '@tiptap/suggestion';
import type { LinkCandidate } from './linkCandidates';
import '../slash/slashMenu.css';
import { suggestionMenuRenderer } from '../slash/menuRenderer';

export const documentLinkKey = new PluginKey('documentLinkMenu');

export const DOCUMENT_MENU_HEADING = 'Link to document';
export const DOCUMENT_MENU_EMPTY = 'No documents found';
export const DOCUMENT_MENU_HINT = '↑↓ Navigate · Enter Select · Esc Close';

const TRIGGER = '[[';

/**
 * The open "[[" query: the text after the last "[[" of the block up to the
 * cursor, spaces allowed, no "]". Inline atoms count as one character so
 * offsets stay document positions.
 */
export function findDocumentLinkQuery({ $position }: Pick<Trigger, '$position'>): SuggestionMatch {
  const parent = $position.parent;
  if (!parent.isTextblock || parent.type.spec.code) return null;
  const before = parent.textBetween(0, $position.parentOffset, undefined, '\ufffc');
  const at = before.lastIndexOf(TRIGGER);
  if (at < 0) return null;
  const query = before.slice(at + TRIGGER.length);
  if (query.includes(']') || query.includes('\ufffc')) return null;
  const from = $position.start() + at;
  return { range: { from, to: $position.pos }, query, text: before.slice(at) };
}

/** Replaces "[[" and its query by a link to the document, followed by a space. */
export function insertDocumentLink(editor: Editor, range: Range, doc: LinkCandidate): void {
  editor
    .chain()
    .focus()
    .insertContentAt(range, [
      { type: 'documentLink', attrs: { documentId: doc.id, documentTitle: doc.title } },
      { type: 'text', text: ' ' },
    ])
    .run();
}

/** The open document menu: a heading, the matching documents or "No documents found", and the key hint. */
export class DocumentLinkMenu {
  readonly element: HTMLDivElement;
  private items: LinkCandidate[] = [];
  private selected = 0;
  private props: SuggestionProps<LinkCandidate, LinkCandidate> | null = null;

  constructor() {
    this.element = document.createElement('div');
    this.element.className = 'slash-menu document-link-menu';
  }

  update(props: SuggestionProps<LinkCandidate, LinkCandidate>): void {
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

  /** True when the key was the menu's; with nothing listed, Enter keeps its meaning. */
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
    const heading = document.createElement('div');
    heading.className = 'slash-menu-heading';
    heading.textContent = DOCUMENT_MENU_HEADING;
    const list = document.createElement('div');
    list.setAttribute('role', 'listbox');
    list.setAttribute('aria-label', DOCUMENT_MENU_HEADING);
    if (this.items.length === 0) {
      const empty = document.createElement('div');
      empty.className = 'slash-menu-empty';
      empty.textContent = DOCUMENT_MENU_EMPTY;
      list.append(empty);
    }
    this.items.forEach((item, index) => {
      const row = document.createElement('button');
      row.type = 'button';
      row.className = index === this.selected ? 'slash-menu-item is-selected' : 'slash-menu-item';
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', String(index === this.selected));
      const title = document.createElement('span');
      title.className = 'slash-menu-title';
      // Titles are text: a title holding markup shows the markup.
      title.textContent = `📄 ${item.title || 'Untitled'}`;
      row.append(title);
      row.addEventListener('mousedown', (event) => {
        event.preventDefault();
        this.choose(index);
      });
      list.append(row);
    });
    const hint = document.createElement('div');
    hint.className = 'slash-menu-hint';
    hint.textContent = DOCUMENT_MENU_HINT;
    this.element.replaceChildren(heading, list, hint);
    this.element.querySelector('.is-selected')?.scrollIntoView?.({ block: 'nearest' });
  }
}

export interface DocumentLinkMenuOptions {
  /** Documents whose title contains the query, the current one left out. */
  candidates?: (query: string) => Promise<LinkCandidate[]> | LinkCandidate[];
  /** Where the menu element goes; the page body by default. */
  container?: () => HTMLElement;
}

/** "[[" inside a block opens a menu of the workspace's documents; choosing one inserts a document link. */
export const DocumentLinkSuggestion = Extension.create<DocumentLinkMenuOptions>({
  name: 'documentLinkMenu',
  addOptions() {
    return {};
  },
  addProseMirrorPlugins() {
    const options = this.options;
    if (!options.candidates) return [];
    const candidates = options.candidates;
    return [
      Suggestion<LinkCandidate, LinkCandidate>({
        editor: this.editor,
        pluginKey: documentLinkKey,
        char: TRIGGER,
        allowSpaces: true,
        allowedPrefixes: null,
        findSuggestionMatch: findDocumentLinkQuery,
        items: ({ query }) => candidates(query),
        command: ({ editor, range, props }: { editor: Editor; range: Range; props: LinkCandidate }) => insertDocumentLink(editor, range, props),
        render: suggestionMenuRenderer(() => new DocumentLinkMenu(), documentLinkKey, options.container),
      }),
    ];
  },
});

/** The open document menu in a page. */
export function openDocumentLinkMenu(root: ParentNode = document): HTMLElement | null {
  return root.querySelector('.document-link-menu');
}
