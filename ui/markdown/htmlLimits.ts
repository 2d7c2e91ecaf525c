import { DOCUMENT_LIMITS, htmlNestingDepth } from './rules/limits';

/**
 * boundHtml is the HTML reader's side of the document bounds (pasted HTML,
 * imported HTML): elements nested deeper than the bound are folded into
 * their parent's text, and tables beyond the size bounds become preformatted text
 * (cells separated by tabs, rows by line feeds). Text is never dropped.
 */
export function boundHtml(html: string): string {
  const cheapCheck = htmlNestingDepth(html).max <= DOCUMENT_LIMITS.htmlDepth && !/<t[dh][\s>]/i.test(html);
  if (cheapCheck || typeof DOMParser === 'undefined') return html;
  const doc = new DOMParser().parseFromString(html, 'text/html');
  let changed = false;
  for (const table of Array.from(doc.body.querySelectorAll('table'))) {
    const rows = Array.from(table.rows);
    const columns = rows.reduce((widest, row) => Math.max(widest, row.cells.length), 0);
    if (rows.length <= DOCUMENT_LIMITS.tableRows && columns <= DOCUMENT_LIMITS.tableColumns) continue;
    const pre = doc.createElement('pre');
    const code = doc.createElement('code');
    code.textContent = rows.map((row) => Array.from(row.cells, (cell) => (cell.textContent ?? '').trim()).join('\t')).join('\n');
    pre.append(code);
    table.replaceWith(pre);
    changed = true;
  }
  // Depth-first without recursion (the input may be nested thousands deep). At
  // the bound an element keeps its text and loses the structure below it.
  const stack: [Element, number][] = [[doc.body, 0]];
  while (stack.length) {
    const [element, depth] = stack.pop()!;
    if (depth >= DOCUMENT_LIMITS.htmlDepth) {
      if (element.firstElementChild) {
        element.textContent = element.textContent ?? '';
        changed = true;
      }
      continue;
    }
    for (const child of Array.from(element.children)) stack.push([child, depth + 1]);
  }
  return changed ? doc.body.innerHTML : html;
}
