import type { TemplateEntry } from './catalogue';
import { BLANK_TITLE, blankContent, documentTitle, type TemplateLibrary } from './library';

export const NOT_IN_EDITOR = 'This template is not available in the document editor';
export const CREATE_FAILED = 'Failed to create document';

/** What the dialog will create: a blank document or one from a template. */
export type NewDocumentChoice = { kind: 'blank' } | { kind: 'template'; template: TemplateEntry };

export interface NewDocumentPlan {
  title: string;
  content: string;
  /** Recorded as used once the document exists. */
  templateId?: string;
}

/** The title and text of the new document; a template the editor cannot open is refused. */
export function planNewDocument(choice: NewDocumentChoice, name: string, library: TemplateLibrary): NewDocumentPlan {
  if (choice.kind === 'blank') {
    const title = documentTitle(name, BLANK_TITLE);
    return { title, content: blankContent(title) };
  }
  const { template } = choice;
  if (template.type !== 'markdown') throw new Error(NOT_IN_EDITOR);
  return { title: documentTitle(name, documentTitle(template.name, BLANK_TITLE)), content: library.contentOf(template), templateId: template.id };
}

/** The dialog's list: matching Markdown templates, or (no search) the recent ones then all. */
export function dialogTemplates(library: TemplateLibrary, query: string, recentIds: readonly string[]): { recent: TemplateEntry[]; all: TemplateEntry[] } {
  const markdown = library.byType('markdown');
  const q = query.trim().toLowerCase();
  if (q) {
    const has = (s: string) => s.toLowerCase().includes(q);
    return { recent: [], all: markdown.filter((t) => has(t.name) || has(t.description) || t.tags.some(has)) };
  }
  const recent = recentIds
    .map((id) => library.byId(id))
    .filter((t): t is TemplateEntry => t !== undefined && t.type === 'markdown')
    .slice(0, 3);
  return { recent, all: markdown };
}
