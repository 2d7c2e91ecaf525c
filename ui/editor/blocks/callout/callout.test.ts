// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { setupTestEditors } from '../../testing/editorFixture';

const makeEditor = setupTestEditors();

describe('callouts', () => {
  it.each(['info', 'warning', 'danger', 'success'])('a %s callout carries its type class', (type) => {
    const editor = makeEditor();
    editor.commands.setContent(`<div data-callout-type="${type}"><p>Body</p></div>`);
    const dom = editor.view.dom.querySelector('[data-callout-type]') as HTMLElement;
    expect(dom.className).toBe(`callout callout-${type}`);
    expect(editor.getHTML()).toContain(`<div data-callout-type="${type}" class="callout callout-${type}"><p>Body</p></div>`);
  });

  it('a hostile type cannot add classes or attributes', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-callout-type="x&quot; onclick=&quot;alert(1) warn"><p>Body</p></div>');
    const dom = editor.view.dom.querySelector('[data-callout-type]') as HTMLElement;
    expect(dom.className).toBe('callout callout-xonclickalert1warn');
    expect(dom.hasAttribute('onclick')).toBe(false);
  });

  it('setCallout wraps the selection and toggleCallout unwraps it', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>Wrap me</p>');
    editor.commands.setTextSelection(2);
    expect(editor.commands.setCallout('warning')).toBe(true);
    expect(editor.getJSON().content![0]).toMatchObject({ type: 'callout', attrs: { type: 'warning' } });
    expect(editor.commands.toggleCallout('warning')).toBe(true);
    expect(editor.getJSON().content![0].type).toBe('paragraph');
  });
});
