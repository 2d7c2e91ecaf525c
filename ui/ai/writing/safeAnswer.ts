// The only road from a model's Markdown into the page: the dialect's converter, then the
// sanitiser. Pictures on other hosts that the text sent did not already show become plain
// links: an instruction hidden in the text could otherwise make the answer carry document
// text out in a picture address the moment it is shown.

import { markdownToHtml } from '../../markdown';
import { sanitizeHtml } from '../../markdown/sanitize';

function isOutside(src: string): boolean {
  return /^(?:[a-z][a-z0-9+.-]*:)?\/\//i.test(src.trim()) && !/^data:/i.test(src.trim());
}

/** answerToSafeHtml converts a model's Markdown answer into sanitised HTML for the editor or a preview. */
export function answerToSafeHtml(markdown: string, input: string): string {
  const html = sanitizeHtml(markdownToHtml(markdown));
  if (typeof document === 'undefined' || !html.includes('<img')) return html;
  const template = document.createElement('template');
  template.innerHTML = html;
  for (const img of Array.from(template.content.querySelectorAll('img'))) {
    const src = img.getAttribute('src') ?? '';
    if (!src || !isOutside(src) || input.includes(src)) continue;
    const link = document.createElement('a');
    link.setAttribute('href', src);
    link.textContent = img.getAttribute('alt') || src;
    img.replaceWith(link);
  }
  // The links made here pass the sanitiser again like everything else.
  return sanitizeHtml(template.innerHTML);
}
