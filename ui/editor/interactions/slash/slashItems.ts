import type { Editor, Range } from '@tiptap/core';

export type SlashCategory = 'basic' | 'advanced' | 'ai';

/** Dialogs and menus a command opens; the page provides them. */
export interface SlashDialogs {
  openTableDialog?: () => void;
  openDiagramMenu?: () => void;
  openImageDialog?: () => void;
  openAiDialog?: (action: 'continue' | 'improve' | 'summarize') => void;
}

export interface SlashItem {
  title: string;
  description: string;
  category: SlashCategory;
  /** Runs after the slash and its query are gone. */
  run(editor: Editor): void;
  /** The dialog this row needs, when it opens one. */
  needs?: keyof SlashDialogs;
}

function calloutOf(type: string, text: string): (editor: Editor) => void {
  return (editor) => {
    editor
      .chain()
      .focus()
      .insertContent({ type: 'callout', attrs: { type }, content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] })
      .run();
  };
}

function iconOf(icon: string): (editor: Editor) => void {
  return (editor) => {
    editor.chain().focus().insertFontAwesomeIcon(icon, 'solid').insertContent(' ').run();
  };
}

/** The footnote ids already in the document. */
function footnoteIds(editor: Editor): Set<string> {
  const ids = new Set<string>();
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'footnoteReference' || node.type.name === 'footnoteDefinition') ids.add(String(node.attrs.id));
  });
  return ids;
}

/** A new footnote's number: the last four digits of the clock, moved on past any number already in use. */
export function freeFootnoteId(used: ReadonlySet<string>, now = Date.now()): string {
  let n = now % 10000;
  while (used.has(String(n))) n = (n + 1) % 10000;
  return String(n);
}

/** Every slash command, in the menu's order. */
export function slashItems(dialogs: SlashDialogs): SlashItem[] {
  const all: SlashItem[] = [
    { title: 'Heading 1', description: 'Large section heading', category: 'basic', run: (e) => e.chain().focus().setNode('heading', { level: 1 }).run() },
    { title: 'Heading 2', description: 'Medium section heading', category: 'basic', run: (e) => e.chain().focus().setNode('heading', { level: 2 }).run() },
    { title: 'Heading 3', description: 'Small section heading', category: 'basic', run: (e) => e.chain().focus().setNode('heading', { level: 3 }).run() },
    { title: 'Bullet List', description: 'Create a bullet list', category: 'basic', run: (e) => e.chain().focus().toggleBulletList().run() },
    { title: 'Numbered List', description: 'Create a numbered list', category: 'basic', run: (e) => e.chain().focus().toggleOrderedList().run() },
    { title: 'Task List', description: 'Create a checklist', category: 'basic', run: (e) => e.chain().focus().toggleTaskList().run() },
    { title: 'Code Block', description: 'Insert a code block', category: 'basic', run: (e) => e.chain().focus().setCodeBlock().run() },
    { title: 'Quote', description: 'Insert a blockquote', category: 'basic', run: (e) => e.chain().focus().toggleBlockquote().run() },
    { title: 'Divider', description: 'Insert a horizontal line', category: 'basic', run: (e) => e.chain().focus().setHorizontalRule().run() },
    { title: 'Link to Document', description: 'Link to another workspace document', category: 'basic', run: (e) => e.chain().focus().insertContent('[[').run() },
    { title: 'Table', description: 'Insert a table', category: 'advanced', needs: 'openTableDialog', run: () => dialogs.openTableDialog?.() },
    { title: 'Diagram', description: 'Insert a Mermaid diagram', category: 'advanced', needs: 'openDiagramMenu', run: () => dialogs.openDiagramMenu?.() },
    { title: 'Image', description: 'Insert an image', category: 'advanced', needs: 'openImageDialog', run: () => dialogs.openImageDialog?.() },
    { title: 'Info Box', description: 'Blue info callout (:::info)', category: 'basic', run: calloutOf('info', 'Your info message here...') },
    { title: 'Warning Box', description: 'Orange warning callout (:::warning)', category: 'basic', run: calloutOf('warning', 'Your warning message here...') },
    { title: 'Danger Box', description: 'Red danger callout (:::danger)', category: 'basic', run: calloutOf('danger', 'Your danger message here...') },
    { title: 'Success Box', description: 'Green success callout (:::success)', category: 'basic', run: calloutOf('success', 'Your success message here...') },
    {
      title: 'Footnote',
      description: 'Add footnote reference [^1]',
      category: 'basic',
      run: (e) => {
        const id = freeFootnoteId(footnoteIds(e));
        e.chain().focus().setFootnoteReference(id, id).insertContent(' ').run();
      },
    },
    { title: 'Table of Contents', description: 'Auto-generate TOC from headings', category: 'basic', run: (e) => e.chain().focus().insertTOC().run() },
    { title: 'Icon: Check', description: ':fa-check: ✓', category: 'basic', run: iconOf('check') },
    { title: 'Icon: Star', description: ':fa-star: ★', category: 'basic', run: iconOf('star') },
    { title: 'Icon: Heart', description: ':fa-heart: ♥', category: 'basic', run: iconOf('heart') },
    { title: 'Icon: Warning', description: ':fa-triangle-exclamation: ⚠', category: 'basic', run: iconOf('triangle-exclamation') },
    { title: 'Icon: Fire', description: ':fa-fire: 🔥', category: 'basic', run: iconOf('fire') },
    { title: 'Icon: Lightbulb', description: ':fa-lightbulb: 💡', category: 'basic', run: iconOf('lightbulb') },
    { title: 'Inline Math', description: 'Insert inline LaTeX formula $...$', category: 'advanced', run: (e) => e.chain().focus().insertContent('$E = mc^2$').run() },
    { title: 'Display Math', description: 'Insert block LaTeX equation $$...$$', category: 'advanced', run: (e) => e.chain().focus().insertContent('$$\\sum_{i=1}^{n} x_i$$').run() },
    { title: 'Collapsible Section', description: 'Toggleable details/summary block', category: 'advanced', run: (e) => e.chain().focus().insertDetails().run() },
    { title: 'Chart', description: 'Insert an interactive ECharts chart', category: 'advanced', run: (e) => e.chain().focus().insertChart().run() },
    { title: 'Continue Writing', description: 'AI continues your text', category: 'ai', needs: 'openAiDialog', run: () => dialogs.openAiDialog?.('continue') },
    { title: 'Improve Writing', description: 'AI improves your text', category: 'ai', needs: 'openAiDialog', run: () => dialogs.openAiDialog?.('improve') },
    { title: 'Summarize', description: 'AI creates a summary', category: 'ai', needs: 'openAiDialog', run: () => dialogs.openAiDialog?.('summarize') },
  ];
  // A row whose dialog this page does not offer would do nothing; it is left out.
  return all.filter((item) => !item.needs || dialogs[item.needs]);
}

/** The rows whose title contains the query, case-insensitive, in menu order. */
export function filterSlashItems(items: readonly SlashItem[], query: string): SlashItem[] {
  const q = query.toLowerCase();
  return items.filter((item) => item.title.toLowerCase().includes(q));
}

/** Deletes the slash and its query, then runs the row. */
export function runSlashItem(editor: Editor, range: Range, item: SlashItem): void {
  editor.chain().focus().deleteRange(range).run();
  item.run(editor);
}
