// Turns a previewed file's Markdown into HTML that is safe to insert: the
// conversion's output is only ever shown through the shared sanitiser.
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { sanitizeHtml } from '../../markdown/sanitize';

export function renderPreviewHtml(markdown: string): string {
  if (markdown === '') return '';
  return sanitizeHtml(markdownToHtml(markdown));
}
