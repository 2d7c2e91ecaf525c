import type { EditorMark, EditorNode } from '../types';

/** Small builders for editor JSON documents in tests. */

type Child = EditorNode | string;

function kids(children: Child[]): EditorNode[] {
  return children.map((c) => (typeof c === 'string' ? { type: 'text', text: c } : c));
}

function block(type: string, attrs: Record<string, unknown> | undefined, children: Child[]): EditorNode {
  const node: EditorNode = { type };
  if (attrs) node.attrs = attrs;
  if (children.length) node.content = kids(children);
  return node;
}

export const doc = (...c: Child[]) => block('doc', undefined, c);
export const p = (...c: Child[]) => block('paragraph', undefined, c);
export const h = (level: number, ...c: Child[]) => block('heading', { level }, c);
export const ul = (...c: Child[]) => block('bulletList', undefined, c);
export const ol = (...c: Child[]) => block('orderedList', { start: 1 }, c);
export const li = (...c: Child[]) => block('listItem', undefined, c);
export const tasks = (...c: Child[]) => block('taskList', undefined, c);
export const task = (checked: boolean, ...c: Child[]) => block('taskItem', { checked }, c);
export const quote = (type: string, ...c: Child[]) => block('blockquote', { type }, c);
export const callout = (type: string, ...c: Child[]) => block('callout', { type }, c);
export const pre = (language: string | null, code: string) => block('codeBlock', { language }, code ? [code] : []);
export const hr = () => block('horizontalRule', undefined, []);
export const br = () => block('hardBreak', undefined, []);
export const table = (...rows: EditorNode[]) => block('table', undefined, rows);
export const tr = (...cells: EditorNode[]) => block('tableRow', undefined, cells);
export const th = (align: string | null, ...c: Child[]) => block('tableHeader', { textAlign: align }, c);
export const td = (align: string | null, ...c: Child[]) => block('tableCell', { textAlign: align }, c);
export const mermaid = (code: string, scale = 1, width = '780px') => block('mermaid', { code, scale, width }, []);
export const blockMath = (latex: string) => block('blockMath', { latex }, []);
export const inlineMath = (latex: string) => block('inlineMath', { latex }, []);
export const image = (src: string, alt: string, extra: Record<string, unknown> = {}) =>
  block('image', { src, alt, title: null, width: null, height: null, align: 'center', ...extra }, []);

export function marked(text: string, ...marks: (string | EditorMark)[]): EditorNode {
  return { type: 'text', text, marks: marks.map((m) => (typeof m === 'string' ? { type: m } : m)) };
}

export const link = (text: string, href: string, ...more: string[]) =>
  marked(text, { type: 'link', attrs: { href, title: null } }, ...more);
