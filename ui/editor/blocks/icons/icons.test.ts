// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { iconAttributes, loadIconFont } from './icons';

const makeEditor = setupTestEditors();

describe('icons', () => {
  it.each([
    [{ icon: 'house', style: 'solid' }, 'fas fa-house', 'solid'],
    [{ icon: 'bell', style: 'regular' }, 'far fa-bell', 'regular'],
    [{ icon: 'github', style: 'brands' }, 'fab fa-github', 'brands'],
    [{ icon: 'star', style: 'duotone' }, 'fas fa-star', 'solid'],
    [{ icon: 'star', style: 'constructor' }, 'fas fa-star', 'solid'],
    [{ icon: 'x" onmouseover="alert(1)', style: 'solid' }, 'fas fa-xonmouseoveralert1', 'solid'],
    [{ icon: null, style: undefined }, 'fas fa-', 'solid'],
  ])('%j gets the classes %s', (attrs, className, style) => {
    const rendered = iconAttributes(attrs);
    expect(rendered.class).toBe(className);
    expect(rendered['data-fa-style']).toBe(style);
    expect(rendered['aria-hidden']).toBe('true');
  });

  it('the editor shows, renders and parses icons with their style', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>a</p>');
    editor.commands.setTextSelection(2);
    editor.commands.insertFontAwesomeIcon('github', 'brands');
    editor.commands.insertFontAwesomeIcon('heart');
    const shown = Array.from(editor.view.dom.querySelectorAll('i[data-fa-icon]')).map((el) => [el.className, el.getAttribute('aria-hidden')]);
    expect(shown).toEqual([['fab fa-github', 'true'], ['fas fa-heart', 'true']]);
    const html = editor.getHTML();
    expect(html).toContain('<i class="fab fa-github" data-fa-icon="github" data-fa-style="brands" aria-hidden="true"></i>');
    editor.commands.setContent(html);
    const paragraph = editor.getJSON().content![0] as JSONContent;
    const icons = (paragraph.content ?? []).filter((n) => n.type === 'fontawesomeIcon').map((n) => n.attrs);
    expect(icons).toEqual([{ icon: 'github', style: 'brands' }, { icon: 'heart', style: 'solid' }]);
  });

  it('loads the icon style sheets once', async () => {
    const first = loadIconFont();
    expect(loadIconFont()).toBe(first);
    await expect(first).resolves.toBeUndefined();
  });
});
