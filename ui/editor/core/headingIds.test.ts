// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { createDocumentEditor } from './createEditor';
import { assignHeadingIds, headingIndexOf, headingsOf } from './headingIds';

const editors: Editor[] = [];
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

function makeEditor(html: string): Editor {
  const editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
  editors.push(editor);
  editor.commands.setContent(html);
  return editor;
}

/** A small seeded generator, so every run makes the same edits. */
function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, int: (n: number) => Math.floor(next() * n), pick: <T>(xs: readonly T[]) => xs[Math.floor(next() * xs.length)] };
}

/** What a full rescan says: each heading's place, text and the id it must carry. */
function fullScan(doc: PmNode) {
  const headings = headingsOf(doc);
  const ids = assignHeadingIds(headings.map((h) => h.node.textContent));
  return headings.map((h, i) => ({ pos: h.pos, text: h.node.textContent, id: ids[i], attr: h.node.attrs.id }));
}

function expectConsistent(editor: Editor, step: string) {
  const scan = fullScan(editor.state.doc);
  const index = headingIndexOf(editor.state)!;
  expect(index.headings.map((h) => ({ pos: h.pos, text: h.text, attr: h.id })), step).toEqual(scan.map(({ pos, text, attr }) => ({ pos, text, attr })));
  expect(scan.map((h) => h.attr), step).toEqual(scan.map((h) => h.id));
}

const WORDS = ['Intro', 'intro', 'Intro 2', 'a', ' ', '!', 'Setup', 'x'];
const START =
  '<h1>Intro</h1><p>first paragraph</p><h2>Setup</h2><p>second</p><blockquote><h3>Intro</h3><p>quoted</p></blockquote><ul><li><p>item</p></li></ul><h2>Intro 2</h2><p>end</p>';

function randomEdit(editor: Editor, rnd: ReturnType<typeof random>): string {
  const { state } = editor;
  const size = state.doc.content.size;
  const pos = rnd.int(size + 1);
  const $pos = state.doc.resolve(pos);
  const schema = state.schema;
  const kind = rnd.int(9);
  const tr = state.tr;
  switch (kind) {
    case 0:
    case 1: {
      if (!$pos.parent.inlineContent) return 'skip';
      const text = rnd.pick(WORDS);
      editor.view.dispatch(tr.insertText(text, pos));
      return `insert "${text}" at ${pos}`;
    }
    case 2: {
      const to = Math.min(size, pos + 1 + rnd.int(12));
      editor.view.dispatch(tr.delete(pos, to));
      return `delete ${pos}-${to}`;
    }
    case 3: {
      const level = 1 + rnd.int(3);
      editor.view.dispatch(tr.setBlockType(pos, pos, schema.nodes.heading, { level }));
      return `heading ${level} at ${pos}`;
    }
    case 4:
      editor.view.dispatch(tr.setBlockType(pos, pos, schema.nodes.paragraph));
      return `paragraph at ${pos}`;
    case 5: {
      // A new heading between two top-level blocks, often with a text that is already taken.
      let at = 0;
      const boundaries: number[] = [0];
      state.doc.forEach((node) => {
        at += node.nodeSize;
        boundaries.push(at);
      });
      const where = rnd.pick(boundaries);
      const text = rnd.pick(WORDS.filter((w) => w.trim()));
      editor.view.dispatch(tr.insert(where, schema.nodes.heading.create({ level: 2 }, schema.text(text))));
      return `new heading "${text}" at ${where}`;
    }
    case 6: {
      if (!$pos.parent.isTextblock || $pos.depth === 0) return 'skip';
      editor.view.dispatch(tr.split(pos));
      return `split at ${pos}`;
    }
    case 7: {
      // A collaborator (or an old document) brings a heading with a wrong id.
      const headings = headingsOf(state.doc);
      if (!headings.length) return 'skip';
      const target = rnd.pick(headings);
      editor.view.dispatch(tr.setNodeAttribute(target.pos, 'id', 'stale-id'));
      return `stale id at ${target.pos}`;
    }
    default: {
      const ok = editor.chain().setTextSelection(Math.max(1, Math.min(pos, size - 1))).toggleBlockquote().run();
      return ok ? `blockquote at ${pos}` : 'skip';
    }
  }
}

describe('heading ids kept incrementally', () => {
  it('match a full rescan after every edit of long random edit sequences', () => {
    let applied = 0;
    for (const seed of [1, 2, 3, 4, 5, 6]) {
      const editor = makeEditor(START);
      expectConsistent(editor, `seed ${seed} start`);
      const rnd = random(seed);
      const steps: string[] = [];
      for (let i = 0; i < 150; i++) {
        let step: string;
        try {
          step = randomEdit(editor, rnd);
        } catch (error) {
          // Some random steps do not fit the schema at that place; they change nothing.
          step = `refused: ${(error as Error).message}`;
        }
        if (!step.startsWith('skip') && !step.startsWith('refused')) applied++;
        steps.push(step);
        expectConsistent(editor, `seed ${seed}: ${steps.slice(-5).join(' | ')}`);
      }
    }
    // The sequences really edit: most steps apply.
    expect(applied).toBeGreaterThan(450);
  });

  it('typing in a paragraph leaves the heading index as it was', () => {
    const editor = makeEditor('<h1>Title</h1><p>body</p><h2>Title</h2>');
    const before = headingIndexOf(editor.state)!;
    editor.view.dispatch(editor.state.tr.insertText('more ', 9));
    const after = headingIndexOf(editor.state)!;
    expect(after.generation).toBe(before.generation);
    expect(after.headings.map((h) => h.pos)).toEqual(before.headings.map((h, i) => (i === 0 ? h.pos : h.pos + 5)));
    expect(fullScan(editor.state.doc).map((h) => h.attr)).toEqual(['title', 'title-2']);
  });

  it('renaming a heading renumbers the repeats after it', () => {
    const editor = makeEditor('<h1>Same</h1><h2>Same</h2><h2>Same</h2>');
    expect(fullScan(editor.state.doc).map((h) => h.attr)).toEqual(['same', 'same-2', 'same-3']);
    editor.view.dispatch(editor.state.tr.insertText('Other ', 1));
    expect(fullScan(editor.state.doc).map((h) => h.attr)).toEqual(['other-same', 'same', 'same-2']);
  });
});
