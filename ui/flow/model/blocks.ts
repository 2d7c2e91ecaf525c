/** The blocks of a document a flow is built from, read from Markdown or from the editor's JSON. */
export type DocBlock =
  | { kind: 'heading'; level: number; text: string }
  | { kind: 'paragraph'; text: string }
  | { kind: 'list'; items: string[] }
  | { kind: 'task'; text: string; checked: boolean }
  | { kind: 'code'; language: string; code: string }
  | { kind: 'quote'; text: string };

const FENCE = /^```\s*([^\s`]*)/;
const HEADING = /^(#{1,6})\s+(.*?)\s*#*\s*$/;
const TASK = /^\s*[-*+]\s+\[([ xX])\]\s+(.*)$/;
const ITEM = /^\s*(?:[-*+]|\d+[.)])\s+(.*)$/;
const QUOTE = /^\s*>\s?(.*)$/;

export const DEFAULT_CODE_LANGUAGE = 'javascript';

/**
 * Line by line: fences open and close code (an unclosed one runs to the end),
 * headings, tasks, list items collected until a blank line or another block,
 * quotes, and any other non-blank line as a paragraph.
 */
export function blocksFromMarkdown(markdown: string): DocBlock[] {
  const blocks: DocBlock[] = [];
  let list: string[] | null = null;
  let code: { language: string; lines: string[] } | null = null;
  const endList = () => {
    if (list && list.length > 0) blocks.push({ kind: 'list', items: list });
    list = null;
  };
  for (const line of markdown.split(/\r\n?|\n/)) {
    if (code) {
      if (/^```/.test(line.trim())) {
        blocks.push({ kind: 'code', language: code.language, code: code.lines.join('\n') });
        code = null;
      } else code.lines.push(line);
      continue;
    }
    const trimmed = line.trim();
    const fence = FENCE.exec(trimmed);
    if (fence) {
      endList();
      code = { language: fence[1] || DEFAULT_CODE_LANGUAGE, lines: [] };
      continue;
    }
    if (trimmed === '') {
      endList();
      continue;
    }
    const heading = HEADING.exec(trimmed);
    if (heading) {
      endList();
      blocks.push({ kind: 'heading', level: heading[1].length, text: heading[2] });
      continue;
    }
    const task = TASK.exec(line);
    if (task) {
      endList();
      blocks.push({ kind: 'task', text: task[2].trim(), checked: task[1] !== ' ' });
      continue;
    }
    const item = ITEM.exec(line);
    if (item) {
      (list ??= []).push(item[1].trim());
      continue;
    }
    endList();
    const quote = QUOTE.exec(line);
    if (quote) blocks.push({ kind: 'quote', text: quote[1].trim() });
    else blocks.push({ kind: 'paragraph', text: trimmed });
  }
  endList();
  if (code) blocks.push({ kind: 'code', language: code.language, code: code.lines.join('\n') });
  return blocks;
}

export interface EditorJsonNode {
  type?: string;
  text?: string;
  attrs?: Record<string, unknown>;
  content?: EditorJsonNode[];
}

function textOf(node: EditorJsonNode | undefined, depth = 0): string {
  if (!node || depth > 50) return '';
  if (typeof node.text === 'string') return node.text;
  if (node.type === 'hardBreak') return ' ';
  return (Array.isArray(node.content) ? node.content : []).map((child) => textOf(child, depth + 1)).join('');
}

function listItems(node: EditorJsonNode): EditorJsonNode[] {
  return (Array.isArray(node.content) ? node.content : []).filter((item) => typeof item === 'object' && item !== null);
}

/** The same blocks from the editor's JSON, read by node type. */
export function blocksFromEditorJson(doc: EditorJsonNode): DocBlock[] {
  const blocks: DocBlock[] = [];
  const visit = (node: EditorJsonNode, depth: number) => {
    if (depth > 50) return;
    switch (node.type) {
      case 'heading': {
        const level = Number(node.attrs?.level);
        const text = textOf(node).trim();
        if (text) blocks.push({ kind: 'heading', level: Number.isInteger(level) && level >= 1 && level <= 6 ? level : 1, text });
        return;
      }
      case 'paragraph': {
        const text = textOf(node).trim();
        if (text) blocks.push({ kind: 'paragraph', text });
        return;
      }
      case 'bulletList':
      case 'orderedList': {
        const items = listItems(node).map((item) => textOf(item).trim()).filter(Boolean);
        if (items.length > 0) blocks.push({ kind: 'list', items });
        return;
      }
      case 'taskList':
        for (const item of listItems(node)) {
          const text = textOf(item).trim();
          if (text) blocks.push({ kind: 'task', text, checked: item.attrs?.checked === true });
        }
        return;
      case 'codeBlock': {
        const language = typeof node.attrs?.language === 'string' && node.attrs.language ? node.attrs.language : DEFAULT_CODE_LANGUAGE;
        blocks.push({ kind: 'code', language, code: textOf(node) });
        return;
      }
      case 'blockquote': {
        const text = textOf(node).trim();
        if (text) blocks.push({ kind: 'quote', text });
        return;
      }
      case 'doc':
      case undefined:
        for (const child of listItems(node)) visit(child, depth + 1);
        return;
      default: {
        const text = textOf(node).trim();
        if (text) blocks.push({ kind: 'paragraph', text });
      }
    }
  };
  visit(doc, 0);
  return blocks;
}
