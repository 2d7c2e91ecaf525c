// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { pressKey, typeText } from '../../testing/typing';
import { EMOTICONS } from './emoticons';
import { insideOpenMath } from './mathContext';

const makeEditor = setupTestEditors();

function typed(text: string, prefix = ''): Editor {
  const editor = makeEditor();
  editor.commands.setContent(`<p>${prefix}</p>`);
  editor.commands.focus('end');
  typeText(editor, text);
  return editor;
}

const paragraphText = (editor: Editor) => editor.state.doc.firstChild?.textContent ?? '';

describe('emoticons', () => {
  it.each(EMOTICONS.filter(([typed]) => !typed.includes('’')))('%s at a line start becomes %s', (emoticon, emoji) => {
    expect(paragraphText(typed(emoticon))).toBe(emoji);
  });

  it.each(EMOTICONS.filter(([typed]) => !typed.includes('’')))('%s after a space becomes %s', (emoticon, emoji) => {
    expect(paragraphText(typed(`ok ${emoticon}`))).toBe(`ok ${emoji}`);
  });

  it.each([
    ['mid-word', 'ab:)', 'ab:)'],
    ['after a letter', 'I<3', 'I<3'],
    ['inside an open formula', '$a :) b', '$a :) b'],
    ['after a closed formula', '$a$ :)', '$a$ 🙂'],
    ['inside an open display formula', '$$x :D', '$$x :D'],
  ])('%s: %s stays %s', (_name, input, expected) => {
    expect(paragraphText(typed(input))).toBe(expected);
  });

  it('leaves code blocks and inline code alone', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>x</code></pre>');
    editor.commands.setTextSelection(2);
    typeText(editor, ' :)');
    expect(editor.state.doc.firstChild?.textContent).toBe('x :)');
    editor.commands.setContent('<p><code>x</code></p>');
    editor.commands.setTextSelection(3);
    typeText(editor, ' :)');
    expect(editor.state.doc.firstChild?.textContent).toBe('x :)');
  });
});

describe('typography', () => {
  it.each([
    ['--', '—'],
    ['a...', 'a…'],
    ['"quoted"', '“quoted”'],
    ['say ("x")', 'say (“x”)'],
    ["'single'", '‘single’'],
    ["it's", 'it’s'],
    ['a <- b -> c', 'a ← b → c'],
    ['(c) (tm) (sm) (r)', '© ™ ℠ ®'],
    ['1/2 ', '½ '],
    ['take 1/4 and 3/4 ', 'take ¼ and ¾ '],
    ['1/2', '1/2'],
    ['a1/2 ', 'a1/2 '],
    ['+/- and !=', '± and ≠'],
    ['<<a>>', '«a»'],
    ['3x4', '3×4'],
    ['3 * 4', '3 × 4'],
    ['x^2 y^3', 'x² y³'],
  ])('%s becomes %s', (input, expected) => {
    expect(paragraphText(typed(input))).toBe(expected);
  });

  it.each([
    ['open inline formula', '$x^2 -> y'],
    ['open display formula', '$$a -- b (c)'],
  ])('does nothing inside an %s', (_name, input) => {
    expect(paragraphText(typed(input))).toBe(input);
  });

  it('works again once the formula is closed', () => {
    expect(paragraphText(typed('$x^2$ a^2'))).toBe('$x^2$ a²');
  });

  it('does nothing in a code block', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>a</code></pre>');
    editor.commands.setTextSelection(2);
    typeText(editor, ' -> "x" ...');
    expect(editor.state.doc.firstChild?.textContent).toBe('a -> "x" ...');
  });
});

describe('Backspace right after a conversion', () => {
  it.each([
    ['--', '--'],
    ['x^2', 'x^2'],
    [':)', ':)'],
    ['a <3', 'a <3'],
  ])('restores %s', (input, expected) => {
    const editor = typed(input);
    expect(paragraphText(editor)).not.toBe(expected);
    expect(pressKey(editor, 'Backspace')).toBe(true);
    expect(paragraphText(editor)).toBe(expected);
  });
});

describe('insideOpenMath', () => {
  it.each([
    ['', false],
    ['a $x', true],
    ['a $x$ b', false],
    ['$$x', true],
    ['$$x$$ y', false],
    ['costs \\$5 and x', false],
    ['line one $x\nline two', false],
  ])('%j → %s', (text, expected) => {
    expect(insideOpenMath(text)).toBe(expected);
  });
});
