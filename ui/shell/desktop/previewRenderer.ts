// Turns a previewed file's Markdown into HTML that is safe to insert: the
// conversion's output is only ever shown through the shared sanitiser.

export type MarkdownRenderer = (markdown: string) => string;
export type HtmlSanitizer = (html: string) => string;

export class PreviewUnavailableError extends Error {
  constructor() {
    super('The Markdown preview is not available in this build');
    this.name = 'PreviewUnavailableError';
  }
}

// Seam: the Markdown conversion and the sanitiser are wired here.
let convert: MarkdownRenderer | null = null;
let sanitize: HtmlSanitizer | null = null;

export function configurePreviewRenderer(next: { convert: MarkdownRenderer; sanitize: HtmlSanitizer }): void {
  convert = next.convert;
  sanitize = next.sanitize;
}

export function renderPreviewHtml(markdown: string): string {
  if (!convert || !sanitize) throw new PreviewUnavailableError();
  if (markdown === '') return '';
  return sanitize(convert(markdown));
}
