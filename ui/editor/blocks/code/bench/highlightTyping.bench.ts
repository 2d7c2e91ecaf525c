// @vitest-environment jsdom
// Typing cost with many code blocks: this block's highlighter (tokens cached per block) against the
// framework's lowlight plugin (every code block highlighted again on each keystroke in code).
// Run: cd ui && npx vitest bench --run editor/blocks/code/bench
import { bench, describe } from 'vitest';
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { StarterKit } from '@tiptap/starter-kit';
import { CodeBlockLowlight } from '@tiptap/extension-code-block-lowlight';
import { common, createLowlight } from 'lowlight';
import { HighlightedCodeBlock } from '../codeBlock';
import { loadGrammars } from '../highlighter';

await loadGrammars();

const SAMPLE = Array.from({ length: 30 }, (_, i) => `function step${i}(value) { return value * ${i} + "text"; } // note ${i}`).join('\n');
const BLOCKS = 100;
const html = Array.from({ length: BLOCKS }, (_, i) => `<p>Paragraph ${i}</p><pre><code class="language-javascript">${SAMPLE}</code></pre>`).join('');

function makeEditor(codeBlock: 'cached' | 'framework'): Editor {
  const extension = codeBlock === 'cached' ? HighlightedCodeBlock : CodeBlockLowlight.configure({ lowlight: createLowlight(common) });
  const editor = new Editor({ element: document.createElement('div'), extensions: [StarterKit.configure({ codeBlock: false }), extension], content: html });
  return editor;
}

/** Position at the end of the middle code block's text. */
function middleOfCode(editor: Editor): number {
  let seen = 0;
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'codeBlock' && ++seen === BLOCKS / 2) at = pos + node.nodeSize - 1;
    return at < 0 && !node.isTextblock;
  });
  return at;
}

for (const kind of ['cached', 'framework'] as const) {
  describe(`${BLOCKS} code blocks of 30 lines, ${kind} highlighter`, () => {
    const editor = makeEditor(kind);
    // Typed where the cursor is, as a user types: the framework's plugin looks at the selection.
    const typeAt = (pos: number, ch: string) => {
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
      editor.view.dispatch(editor.state.tr.insertText(ch));
    };
    bench('one keystroke inside a code block', () => typeAt(middleOfCode(editor), 'x'), { iterations: 40 });
    bench('one keystroke in a paragraph', () => typeAt(3, 'y'), { iterations: 40 });
  });
}
