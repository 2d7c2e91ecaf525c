// Turns a previewed file's Markdown into HTML that is safe to insert: the
// conversion's output is only ever shown through the shared sanitiser.
import { markdownToHtml } from '../../editor/markdown/markdownToHtml';

export type HtmlSanitizer = (html: string) => string;

export class PreviewUnavailableError extends Error {
  constructor() {
    super('The Markdown preview is not available in this build');
    this.name = 'PreviewUnavailableError';
  }
}

// Seam: the shared sanitiser is wired here; without it nothing is rendered.
let sanitize: HtmlSanitizer | null = null;

export function configurePreviewSanitizer(next: HtmlSanitizer | null): void {
  sanitize = next;
}

export function renderPreviewHtml(markdown: string): string {
  if (!sanitize) throw new PreviewUnavailableError();
  if (markdown === '') return '';
  return sanitize(markdownToHtml(markdown));
}
