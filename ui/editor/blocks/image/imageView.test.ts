// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { IMAGE_PLACEHOLDER_TEXT } from './imageModel';
import { setRemoteImagesAllowed } from '../../../markdown/sanitize';

const makeEditor = setupTestEditors({ attached: true });
afterEach(() => {
  document.body.replaceChildren();
});

function imageEditor(html: string, options: { editable?: boolean; ydoc?: Y.Doc } = {}) {
  const ydoc = options.ydoc ?? new Y.Doc();
  const editor = makeEditor({ ydoc, editable: options.editable });
  editor.commands.setContent(html);
  const block = () => editor.view.dom.querySelector('.image-block') as HTMLElement;
  return { ydoc, editor, block };
}

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

function imageAttrs(editor: Editor): Record<string, unknown> {
  let attrs: Record<string, unknown> = {};
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'image') attrs = node.attrs;
    return true;
  });
  return attrs;
}

/** A margin as the browser writes it back ("0" becomes "0px"). */
function cssMargin(margin: string): string {
  const probe = document.createElement('div');
  probe.style.margin = margin;
  return probe.style.margin;
}

function drag(handle: Element, from: number, to: number) {
  handle.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true, button: 0, clientX: from }));
  window.dispatchEvent(new PointerEvent('pointermove', { clientX: (from + to) / 2 }));
  window.dispatchEvent(new PointerEvent('pointerup', { clientX: to }));
}

describe('image block view', () => {
  it('fetches a web picture only while remote images are allowed, and follows the switch', () => {
    const web = 'https://pictures.example/a.png';
    try {
      const { block, editor } = imageEditor(`<img src="${web}" alt="Web">`);
      expect(block().querySelector('img')?.getAttribute('src')).toBe(web);
      setRemoteImagesAllowed(false);
      expect(block().querySelector('img')).toBeNull();
      expect(block().querySelector('.image-placeholder')?.textContent).toBe(IMAGE_PLACEHOLDER_TEXT);
      // The document keeps the address; only the fetch is withheld.
      expect(imageAttrs(editor).src).toBe(web);
      setRemoteImagesAllowed(true);
      expect(block().querySelector('img')?.getAttribute('src')).toBe(web);
    } finally {
      setRemoteImagesAllowed(true);
    }
  });

  it('shows the placeholder while the asset is missing and the image once it arrives', () => {
    const { ydoc, block } = imageEditor('<img src="kavrinel://img/abc-1" width="400" alt="Chart">');
    const placeholder = block().querySelector('.image-placeholder') as HTMLElement;
    expect(placeholder.textContent).toBe(IMAGE_PLACEHOLDER_TEXT);
    expect(placeholder.style.width).toBe('400px');
    expect(placeholder.style.minHeight).toBe('120px');
    expect(block().querySelector('img')).toBeNull();

    ydoc.getMap<string>('assets').set('zzz-9', PNG);
    expect(block().querySelector('img')).toBeNull(); // another asset changes nothing here

    ydoc.getMap<string>('assets').set('abc-1', PNG);
    const img = block().querySelector('img')!;
    expect(img.getAttribute('src')).toBe(PNG);
    expect(img.alt).toBe('Chart');
    expect(img.style.width).toBe('400px');
    expect(block().querySelector('.image-placeholder')).toBeNull();
  });

  it('shows an asset that arrives with a remote update', () => {
    const remote = new Y.Doc();
    const { ydoc, block } = imageEditor('<img src="kavrinel://img/abc-1">');
    expect(block().querySelector('.image-placeholder')).not.toBeNull();
    remote.getMap<string>('assets').set('abc-1', PNG);
    Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(remote));
    expect(block().querySelector('img')!.getAttribute('src')).toBe(PNG);
  });

  it('gives a placeholder without a numeric width 320 px', () => {
    const { block } = imageEditor('<img src="kavrinel://img/none-1">');
    expect((block().querySelector('.image-placeholder') as HTMLElement).style.width).toBe('320px');
  });

  it.each([
    'javascript:alert(1)',
    'data:text/html,<script>alert(1)</script>',
    'file:///etc/passwd',
    'app://localhost/index.html',
    '/relative.png',
  ])('never loads %s into an image', (src) => {
    const { editor, block } = imageEditor(`<img src="${src}">`);
    expect(editor.view.dom.querySelectorAll('img').length).toBe(0);
    expect(block().querySelector('.image-placeholder')).not.toBeNull();
  });

  it('checks the stored asset too: an asset that is not an image stays a placeholder', () => {
    const ydoc = new Y.Doc();
    ydoc.getMap<string>('assets').set('bad-1', 'javascript:alert(1)');
    const { editor } = imageEditor('<img src="kavrinel://img/bad-1">', { ydoc });
    expect(editor.view.dom.querySelectorAll('img').length).toBe(0);
  });

  it('loads web images and inline images as they are', () => {
    const { block } = imageEditor('<img src="https://example.com/a.png">');
    expect(block().querySelector('img')!.getAttribute('src')).toBe('https://example.com/a.png');
    const inline = imageEditor(`<img src="${PNG}">`);
    expect(inline.block().querySelector('img')!.getAttribute('src')).toBe(PNG);
  });

  it('offers the alignment toolbar while selected and writes `align`', () => {
    const { editor, block } = imageEditor(`<img src="${PNG}" width="300">`);
    const toolbar = block().querySelector('[role="toolbar"]') as HTMLElement;
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    expect(toolbar.hidden).toBe(true);
    editor.commands.setNodeSelection(0);
    expect(toolbar.hidden).toBe(false);
    const buttons = Array.from(toolbar.querySelectorAll('button'));
    expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Align left', 'Align center', 'Align right']);
    expect(block().style.margin).toBe(cssMargin('1.5rem auto'));

    buttons[0].click();
    expect(imageAttrs(editor).align).toBe('left');
    expect(block().style.float).toBe('left');
    expect(block().style.margin).toBe(cssMargin('0.25rem 1.5rem 0.75rem 0'));
    expect(editor.getHTML()).toContain('data-align="left"');

    buttons[2].click();
    expect(imageAttrs(editor).align).toBe('right');
    expect(block().style.float).toBe('right');
    expect(block().style.margin).toBe(cssMargin('0.25rem 0 0.75rem 1.5rem'));
    expect(buttons[2].getAttribute('aria-pressed')).toBe('true');

    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    expect(toolbar.hidden).toBe(true);
  });

  it.each([
    ['se', 100, 2100, { width: 1200, height: 600 }],
    ['ne', 100, -2100, { width: 100, height: 50 }],
    ['nw', 100, 1100, { width: 100, height: 50 }],
    ['sw', 100, -2100, { width: 1200, height: 600 }],
    ['se', 0, 33.4, { width: 433, height: 217 }],
  ])('the %s handle dragged from %d to %d gives %j', (corner, from, to, size) => {
    const { editor, block } = imageEditor(`<img src="${PNG}" width="400" height="200">`);
    drag(block().querySelector(`[data-corner="${corner}"]`)!, from, to);
    expect(imageAttrs(editor)).toMatchObject(size);
  });

  it('does not resize or realign in a read-only editor', () => {
    const { editor, block } = imageEditor(`<img src="${PNG}" width="400" height="200">`, { editable: false });
    drag(block().querySelector('[data-corner="se"]')!, 0, 300);
    (block().querySelector('[aria-label="Align left"]') as HTMLButtonElement).click();
    expect(imageAttrs(editor)).toMatchObject({ width: 400, height: 200, align: 'center' });
  });

  it('stops watching the assets when the editor goes', () => {
    const { ydoc, editor, block } = imageEditor('<img src="kavrinel://img/abc-1">');
    const detached = block();
    editor.destroy();
    ydoc.getMap<string>('assets').set('abc-1', PNG);
    expect(detached.querySelector('img')).toBeNull();
    expect(detached.querySelector('.image-placeholder')).not.toBeNull();
  });
});
