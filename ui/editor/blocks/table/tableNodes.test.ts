// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { columnResizingPluginKey } from '@tiptap/pm/tables';
import { setupTestEditors } from '../../testing/editorFixture';

const makeEditor = setupTestEditors();

function tableEditor(editable = true): Editor {
  const editor = makeEditor({ editable });
  editor.commands.setContent('<table><tbody><tr><td><p>A1</p></td><td><p>B1</p></td></tr><tr><td><p>A2</p></td><td><p>B2</p></td></tr></tbody></table>');
  return editor;
}

const cellText = (editor: Editor) => editor.state.selection.$head.node(editor.state.selection.$head.depth - 1).textContent;

function press(editor: Editor, key: string, shiftKey = false) {
  editor.view.dom.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }));
}

describe('tables in the editor', () => {
  it('move between cells with Tab and Shift+Tab', () => {
    const editor = tableEditor();
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(editor.state.doc.resolve(3))));
    expect(cellText(editor)).toBe('A1');
    press(editor, 'Tab');
    expect(cellText(editor)).toBe('B1');
    press(editor, 'Tab');
    expect(cellText(editor)).toBe('A2');
    press(editor, 'Tab', true);
    expect(cellText(editor)).toBe('B1');
  });

  it('have draggable column borders while editable', () => {
    expect(columnResizingPluginKey.getState(tableEditor().state)).toBeDefined();
    expect(columnResizingPluginKey.getState(tableEditor(false).state)).toBeUndefined();
  });

  it('keep cell alignment and background through HTML', () => {
    const editor = tableEditor();
    editor.commands.setContent('<table><tbody><tr><td data-align="center" data-background="rgba(34,197,94,0.15)"><p>x</p></td><td style="text-align: right; background-color: red"><p>y</p></td></tr></tbody></table>');
    const out = document.createElement('div');
    out.innerHTML = editor.getHTML();
    const [x, y] = Array.from(out.querySelectorAll('td'));
    expect([x.dataset.align, x.dataset.background, x.style.textAlign, x.style.backgroundColor]).toEqual(['center', 'rgba(34,197,94,0.15)', 'center', 'rgba(34, 197, 94, 0.15)']);
    expect([y.dataset.align, y.dataset.background, y.style.textAlign, y.style.backgroundColor]).toEqual(['right', 'red', 'right', 'red']);
  });
});

describe('cell styles from document text', () => {
  it.each([
    ['a colour', 'rgba(239,68,68,0.15)', true],
    ['a named colour', 'yellow', true],
    ['a colour followed by an address', 'red; background-image: url(https://evil.example/x)', false],
    ['an escaped address', 'red;background:\\75 rl(https://evil.example/x)', false],
  ])('%s as background', (_name, background, styled) => {
    const editor = makeEditor();
    editor.commands.setContent(`<table><tbody><tr><td data-background="${background.replace(/"/g, '&quot;')}"><p>x</p></td></tr></tbody></table>`);
    const cell = editor.view.dom.querySelector('td')!;
    expect(cell.style.backgroundColor !== '').toBe(styled);
    expect(cell.getAttribute('style') ?? '').not.toMatch(/url|\\/);
    // The value itself is kept for the Markdown form; only the style is withheld.
    expect(cell.getAttribute('data-background')).toBe(background);
  });
});
