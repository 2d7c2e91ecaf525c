// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { DETAILS_ARROW } from './detailsView';

const makeEditor = setupTestEditors();

const SECTION = '<details data-type="details"><summary>More</summary><div data-type="detailsContent"><p>Hidden text</p></div></details>';

function openAttr(editor: Editor): unknown {
  return editor.getJSON().content!.find((n) => n.type === 'details')!.attrs!.open;
}

describe('collapsible sections', () => {
  it.each([
    ['<details><summary>s</summary><div data-type="detailsContent"><p>c</p></div></details>', true],
    ['<details open><summary>s</summary><div data-type="detailsContent"><p>c</p></div></details>', true],
    ['<details data-closed><summary>s</summary><div data-type="detailsContent"><p>c</p></div></details>', false],
    ['<details data-open="false"><summary>s</summary><div data-type="detailsContent"><p>c</p></div></details>', false],
  ])('%s is read as open %s', (html, open) => {
    const editor = makeEditor();
    editor.commands.setContent(html);
    expect(openAttr(editor)).toBe(open);
  });

  it('writes data-open and keeps a closed section closed through its own HTML', () => {
    const editor = makeEditor();
    editor.commands.setContent(SECTION.replace('<details data-type="details">', '<details data-type="details" data-closed>'));
    const html = editor.getHTML();
    expect(html).toContain('<details data-type="details" data-open="false">');
    editor.commands.setContent(html);
    expect(openAttr(editor)).toBe(false);
    editor.commands.setContent(SECTION);
    expect(editor.getHTML()).toContain('<details data-type="details" open="" data-open="true">');
  });

  it('the arrow flips open and the visibility of the content', () => {
    const editor = makeEditor();
    editor.commands.setContent(SECTION);
    const block = editor.view.dom.querySelector('.details-block') as HTMLElement;
    const arrow = block.querySelector(':scope > .details-arrow') as HTMLButtonElement;
    expect(arrow.textContent).toBe(DETAILS_ARROW);
    expect(arrow.classList.contains('open')).toBe(true);
    expect(block.getAttribute('data-open')).toBe('true');
    // The arrow stands in front of the summary.
    expect(arrow.nextElementSibling!.querySelector('summary')?.textContent).toBe('More');

    arrow.click();
    expect(openAttr(editor)).toBe(false);
    expect(block.getAttribute('data-open')).toBe('false');
    expect(arrow.classList.contains('open')).toBe(false);
    expect(arrow.getAttribute('aria-expanded')).toBe('false');

    arrow.click();
    expect(openAttr(editor)).toBe(true);
    expect(block.getAttribute('data-open')).toBe('true');
    expect(arrow.classList.contains('open')).toBe(true);
  });

  it('a remote change of open redraws the arrow', () => {
    const editor = makeEditor();
    editor.commands.setContent(SECTION);
    let pos = -1;
    editor.state.doc.descendants((node, p) => {
      if (node.type.name === 'details') pos = p;
    });
    editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { open: false }));
    const block = editor.view.dom.querySelector('.details-block') as HTMLElement;
    expect(block.getAttribute('data-open')).toBe('false');
    expect(block.querySelector('.details-arrow')!.classList.contains('open')).toBe(false);
  });

  it('read-only: the arrow folds the section for the reader without writing the document', () => {
    const editor = makeEditor({ editable: false });
    editor.commands.setContent(SECTION);
    const before = editor.getJSON();
    const block = editor.view.dom.querySelector('.details-block') as HTMLElement;
    (block.querySelector('.details-arrow') as HTMLButtonElement).click();
    expect(block.getAttribute('data-open')).toBe('false');
    expect(editor.getJSON()).toEqual(before);
  });

  it('insertDetails adds an open section with "Click to expand" and one empty paragraph', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>x</p>');
    editor.commands.setTextSelection(2);
    expect(editor.commands.insertDetails()).toBe(true);
    const details = editor.getJSON().content!.find((n) => n.type === 'details')!;
    expect(details).toEqual({
      type: 'details',
      attrs: { open: true },
      content: [
        { type: 'detailsSummary', content: [{ type: 'text', text: 'Click to expand' }] },
        { type: 'detailsContent', content: [{ type: 'paragraph', attrs: { textAlign: null } }] },
      ],
    });
  });
});
