// @vitest-environment jsdom
import { afterAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { editorJsonToMarkdown, markdownToHtml, type EditorMark, type EditorNode } from '../../markdown';
import { createDocumentEditor } from './createEditor';

/**
 * Random documents made of the dialect's blocks and inlines, their text full of
 * the characters Markdown reads as syntax, are written and read back through the
 * real editor schema: the same structure, text and marks must come back, and
 * writing it again must give the same Markdown. Seeded, so a failure repeats.
 */

const SEED = 20241214;
const DOCUMENTS = 120;

function prng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const SENSITIVE = ['*', '_', '`', '[', ']', '#', '<', '>', '|', '\\', '~', '$', '!'];
const WORDS = ['a', 'b', 'cd', 'word', 'x1', 'é', '2'];

class Generator {
  constructor(private readonly random: () => number) {}

  pick<T>(items: readonly T[]): T {
    return items[Math.floor(this.random() * items.length)];
  }

  chance(p: number): boolean {
    return this.random() < p;
  }

  /** A token: a word, a sensitive character, or both run together. */
  token(): string {
    const kind = this.random();
    if (kind < 0.4) return this.pick(WORDS);
    if (kind < 0.75) return this.pick(SENSITIVE);
    let out = '';
    const n = 2 + Math.floor(this.random() * 3);
    for (let i = 0; i < n; i++) out += this.chance(0.5) ? this.pick(SENSITIVE) : this.pick(WORDS);
    return out;
  }

  /** Text without white space at its edges or runs of it inside (the editor collapses those). */
  text(maxTokens = 5): string {
    const n = 1 + Math.floor(this.random() * maxTokens);
    const tokens: string[] = [];
    for (let i = 0; i < n; i++) tokens.push(this.token());
    return tokens.join(this.chance(0.7) ? ' ' : '');
  }

  marks(allowed: string[]): EditorMark[] {
    const marks: EditorMark[] = [];
    if (allowed.includes('code') && this.chance(0.15)) return [{ type: 'code' }];
    for (const type of ['bold', 'italic', 'strike']) if (allowed.includes(type) && this.chance(0.2)) marks.push({ type });
    if (allowed.includes('link') && this.chance(0.15)) marks.unshift({ type: 'link', attrs: { href: 'https://example.org/p_a?q=1' } });
    return marks;
  }

  /** Inline content: pieces separated by plain spaces, so no two marked runs touch. */
  inlines(allowed: string[], breaks: boolean): EditorNode[] {
    const out: EditorNode[] = [];
    const n = 1 + Math.floor(this.random() * 4);
    for (let i = 0; i < n; i++) {
      if (i > 0) {
        if (breaks && this.chance(0.15)) out.push({ type: 'hardBreak' });
        else out.push({ type: 'text', text: ' ' });
      }
      if (allowed.includes('math') && this.chance(0.08)) {
        out.push({ type: 'inlineMath', attrs: { latex: this.pick(['x^2', 'a_b', '\\alpha', 'y']) } });
        continue;
      }
      const marks = this.marks(allowed);
      const node: EditorNode = { type: 'text', text: this.text() };
      if (marks.length) node.marks = marks;
      out.push(node);
    }
    return out;
  }

  paragraph(): EditorNode {
    return { type: 'paragraph', content: this.inlines(['bold', 'italic', 'strike', 'code', 'link', 'math'], true) };
  }

  block(depth = 0): EditorNode {
    const kind = this.pick(depth > 0 ? ['p', 'p', 'list'] : ['p', 'p', 'p', 'h', 'list', 'quote', 'code', 'table', 'hr']);
    switch (kind) {
      case 'h':
        return { type: 'heading', attrs: { level: 1 + Math.floor(this.random() * 6) }, content: this.inlines(['code', 'link'], false) };
      case 'list': {
        const type = this.pick(['bulletList', 'orderedList', 'taskList']);
        const items: EditorNode[] = [];
        const n = 1 + Math.floor(this.random() * 3);
        for (let i = 0; i < n; i++) {
          const content = [this.paragraph()];
          if (depth < 1 && this.chance(0.2)) content.push(this.block(depth + 1));
          items.push(type === 'taskList' ? { type: 'taskItem', attrs: { checked: this.chance(0.5) }, content } : { type: 'listItem', content });
        }
        return { type, content: items };
      }
      case 'quote':
        return { type: 'blockquote', content: [this.paragraph(), ...(this.chance(0.3) ? [this.paragraph()] : [])] };
      case 'code':
        return { type: 'codeBlock', attrs: { language: this.pick([null, 'js']) }, content: [{ type: 'text', text: `${this.text()}\n${this.text()}` }] };
      case 'table': {
        const cols = 1 + Math.floor(this.random() * 3);
        const row = (header: boolean): EditorNode => ({
          type: 'tableRow',
          content: Array.from({ length: cols }, () => ({
            type: header ? 'tableHeader' : 'tableCell',
            content: [{ type: 'paragraph', content: this.inlines(['bold', 'italic', 'code', 'link'], true) }],
          })),
        });
        return { type: 'table', content: [row(true), row(false)] };
      }
      case 'hr':
        return { type: 'horizontalRule' };
      default:
        return this.paragraph();
    }
  }

  document(): EditorNode {
    const n = 1 + Math.floor(this.random() * 4);
    const content: EditorNode[] = [];
    for (let i = 0; i < n; i++) content.push(this.block());
    // The editor keeps a paragraph after a trailing block that is not one.
    return { type: 'doc', content };
  }
}

/** What must survive: node types, text (adjacent runs with equal marks joined), marks, and the attributes the dialect writes. */
function shape(node: EditorNode): unknown {
  if (node.type === 'text') return null;
  const attrs: Record<string, unknown> = {};
  if (node.type === 'heading') attrs.level = node.attrs?.level;
  if (node.type === 'taskItem') attrs.checked = node.attrs?.checked === true;
  // The editor's code block defaults to "plaintext", which is written as no language.
  if (node.type === 'codeBlock') attrs.language = node.attrs?.language === 'plaintext' ? null : (node.attrs?.language ?? null);
  if (node.type === 'inlineMath') attrs.latex = node.attrs?.latex;
  const content: unknown[] = [];
  for (const child of node.content ?? []) {
    if (child.type === 'text') {
      const marks = (child.marks ?? [])
        .map((m) => (m.type === 'link' ? `link:${String(m.attrs?.href)}` : m.type))
        .sort()
        .join(',');
      const last = content[content.length - 1] as { text?: string; marks?: string } | undefined;
      if (last && typeof last.text === 'string' && last.marks === marks) last.text += child.text ?? '';
      else content.push({ text: child.text ?? '', marks });
    } else {
      content.push(shape(child));
    }
  }
  return { type: node.type, attrs, content };
}

const editor: Editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
afterAll(() => editor.destroy());

function read(markdown: string): EditorNode {
  editor.commands.setContent(markdownToHtml(markdown), { emitUpdate: false });
  const json = editor.getJSON() as EditorNode;
  // The editor adds an empty paragraph after a last block that is not a paragraph or heading.
  const content = json.content ?? [];
  const last = content[content.length - 1];
  if (content.length > 1 && last.type === 'paragraph' && !last.content?.length) content.pop();
  return json;
}

describe('random documents with Markdown-significant text round-trip exactly', () => {
  it(`${DOCUMENTS} documents (seed ${SEED})`, () => {
    const generator = new Generator(prng(SEED));
    const failures: string[] = [];
    for (let i = 0; i < DOCUMENTS; i++) {
      const original = generator.document();
      const markdown = editorJsonToMarkdown(original);
      const back = read(markdown);
      const again = editorJsonToMarkdown(back);
      const same = JSON.stringify(shape(back)) === JSON.stringify(shape(original));
      if (!same || again !== markdown) {
        failures.push(`#${i}\n${markdown}\n--- read back and written:\n${again}\n--- original:\n${JSON.stringify(shape(original))}\n--- read:\n${JSON.stringify(shape(back))}`);
      }
    }
    expect(failures.slice(0, 3).join('\n\n=====\n\n')).toBe('');
    expect(failures.length).toBe(0);
  }, 120_000);
});
