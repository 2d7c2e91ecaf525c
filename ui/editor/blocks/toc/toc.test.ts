// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { TOC_EMPTY_TEXT, TOC_TITLE, collectHeadings } from './tocView';

const makeEditor = setupTestEditors();
afterEach(() => {
  vi.restoreAllMocks();
});

function links(editor: Editor): { text: string; className: string; href: string }[] {
  return Array.from(editor.view.dom.querySelectorAll<HTMLAnchorElement>('[data-toc] a')).map((a) => ({
    text: a.textContent ?? '',
    className: a.className,
    href: a.getAttribute('href') ?? '',
  }));
}

describe('table of contents', () => {
  it('lists every heading with its level class and id target', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-toc></div><h1>Intro</h1><p>x</p><h2>Setup steps</h2><blockquote><h3>Quoted</h3></blockquote><h6>Deep</h6>');
    const toc = editor.view.dom.querySelector('[data-toc]') as HTMLElement;
    expect(toc.querySelector('.toc-title')?.textContent).toBe(TOC_TITLE);
    expect(links(editor)).toEqual([
      { text: 'Intro', className: 'toc-link toc-level-1', href: '#intro' },
      { text: 'Setup steps', className: 'toc-link toc-level-2', href: '#setup-steps' },
      { text: 'Quoted', className: 'toc-link toc-level-3', href: '#quoted' },
      { text: 'Deep', className: 'toc-link toc-level-6', href: '#deep' },
    ]);
  });

  it('follows every edit of a random edit sequence: headings renamed, added, removed, re-levelled, typed around', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-toc></div><h1>Intro</h1><p>first</p><h2>Setup</h2><p>second</p><blockquote><h3>Intro</h3></blockquote><p>end</p>');
    let seed = 7;
    const next = (n: number) => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return (seed >>> 8) % n;
    };
    const expected = () =>
      collectHeadings(editor.state.doc).map((entry) => ({ text: entry.text, className: `toc-link toc-level-${entry.level}`, href: `#${entry.target}` }));
    let changes = 0;
    for (let i = 0; i < 200; i++) {
      const { state } = editor;
      const pos = next(state.doc.content.size + 1);
      const tr = state.tr;
      try {
        switch (next(5)) {
          case 0:
          case 1:
            if (!state.doc.resolve(pos).parent.inlineContent) continue;
            tr.insertText(['a', 'Intro', ' ', 'x'][next(4)], pos);
            break;
          case 2:
            tr.setBlockType(pos, pos, state.schema.nodes.heading, { level: 1 + next(6) });
            break;
          case 3:
            tr.setBlockType(pos, pos, state.schema.nodes.paragraph);
            break;
          default:
            tr.delete(pos, Math.min(state.doc.content.size, pos + 1 + next(8)));
        }
      } catch {
        continue;
      }
      if (!tr.docChanged) continue;
      editor.view.dispatch(tr);
      changes++;
      if (!editor.view.dom.querySelector('[data-toc]')) break;
      expect(links(editor), `edit ${i}`).toEqual(expected());
    }
    expect(changes).toBeGreaterThan(20);
  });

  it('targets "heading-<pos>" for a heading without an id', () => {
    const editor = makeEditor();
    const schema = editor.schema;
    const doc = schema.node('doc', null, [schema.node('paragraph'), schema.node('heading', { level: 2, id: null }, schema.text('No id'))]);
    expect(collectHeadings(doc)).toEqual([{ level: 2, text: 'No id', target: 'heading-2', pos: 2 }]);
  });

  it('says so when there are no headings, and refreshes after every change', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-toc></div><p>Only text</p>');
    const toc = editor.view.dom.querySelector('[data-toc]') as HTMLElement;
    expect(toc.querySelector('.toc-empty')?.textContent).toBe(TOC_EMPTY_TEXT);
    expect(links(editor)).toEqual([]);

    editor.commands.insertContentAt(editor.state.doc.content.size, '<h2>Added later</h2>');
    expect(links(editor)).toEqual([{ text: 'Added later', className: 'toc-link toc-level-2', href: '#added-later' }]);
    expect(toc.querySelector('.toc-empty')).toBeNull();

    // A change that arrives without an update event (content set silently) still redraws.
    editor.commands.setContent('<div data-toc></div><h3>Renamed</h3>', { emitUpdate: false });
    expect(links(editor).map((l) => l.text)).toEqual(['Renamed']);
  });

  it('a link for a text that occurs twice jumps to the first heading with that text', () => {
    const editor = makeEditor();
    editor.commands.setContent('<div data-toc></div><h2>Notes</h2><p>first body</p><h2>Other</h2><h2>Notes</h2><p>second body</p>');
    const scrolled: Element[] = [];
    const original = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'scrollIntoView');
    Object.defineProperty(HTMLElement.prototype, 'scrollIntoView', {
      configurable: true,
      writable: true,
      value(this: HTMLElement) {
        scrolled.push(this);
      },
    });
    try {
      const anchors = editor.view.dom.querySelectorAll<HTMLAnchorElement>('[data-toc] a');
      expect(Array.from(anchors).map((a) => a.getAttribute('href'))).toEqual(['#notes', '#other', '#notes-2']);
      editor.commands.setTextSelection(editor.state.doc.content.size - 2);
      const click = new MouseEvent('click', { bubbles: true, cancelable: true });
      anchors[2].dispatchEvent(click);
      expect(click.defaultPrevented).toBe(true);
      const { $from } = editor.state.selection;
      expect($from.parent.type.name).toBe('heading');
      expect($from.parent.attrs.id).toBe('notes');
      expect(scrolled).toHaveLength(1);
      expect(scrolled[0].tagName).toBe('H2');
      expect(scrolled[0].id).toBe('notes');
    } finally {
      if (original) Object.defineProperty(HTMLElement.prototype, 'scrollIntoView', original);
      else delete (HTMLElement.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    }
  });

  it('jumps in a read-only editor too, without changing the document', () => {
    const editor = makeEditor({ editable: false });
    editor.commands.setContent('<div data-toc></div><p>a</p><h1>Target</h1>');
    const before = editor.getJSON();
    (editor.view.dom.querySelector('[data-toc] a') as HTMLAnchorElement).click();
    expect(editor.state.selection.$from.parent.textContent).toBe('Target');
    expect(editor.getJSON()).toEqual(before);
  });
});
