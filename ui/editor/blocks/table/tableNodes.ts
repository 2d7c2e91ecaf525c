import { Table, TableCell, TableHeader, TableRow } from '@tiptap/extension-table';
import './tableBlock.css';

function cellAttributes() {
  return {
    textAlign: {
      default: null,
      parseHTML: (el: HTMLElement) => el.getAttribute('data-align') || el.style.textAlign || null,
      renderHTML: () => ({}),
    },
    background: {
      default: null,
      parseHTML: (el: HTMLElement) => el.getAttribute('data-background') || el.style.backgroundColor || null,
      renderHTML: () => ({}),
    },
  };
}

// Only these reach the style attribute: a cell value is document text, and
// "red; background-image: url(…)" would otherwise become a request.
const ALIGNMENTS = new Set(['left', 'center', 'right', 'justify']);
const PLAIN_COLOUR = /^(?:#[0-9a-f]{3,8}|(?:rgba?|hsla?)\([\d\s.,%/+-]*\)|[a-z]{3,30})$/i;

/** `data-align`/`data-background` for the converters plus one style attribute for the eye. */
export function cellRender(attrs: Record<string, unknown>): Record<string, string> {
  const out: Record<string, string> = {};
  const style: string[] = [];
  if (typeof attrs.textAlign === 'string') {
    out['data-align'] = attrs.textAlign;
    if (ALIGNMENTS.has(attrs.textAlign)) style.push(`text-align: ${attrs.textAlign}`);
  }
  if (typeof attrs.background === 'string') {
    out['data-background'] = attrs.background;
    if (PLAIN_COLOUR.test(attrs.background.trim())) style.push(`background-color: ${attrs.background.trim()}`);
  }
  if (style.length) out.style = style.join('; ');
  return out;
}

/** Tables with draggable column borders; Tab and Shift+Tab move between cells (the table extension's keys). */
export const TableBlock = Table.configure({ resizable: true, HTMLAttributes: { class: 'table-auto border-collapse' } });

export { TableRow as TableRowBlock };

export const TableCellBlock = TableCell.extend({
  addAttributes() {
    return { ...this.parent?.(), ...cellAttributes() };
  },
  renderHTML({ HTMLAttributes, node }) {
    return ['td', { ...HTMLAttributes, ...cellRender(node.attrs) }, 0];
  },
});

export const TableHeaderBlock = TableHeader.extend({
  addAttributes() {
    return { ...this.parent?.(), ...cellAttributes() };
  },
  renderHTML({ HTMLAttributes, node }) {
    return ['th', { ...HTMLAttributes, ...cellRender(node.attrs) }, 0];
  },
});
