// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { createDocumentEditor } from '../../core/createEditor';
import { setupTestEditors } from '../../testing/editorFixture';
import { typeText } from '../../testing/typing';
import { openSlashMenu } from '../slash/slashCommand';
import { openDocumentLinkMenu } from '../documentLinks/documentLinkMenu';
import { KeyboardShortcutsPanel } from './KeyboardShortcutsPanel';
import { keyCaps } from './shortcutList';
import { usePageInteractions } from '../usePageInteractions';

Range.prototype.getClientRects ??= () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const makeEditor = setupTestEditors({ attached: true });
afterEach(() => {
  cleanup();
  document.querySelectorAll('.slash-menu').forEach((menu) => menu.remove());
});

const rowKeys = (label: string) => within(screen.getByText(label).closest('.shortcuts-row') as HTMLElement).getAllByText((_, el) => el?.tagName === 'KBD').map((k) => k.textContent);

describe('key caps', () => {
  it.each([
    ['Mod+Shift+X', false, ['Ctrl', 'Shift', 'X']],
    ['Mod+Shift+X', true, ['⌘', '⇧', 'X']],
    ['Mod+Alt+1', true, ['⌘', '⌥', '1']],
    ['Mod++', false, ['Ctrl', '+']],
    ['Mod+-', true, ['⌘', '-']],
    ['Ctrl+Tab', true, ['Ctrl', 'Tab']],
    ['?', true, ['?']],
  ] as const)('%s (Apple: %s) → %j', (keys, apple, caps) => {
    expect(keyCaps(keys, apple)).toEqual(caps);
  });
});

describe('"Keyboard Shortcuts" panel', () => {
  it('lists the categories in order with their texts, and the typography rules', () => {
    render(<KeyboardShortcutsPanel open onOpenChange={() => {}} apple={false} desktop={false} />);
    expect(screen.getByText('Keyboard Shortcuts')).toBeTruthy();
    expect(screen.getByText('Master these shortcuts to work faster')).toBeTruthy();
    const titles = [...document.querySelectorAll('.shortcuts-category h3')].map((h) => h.textContent);
    expect(titles).toEqual(['Text Formatting', 'Headings', 'Lists', 'Editing', 'Insert', 'AI Tools', 'Voice', 'Navigation & UI']);
    expect(rowKeys('Strikethrough')).toEqual(['Ctrl', 'Shift', 'X']);
    expect(rowKeys('Link to document')).toEqual(['[', '[']);
    expect(rowKeys('Increase editor font size')).toEqual(['Ctrl', '+']);
    expect(screen.getByText('✨ Smart Typography')).toBeTruthy();
    expect(screen.getByText('These characters are automatically converted as you type:')).toBeTruthy();
    expect(screen.getByText('—')).toBeTruthy();
    expect(screen.queryByText('Document Tabs')).toBeNull();
  });

  it('on Apple systems writes ⌘ ⌥ ⇧; the desktop tab keys stay Ctrl', () => {
    render(<KeyboardShortcutsPanel open onOpenChange={() => {}} apple desktop />);
    expect(rowKeys('Heading 2')).toEqual(['⌘', '⌥', '2']);
    expect(screen.getByText('Document Tabs')).toBeTruthy();
    expect(rowKeys('Previous document tab')).toEqual(['Ctrl', 'Shift', 'Tab']);
    expect(rowKeys('Go to document tab N')).toEqual(['Ctrl', '1-9']);
  });

  function Page({ editor }: { editor: Editor }) {
    const { panels } = usePageInteractions({ editor, editable: true });
    return <>{panels}</>;
  }

  it('"?" outside text opens it; "?" typed in the editor is text', async () => {
    const editor = makeEditor();
    render(<Page editor={editor} />);
    act(() => void fireEvent.keyDown(editor.view.dom, { key: '?', shiftKey: true }));
    expect(screen.queryByText('Keyboard Shortcuts')).toBeNull();
    act(() => void fireEvent.keyDown(document.body, { key: '?', shiftKey: true }));
    expect(await screen.findByText('Keyboard Shortcuts')).toBeTruthy();
  });
});

describe('open editor menus keep Mod+J from the page', () => {
  it.each(['slash', 'document'] as const)('%s menu', async (which) => {
    const element = document.createElement('div');
    document.body.append(element);
    const editor = createDocumentEditor({ ydoc: new Y.Doc(), element, documentLinks: { candidates: async () => [{ id: 'doc_1', title: 'A' }] } });
    editor.commands.focus('end');
    typeText(editor, which === 'slash' ? '/' : '[[');
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(which === 'slash' ? openSlashMenu() : openDocumentLinkMenu()).not.toBeNull();
    const press = new KeyboardEvent('keydown', { key: 'j', ctrlKey: true, bubbles: true, cancelable: true });
    editor.view.dom.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    const closed = new KeyboardEvent('keydown', { key: 'j', ctrlKey: true, bubbles: true, cancelable: true });
    editor.commands.setContent('<p>x</p>');
    await new Promise((resolve) => setTimeout(resolve, 20));
    editor.view.dom.dispatchEvent(closed);
    expect(closed.defaultPrevented).toBe(false);
    editor.destroy();
    element.remove();
  });
});
