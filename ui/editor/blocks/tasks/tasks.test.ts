// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';

const makeEditor = setupTestEditors();

const LIST = '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Write tests</p></li><li data-type="taskItem" data-checked="true"><p>Read docs</p></li></ul>';

function type(editor: Editor, text: string): void {
  for (const ch of text) {
    const { from, to } = editor.state.selection;
    const handled = editor.view.someProp('handleTextInput', (handle) => handle(editor.view, from, to, ch, () => editor.state.tr.insertText(ch, from, to)));
    if (!handled) editor.view.dispatch(editor.state.tr.insertText(ch, from, to));
  }
}

function press(editor: Editor, key: string, shiftKey = false): boolean {
  const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
  return editor.view.someProp('handleKeyDown', (handle) => handle(editor.view, event)) ?? false;
}

function checkedStates(editor: Editor): boolean[] {
  const out: boolean[] = [];
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'taskItem') out.push(node.attrs.checked);
  });
  return out;
}

function toggle(box: HTMLInputElement): void {
  box.checked = !box.checked;
  box.dispatchEvent(new Event('change', { bubbles: true }));
}

/** Position inside the paragraph of the n-th task item. */
function insideItem(editor: Editor, n: number): number {
  let seen = -1;
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.type.name === 'taskItem' && ++seen === n) at = pos + 2;
  });
  return at;
}

describe('task lists', () => {
  it('render checkboxes in labels before the content, with the task classes', () => {
    const editor = makeEditor();
    editor.commands.setContent(LIST);
    const list = editor.view.dom.querySelector('ul[data-type="taskList"]') as HTMLElement;
    expect(list.className).toBe('task-list');
    const items = Array.from(list.querySelectorAll(':scope > li'));
    expect(items.map((li) => li.getAttribute('data-checked'))).toEqual(['false', 'true']);
    expect(items.every((li) => li.classList.contains('task-item'))).toBe(true);
    expect(items.map((li) => (li.querySelector(':scope > label > input[type="checkbox"]') as HTMLInputElement).checked)).toEqual([false, true]);
    expect(editor.getHTML()).toContain('<li class="task-item" data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>Write tests</p></div></li>');
  });

  it('a checkbox change writes checked when editable', () => {
    const editor = makeEditor();
    editor.commands.setContent(LIST);
    const boxes = editor.view.dom.querySelectorAll<HTMLInputElement>('input[type="checkbox"]');
    toggle(boxes[0]);
    expect(checkedStates(editor)).toEqual([true, true]);
    expect(editor.view.dom.querySelector('li')!.getAttribute('data-checked')).toBe('true');
    toggle(editor.view.dom.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')[1]);
    expect(checkedStates(editor)).toEqual([true, false]);
  });

  it('a checkbox change in a read-only editor is undone at once', () => {
    const editor = makeEditor({ editable: false });
    editor.commands.setContent(LIST);
    const before = editor.getJSON();
    const box = editor.view.dom.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')[0];
    toggle(box);
    expect(box.checked).toBe(false);
    expect(checkedStates(editor)).toEqual([false, true]);
    expect(editor.getJSON()).toEqual(before);
  });

  it.each([
    ['[ ] ', false],
    ['[x] ', true],
  ])('typing %j at the start of a block makes a task item (checked %s)', (typed, checked) => {
    const editor = makeEditor();
    editor.commands.setContent('<p></p>');
    editor.commands.setTextSelection(1);
    type(editor, `${typed}Buy milk`);
    const list = editor.getJSON().content![0] as JSONContent;
    expect(list.type).toBe('taskList');
    expect(list.content).toEqual([
      { type: 'taskItem', attrs: { checked }, content: [{ type: 'paragraph', attrs: { textAlign: null }, content: [{ type: 'text', text: 'Buy milk' }] }] },
    ]);
  });

  it('"[x] " in the middle of a line stays text', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>see</p>');
    editor.commands.setTextSelection(4);
    type(editor, ' [x] ');
    expect(editor.getJSON().content![0].type).toBe('paragraph');
    expect(editor.getText()).toBe('see [x] ');
  });

  it('Enter splits an item into a new unchecked one; Tab nests it; Shift+Tab lifts it back', () => {
    const editor = makeEditor();
    editor.commands.setContent('<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>First</p></li></ul>');
    editor.commands.setTextSelection(insideItem(editor, 0) + 'First'.length);
    expect(press(editor, 'Enter')).toBe(true);
    type(editor, 'Second');
    expect(checkedStates(editor)).toEqual([true, false]);
    const list = () => editor.getJSON().content![0] as JSONContent;
    expect(list().content).toHaveLength(2);

    expect(press(editor, 'Tab')).toBe(true);
    const nested = list().content![0].content!;
    expect(list().content).toHaveLength(1);
    expect(nested[1].type).toBe('taskList');
    expect(nested[1].content![0].content![0].content![0].text).toBe('Second');

    expect(press(editor, 'Tab', true)).toBe(true);
    expect(list().content).toHaveLength(2);
    expect(list().content![1].content![0].content![0].text).toBe('Second');
  });
});
