/** A mark on a text node of the editor's JSON document. */
export interface EditorMark {
  type: string;
  attrs?: Record<string, unknown>;
}

/** A node of the editor's JSON document (the editor framework's `getJSON()` shape). */
export interface EditorNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: EditorNode[];
  text?: string;
  marks?: EditorMark[];
}

/** The order of marks on a text node, as the editor's schema registers them. */
export const MARK_ORDER: readonly string[] = [
  'link', 'textStyle', 'bold', 'italic', 'strike', 'code', 'underline', 'highlight', 'subscript', 'superscript', 'comment',
];

export function markRank(type: string): number {
  const rank = MARK_ORDER.indexOf(type);
  return rank < 0 ? MARK_ORDER.length : rank;
}
