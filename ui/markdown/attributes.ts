/** escapeAttribute makes text safe inside a double-quoted HTML attribute (and keeps line feeds). */
export function escapeAttribute(value: string): string {
  return value
    .replace(/&/g, '&amp;')
    .replace(/"/g, '&quot;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/\n/g, '&#10;');
}

/**
 * escapeDiagramCode is the lighter escaping of a diagram's `data-code` on the
 * Markdown → HTML path: the editor decodes exactly these three entities back.
 */
export function escapeDiagramCode(code: string): string {
  return code.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\n/g, '&#10;');
}

/** escapeHtmlText makes text safe as HTML element content. */
export function escapeHtmlText(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
