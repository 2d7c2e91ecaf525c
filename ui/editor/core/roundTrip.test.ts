// @vitest-environment jsdom
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { markdownToHtml, editorJsonToMarkdown, type EditorNode } from '../../markdown';
import { createDocumentEditor } from './createEditor';

const FIXTURES = join(__dirname, 'fixtures');
const fixtures = readdirSync(FIXTURES).filter((name) => name.endsWith('.md'));

const editor: Editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
afterAll(() => editor.destroy());

/** One save cycle through the real schema: Markdown → HTML → editor → Markdown. */
function cycle(markdown: string): { markdown: string; json: EditorNode } {
  editor.commands.setContent(markdownToHtml(markdown), { emitUpdate: false });
  const json = editor.getJSON() as EditorNode;
  return { markdown: editorJsonToMarkdown(json), json };
}

function words(text: string): string[] {
  return (text.match(/[\p{L}\p{N}]+/gu) ?? []).map((w) => w.toLowerCase());
}

function nodeTypes(node: EditorNode, into = new Set<string>()): Set<string> {
  into.add(node.type);
  for (const child of node.content ?? []) nodeTypes(child, into);
  return into;
}

describe('round trip through the editor schema', () => {
  it('has fixtures', () => {
    expect(fixtures.length).toBeGreaterThanOrEqual(3);
  });

  it.each(fixtures)('%s is stable after one save and loses no word', (name) => {
    const source = readFileSync(join(FIXTURES, name), 'utf8');
    const first = cycle(source);
    const second = cycle(first.markdown);
    expect(second.markdown).toBe(first.markdown);
    const kept = new Set(words(first.markdown));
    const lost = words(source).filter((w) => !kept.has(w));
    expect(lost).toEqual([]);
  });

  it('the fixtures reach every implemented block', () => {
    const seen = new Set<string>();
    for (const name of fixtures) nodeTypes(cycle(readFileSync(join(FIXTURES, name), 'utf8')).json, seen);
    for (const type of ['heading', 'paragraph', 'bulletList', 'orderedList', 'blockquote', 'horizontalRule', 'hardBreak', 'codeBlock', 'mermaid', 'inlineMath', 'blockMath', 'callout', 'taskList', 'taskItem', 'table', 'tableHeader', 'tableCell', 'toc', 'footnoteReference', 'footnoteDefinition', 'youtube', 'vimeo', 'gist', 'pdf', 'image']) {
      expect(seen, type).toContain(type);
    }
  });
});
