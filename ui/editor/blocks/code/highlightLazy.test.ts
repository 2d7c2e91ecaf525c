// @vitest-environment jsdom
// Its own file: the grammars must not have been loaded by another test in this module graph.
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { grammarsLoaded, loadGrammars } from './highlighter';

const makeEditor = setupTestEditors();

function keywords(editor: Editor): string[] {
  return Array.from(editor.view.dom.querySelectorAll('pre .hljs-keyword')).map((el) => el.textContent ?? '');
}

describe('lazily loaded grammars', () => {
  it('load with the first code block, then highlight it and what is typed next', async () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>No code yet</p>');
    expect(grammarsLoaded()).toBe(false);

    editor.commands.setContent('<pre><code class="language-javascript">let a = 1;</code></pre>');
    // Shown as plain text until the grammars are there; the text is whole either way.
    expect(keywords(editor)).toEqual([]);
    expect(editor.view.dom.querySelector('pre')!.textContent).toBe('let a = 1;');

    await loadGrammars();
    await expect.poll(() => keywords(editor), { timeout: 10000 }).toEqual(['let']);

    editor.commands.insertContentAt(editor.state.doc.firstChild!.nodeSize - 1, '\nreturn a;');
    expect(keywords(editor)).toEqual(['let', 'return']);
  });

  it('an editor created after the load highlights at once', async () => {
    await loadGrammars();
    const editor = makeEditor();
    editor.commands.setContent('<pre><code class="language-python">def f(): pass</code></pre>');
    expect(keywords(editor)).toEqual(['def', 'pass']);
  });
});
