// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { NodeSelection } from '@tiptap/pm/state';
import { setupTestEditors } from '../../testing/editorFixture';
import { FloatingToolbar } from './FloatingToolbar';
import { showsFloatingToolbar } from './floatingToolbar';

Range.prototype.getClientRects ??= () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const makeEditor = setupTestEditors({ attached: true });
afterEach(cleanup);

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 250)));
const toolbar = () => document.querySelector<HTMLElement>('.floating-toolbar');
const visible = () => {
  const el = toolbar();
  return !!el && el.isConnected;
};

describe('floating toolbar', () => {
  it('shows only for a text selection holding text, in an editable editor', () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>hello</p><hr><p></p>');
    editor.commands.setTextSelection({ from: 1, to: 4 });
    expect(showsFloatingToolbar(editor.state, true)).toBe(true);
    expect(showsFloatingToolbar(editor.state, false)).toBe(false);
    editor.commands.setTextSelection(2);
    expect(showsFloatingToolbar(editor.state, true)).toBe(false);
    let hr = -1;
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === 'horizontalRule') hr = pos;
    });
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, hr)));
    expect(showsFloatingToolbar(editor.state, true)).toBe(false);
  });

  it('has its ten buttons in order with dividers after the first, fifth, seventh and ninth, and toggles marks with a ring', async () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>hello world</p>');
    const onAi = vi.fn();
    const onLink = vi.fn();
    render(<FloatingToolbar editor={editor} apple={false} onAi={onAi} onLink={onLink} />);
    editor.commands.focus();
    editor.commands.setTextSelection({ from: 1, to: 6 });
    await settle();
    expect(visible()).toBe(true);
    const items = [...toolbar()!.children].map((el) => (el.classList.contains('floating-toolbar-divider') ? '|' : el.getAttribute('aria-label')));
    expect(items).toEqual([
      'AI Assistant',
      '|',
      'Bold (Ctrl+B)',
      'Italic (Ctrl+I)',
      'Underline (Ctrl+U)',
      'Strikethrough',
      '|',
      'Code',
      'Highlight',
      '|',
      'Superscript (x²)',
      'Subscript (H₂O)',
      '|',
      'Add Link',
    ]);
    const bold = toolbar()!.querySelector<HTMLElement>('[aria-label="Bold (Ctrl+B)"]')!;
    fireEvent.click(bold);
    expect(editor.getJSON().content?.[0]?.content?.[0]).toEqual({ type: 'text', text: 'hello', marks: [{ type: 'bold' }] });
    expect(bold.classList.contains('is-active')).toBe(true);
    fireEvent.click(toolbar()!.querySelector('[aria-label="Add Link"]')!);
    fireEvent.click(toolbar()!.querySelector('[aria-label="AI Assistant"]')!);
    expect(onLink).toHaveBeenCalledTimes(1);
    expect(onAi).toHaveBeenCalledTimes(1);
  });

  it('writes Cmd on Apple systems and leaves out AI without a dialog', async () => {
    const editor = makeEditor();
    editor.commands.setContent('<p>hello</p>');
    render(<FloatingToolbar editor={editor} apple onLink={() => {}} />);
    editor.commands.focus();
    editor.commands.setTextSelection({ from: 1, to: 3 });
    await settle();
    const labels = [...toolbar()!.querySelectorAll('button')].map((b) => b.getAttribute('aria-label'));
    expect(labels.slice(0, 3)).toEqual(['Bold (Cmd+B)', 'Italic (Cmd+I)', 'Underline (Cmd+U)']);
    expect(labels).not.toContain('AI Assistant');
    editor.commands.setTextSelection(2);
    await settle();
    expect(toolbar()).toBeNull();
    editor.commands.setTextSelection({ from: 1, to: 3 });
    editor.setEditable(false);
    await settle();
    expect(toolbar()).toBeNull();
  });
});
