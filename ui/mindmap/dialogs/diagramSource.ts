import type { Editor } from '@tiptap/core';
import { editorJsonToMarkdown } from '../../markdown/editorJsonToMarkdown';
import type { EditorNode } from '../../markdown/types';
import { MindmapGenerator } from '../model/MindmapGenerator';

/** The formats the quick row offers: the ones the converter writes. */
export const QUICK_FORMATS = ['mindmap', 'flowchart', 'graph'] as const;
export type QuickFormat = (typeof QUICK_FORMATS)[number];

export const FORMAT_NAMES: Record<QuickFormat, string> = { mindmap: 'Mindmap', flowchart: 'Flowchart', graph: 'Graph' };

function markdownOf(editor: Editor, from: number, to: number): string {
  const slice = editor.state.doc.slice(from, to);
  return editorJsonToMarkdown({ type: 'doc', content: slice.content.toJSON() as EditorNode[] });
}

export interface DiagramSource {
  markdown: string;
  /** Characters of the selection the text came from; none when it is the whole document. */
  selectionLength?: number;
}

/** The selection as Markdown when it holds text, else the whole document. */
export function diagramSourceOf(editor: Editor): DiagramSource {
  const { from, to, empty } = editor.state.selection;
  if (!empty) {
    const selected = editor.state.doc.textBetween(from, to, '\n');
    if (selected.trim() !== '') return { markdown: markdownOf(editor, from, to), selectionLength: selected.length };
  }
  return { markdown: editorJsonToMarkdown(editor.getJSON() as EditorNode) };
}

// Letters only, so the Markdown writer leaves it as it is.
const CURSOR_MARK = 'QZXCURSORMARKQZX';

/** The cursor as an offset into the document's Markdown and its 1-based line. */
export function cursorOf(editor: Editor): { offset: number; line: number } {
  const { from } = editor.state.selection;
  let before: string;
  try {
    // A mark typed at the cursor (never dispatched) shows where the cursor falls in the Markdown.
    const marked = editorJsonToMarkdown(editor.state.tr.insertText(CURSOR_MARK, from).doc.toJSON() as EditorNode);
    const at = marked.indexOf(CURSOR_MARK);
    before = at >= 0 ? marked.slice(0, at) : markdownOf(editor, 0, from);
  } catch {
    before = markdownOf(editor, 0, from);
  }
  return { offset: before.length, line: before.split('\n').length };
}

/** The outline of `markdown` as Mermaid text; null when conversion fails. */
export function diagramFor(markdown: string, format: QuickFormat): string | null {
  try {
    const generator = new MindmapGenerator();
    return generator.exportMindmap(generator.generateFromHeadings(markdown), format);
  } catch (error) {
    console.error('Failed to export diagram:', error);
    return null;
  }
}
