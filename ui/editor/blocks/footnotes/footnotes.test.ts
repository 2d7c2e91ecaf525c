// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { setupTestEditors } from '../../testing/editorFixture';

const makeEditor = setupTestEditors();

function parse(html: string): Element {
  const host = document.createElement('div');
  host.innerHTML = html;
  return host;
}

describe('footnotes', () => {
  it('a reference is a superscript link "[label]" to its definition, "[?]" without a label', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>a</p>');
    editor.commands.setTextSelection(2);
    editor.commands.setFootnoteReference('7', '7');
    editor.commands.insertContent({ type: 'footnoteReference', attrs: { id: 'n', label: null } });
    const html = parse(editor.getHTML());
    const [first, second] = Array.from(html.querySelectorAll('sup.footnote-ref'));
    const link = first.querySelector(':scope > a.footnote-ref-link') as HTMLAnchorElement;
    expect(link.getAttribute('href')).toBe('#fn-7');
    expect(link.id).toBe('fnref-7');
    expect(link.textContent).toBe('[7]');
    expect(second.querySelector('a')!.textContent).toBe('[?]');
  });

  it('a definition shows "[label]" linking back, a space, then its content', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>x</p>');
    editor.commands.setTextSelection(2);
    editor.commands.setFootnoteDefinition('1234', '1234', 'The note');
    const def = parse(editor.getHTML()).querySelector('div.footnote-def') as HTMLElement;
    expect(def.id).toBe('fn-1234');
    const back = def.firstElementChild as HTMLAnchorElement;
    expect(back.className).toBe('footnote-backref');
    expect(back.getAttribute('href')).toBe('#fnref-1234');
    expect(back.textContent).toBe('[1234]');
    expect(back.nextSibling!.textContent).toBe(' ');
    expect((def.querySelector(':scope > .footnote-content') as HTMLElement).textContent).toBe('The note');
  });

  it('a section starts with its separator and reads back from its own HTML unchanged', () => {
    const editor = makeEditor();
    const section = {
      type: 'footnotesSection',
      content: [
        { type: 'footnoteDefinition', attrs: { id: '1', label: '1' }, content: [{ type: 'paragraph', attrs: { textAlign: null }, content: [{ type: 'text', text: 'One' }] }] },
        { type: 'footnoteDefinition', attrs: { id: '2', label: 'b' }, content: [{ type: 'paragraph', attrs: { textAlign: null }, content: [{ type: 'text', text: 'Two' }] }] },
      ],
    };
    editor.commands.setContent({ type: 'doc', content: [{ type: 'paragraph', attrs: { textAlign: null }, content: [{ type: 'text', text: 'Body' }] }, section] });
    const html = editor.getHTML();
    const dom = parse(html).querySelector('div.footnotes-section') as HTMLElement;
    expect(dom.firstElementChild!.outerHTML).toBe('<hr class="footnotes-separator">');
    editor.commands.setContent(html);
    expect(editor.getJSON().content![1]).toEqual(section);
    expect(editor.getHTML()).toBe(html);
  });
});
