// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { FORMULA_LIMITS, formulaNesting, typeset } from '../../core/mathView';
import { INLINE_MATH_INPUT } from './mathInputRules';

const makeEditor = setupTestEditors();

/** Types like a keyboard: each character goes through the text-input hook, then into the document. */
function type(editor: Editor, text: string): void {
  for (const ch of text) {
    const { from, to } = editor.state.selection;
    const handled = editor.view.someProp('handleTextInput', (handle) => handle(editor.view, from, to, ch, () => editor.state.tr.insertText(ch, from, to)));
    if (!handled) editor.view.dispatch(editor.state.tr.insertText(ch, from, to));
  }
}

function firstBlock(editor: Editor): JSONContent {
  return editor.getJSON().content![0];
}

describe('math input rules', () => {
  it('"$$x$$" typed inside a sentence becomes inline math', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p></p>');
    editor.commands.setTextSelection(1);
    type(editor, 'Area $$\\frac{a}{b}$$ here');
    expect(firstBlock(editor).content).toEqual([
      { type: 'text', text: 'Area ' },
      { type: 'inlineMath', attrs: { latex: '\\frac{a}{b}' } },
      { type: 'text', text: ' here' },
    ]);
  });

  it('"$$$x$$$" typed as a whole block becomes display math, without an inline conversion on the way', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p></p>');
    editor.commands.setTextSelection(1);
    type(editor, '$$$\\sum_{i=1}^{n} x_i$$');
    expect(firstBlock(editor)).toEqual({ type: 'paragraph', attrs: { textAlign: null }, content: [{ type: 'text', text: '$$$\\sum_{i=1}^{n} x_i$$' }] });
    type(editor, '$');
    expect(firstBlock(editor)).toEqual({ type: 'blockMath', attrs: { latex: '\\sum_{i=1}^{n} x_i' } });
  });

  it('"$$$x$$$" with other text in the block stays text', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>after</p>');
    editor.commands.setTextSelection(1);
    type(editor, '$$$y$$$');
    expect(firstBlock(editor).type).toBe('paragraph');
    expect(editor.getText()).toBe('$$$y$$$after');
  });

  it('"$$x$$" directly followed by "$" stays text', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>$</p>');
    editor.commands.setTextSelection(1);
    type(editor, '$$a$$');
    expect(editor.getText()).toBe('$$a$$$');
    expect(JSON.stringify(editor.getJSON())).not.toContain('inlineMath');
  });

  it.each([
    ['$$a$$', 'a'],
    ['x $$a+b$$', 'a+b'],
    ['$$$a$$', null],
    ['$$a$b$$', null],
    ['$$$$', null],
    ['$a$', null],
  ])('the inline pattern on %j finds %j', (text, latex) => {
    const match = INLINE_MATH_INPUT.exec(text);
    expect(match ? match[1] : null).toBe(latex);
  });
});

describe('math views', () => {
  it('render inside "tiptap-mathematics-render" containers, display math in "block-math-inner"', async () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-type="block-math" data-latex="x^2"></div><p><span data-type="inline-math" data-latex="y"></span></p>');
    const block = editor.view.dom.querySelector('div[data-type="block-math"]') as HTMLElement;
    const inline = editor.view.dom.querySelector('span[data-type="inline-math"]') as HTMLElement;
    expect(block.classList.contains('tiptap-mathematics-render')).toBe(true);
    expect(block.classList.contains('tiptap-mathematics-render--editable')).toBe(true);
    expect(inline.classList.contains('tiptap-mathematics-render')).toBe(true);
    const inner = block.querySelector(':scope > .block-math-inner') as HTMLElement;
    expect(inner).not.toBeNull();
    await expect.poll(() => inner.querySelector('.katex-display'), { timeout: 10000 }).not.toBeNull();
    await expect.poll(() => inline.querySelector('.katex'), { timeout: 10000 }).not.toBeNull();
  });

  it('follow editability', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-type="block-math" data-latex="x"></div>');
    const block = editor.view.dom.querySelector('div[data-type="block-math"]') as HTMLElement;
    editor.setEditable(false);
    expect(block.classList.contains('tiptap-mathematics-render--editable')).toBe(false);
    editor.setEditable(true);
    expect(block.classList.contains('tiptap-mathematics-render--editable')).toBe(true);
  });

  it('faulty LaTeX is drawn in the typesetter error style, not marked as a failure', async () => {
    const target = document.createElement('div');
    await typeset(target, '\\frac{', true, 'block-math-error');
    expect(target.querySelector('.katex-error')?.textContent).toBe('\\frac{');
    expect(target.classList.contains('block-math-error')).toBe(false);
  });

  it.each([
    [true, 'block-math-error'],
    [false, 'inline-math-error'],
  ])('a typesetter that throws leaves the raw source with the error class (display %s)', async (display, errorClass) => {
    const target = document.createElement(display ? 'div' : 'span');
    const broken = () => Promise.resolve({ render: () => { throw new Error('typesetter broke'); } });
    await typeset(target, 'a^2 <b>', display, errorClass, broken);
    expect(target.textContent).toBe('a^2 <b>');
    expect(target.children).toHaveLength(0);
    expect(target.classList.contains(errorClass)).toBe(true);
  });

  it.each([
    ['3,000 nested braces', `${'{'.repeat(3000)}x${'}'.repeat(3000)}`],
    ['3,000 nested \\left', `${'\\left('.repeat(3000)}x${'\\right)'.repeat(3000)}`],
    ['a formula longer than the bound', 'x+'.repeat(FORMULA_LIMITS.length)],
  ])('%s is shown as source without reaching the typesetter', async (_name, latex) => {
    const target = document.createElement('div');
    let typeset_calls = 0;
    const counting = () => Promise.resolve({ render: () => void typeset_calls++ });
    await typeset(target, latex, true, 'block-math-error', counting);
    expect(typeset_calls).toBe(0);
    expect(target.textContent).toBe(latex);
    expect(target.classList.contains('block-math-error')).toBe(true);
  });

  it.each([
    ['x^{2}', 1],
    ['\\frac{a}{\\sqrt{b}}', 2],
    ['\\{ \\} escaped braces', 0],
    ['\\left( \\begin{matrix} a \\end{matrix} \\right)', 3],
    ['\\leftarrow{x}', 1],
  ])('nesting of %s is %i', (latex, depth) => expect(formulaNesting(latex)).toBe(depth));

  it('a typesetter that cannot load leaves the raw source with the error class', async () => {
    const target = document.createElement('span');
    await typeset(target, 'z', false, 'inline-math-error', () => Promise.reject(new Error('failed to fetch dynamically imported module')));
    expect(target.textContent).toBe('z');
    expect(target.classList.contains('inline-math-error')).toBe(true);
  });
});

describe('math commands', () => {
  function mathPositions(editor: Editor, name: string): number[] {
    const out: number[] = [];
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === name) out.push(pos);
    });
    return out;
  }

  it('update and delete display math at a position or at the selection', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>a</p><div data-type="block-math" data-latex="x"></div><p>b</p>');
    const [pos] = mathPositions(editor, 'blockMath');
    expect(editor.commands.updateBlockMath({ latex: 'y^3', pos })).toBe(true);
    expect(editor.state.doc.nodeAt(pos)!.attrs.latex).toBe('y^3');
    // Position 0 holds the paragraph, not math.
    expect(editor.commands.updateBlockMath({ latex: 'z', pos: 0 })).toBe(false);
    expect(editor.commands.deleteBlockMath({ pos: 0 })).toBe(false);
    editor.commands.setNodeSelection(pos);
    expect(editor.commands.updateBlockMath({ latex: 'w' })).toBe(true);
    expect(editor.state.doc.nodeAt(pos)!.attrs.latex).toBe('w');
    expect(editor.commands.deleteBlockMath()).toBe(true);
    expect(mathPositions(editor, 'blockMath')).toEqual([]);
    expect(editor.getText()).toContain('a');
  });

  it('update and delete inline math, leaving the text around it', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>left <span data-type="inline-math" data-latex="k"></span> right</p>');
    const [pos] = mathPositions(editor, 'inlineMath');
    expect(editor.commands.updateInlineMath({ latex: 'k+1', pos })).toBe(true);
    expect(editor.state.doc.nodeAt(pos)!.attrs.latex).toBe('k+1');
    expect(editor.commands.updateBlockMath({ latex: 'no', pos })).toBe(false);
    expect(editor.commands.deleteInlineMath({ pos })).toBe(true);
    expect(editor.getText()).toBe('left  right');
  });
});
