const CELL = /<(td|th)\b([^>]*)>([\s\S]*?)<\/\1\s*>/gi;
const BLOCK_CHILD = /<(p|div|ul|ol|pre|blockquote)[\s>/]/i;
const DATA_ALIGN = /\sdata-align\s*=/i;
const STYLE_ALIGN = /text-align\s*:\s*(left|center|right)/i;

/**
 * The editor's table cells hold blocks: every cell whose content is inline
 * gets it wrapped in a paragraph, and its alignment is carried as `data-align`.
 */
export function normalizeTableCells(html: string): string {
  if (!/<table[\s>]/i.test(html)) return html;
  return html.replace(CELL, (whole, tag: string, attrs: string, content: string) => {
    let attributes = attrs;
    if (!DATA_ALIGN.test(attributes)) {
      const align = STYLE_ALIGN.exec(attributes);
      if (align) attributes += ` data-align="${align[1].toLowerCase()}"`;
    }
    if (BLOCK_CHILD.test(content)) {
      return attributes === attrs ? whole : `<${tag}${attributes}>${content}</${tag}>`;
    }
    const trimmed = content.trim();
    const inner = trimmed === '&nbsp;' ? '' : trimmed;
    return `<${tag}${attributes}><p>${inner}</p></${tag}>`;
  });
}
