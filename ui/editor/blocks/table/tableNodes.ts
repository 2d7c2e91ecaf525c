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

/** `data-align`/`data-background` for the converters plus one style attribute for the eye. */
export function cellRender(attrs: Record<string, unknown>): Record<string, string> {
  const out: Record<string, string> = {};
  const style: string[] = [];
  if (typeof attrs.textAlign === 'string') {
    out['data-align'] = attrs.textAlign;
    style.push(`text-align: ${attrs.textAlign}`);
  }
  if (typeof attrs.background === 'string') {
    out['data-background'] = attrs.background;
    style.push(`background-color: ${attrs.background}`);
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
