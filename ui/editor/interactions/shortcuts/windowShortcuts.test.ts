// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EDITOR_FONT_MAX_PX, EDITOR_FONT_MIN_PX, SKIPPED_WHEN_READ_ONLY, applyEditorZoom, isReservedEditorKey, shortcutOf, zoomedFontSize } from './windowShortcuts';

type Keys = { key: string; ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean; shiftKey?: boolean; altGraph?: boolean; target?: EventTarget | null };

function press({ altGraph = false, ...keys }: Keys) {
  return { ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...keys, getModifierState: (name: string) => name === 'AltGraph' && altGraph };
}

describe('window shortcuts', () => {
  it.each([
    [{ key: 'A', ctrlKey: true, shiftKey: true }, 'ai'],
    [{ key: 'D', ctrlKey: true, shiftKey: true }, 'diagram'],
    [{ key: 'M', ctrlKey: true, shiftKey: true }, 'mindmap'],
    [{ key: 'V', ctrlKey: true, shiftKey: true }, 'dictation'],
    [{ key: '=', ctrlKey: true }, 'zoomIn'],
    [{ key: '+', ctrlKey: true, shiftKey: true }, 'zoomIn'],
    [{ key: '-', ctrlKey: true }, 'zoomOut'],
    [{ key: '0', ctrlKey: true }, 'zoomReset'],
    [{ key: 'f', ctrlKey: true }, 'find'],
    [{ key: 'h', ctrlKey: true }, 'replace'],
    [{ key: 'k', ctrlKey: true }, 'link'],
    [{ key: 'F', ctrlKey: true, shiftKey: true }, null],
    [{ key: 'm', ctrlKey: true }, null],
    [{ key: 'f', metaKey: true }, null],
    [{ key: 'f' }, null],
    [{ key: '?', shiftKey: true }, 'help'],
    [{ key: '?', ctrlKey: true }, null],
  ] as const)('%j on Linux → %s', (keys, action) => {
    expect(shortcutOf(press(keys), false)).toBe(action);
  });

  it.each([
    [{ key: 'f', metaKey: true }, 'find'],
    [{ key: 'f', ctrlKey: true }, null],
    [{ key: 'A', metaKey: true, shiftKey: true }, 'ai'],
  ] as const)('%j on Apple → %s', (keys, action) => {
    expect(shortcutOf(press(keys), true)).toBe(action);
  });

  it('AltGr is not Ctrl+Alt', () => {
    expect(shortcutOf(press({ key: '0', ctrlKey: true, altKey: true, altGraph: true }), false)).toBeNull();
    expect(isReservedEditorKey(press({ key: '2', ctrlKey: true, altKey: true, altGraph: true }), false)).toBe(false);
    expect(isReservedEditorKey(press({ key: '2', ctrlKey: true, altKey: true }), false)).toBe(true);
  });

  it('"?" in a text field or editable content is typed, not a shortcut', () => {
    const input = document.createElement('input');
    const editable = document.createElement('div');
    editable.setAttribute('contenteditable', 'true');
    const child = document.createElement('p');
    editable.append(child);
    document.body.append(input, editable);
    expect(shortcutOf(press({ key: '?', shiftKey: true, target: input }), false)).toBeNull();
    expect(shortcutOf(press({ key: '?', shiftKey: true, target: child }), false)).toBeNull();
    expect(shortcutOf(press({ key: '?', shiftKey: true, target: document.body }), false)).toBe('help');
    input.remove();
    editable.remove();
  });

  it('the read-only column', () => {
    expect([...SKIPPED_WHEN_READ_ONLY].sort()).toEqual(['ai', 'diagram', 'dictation', 'link']);
  });

  it.each([
    [{ key: '1', ctrlKey: true, altKey: true }, true],
    [{ key: '6', ctrlKey: true, altKey: true }, true],
    [{ key: '7', ctrlKey: true, altKey: true }, false],
    [{ key: '7', ctrlKey: true, shiftKey: true }, true],
    [{ key: '9', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'E', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'e', ctrlKey: true }, false],
  ] as const)('browser default suppressed for %j: %s', (keys, reserved) => {
    expect(isReservedEditorKey(press(keys), false)).toBe(reserved);
  });
});

describe('editor font zoom', () => {
  it.each([
    [16, 'zoomIn', 18],
    [30, 'zoomIn', 32],
    [32, 'zoomIn', 32],
    [12, 'zoomOut', 10],
    [10, 'zoomOut', 10],
    [24, 'zoomReset', 16],
    [Number.NaN, 'zoomIn', 18],
  ] as const)('%d px %s → %d px', (current, action, expected) => {
    expect(zoomedFontSize(current, action)).toBe(expected);
  });

  it('stops at the limits on the page variable', () => {
    const root = document.createElement('div');
    root.style.setProperty('--font-size-editor', '18px');
    for (let i = 0; i < 20; i++) applyEditorZoom(root, 'zoomIn');
    expect(root.style.getPropertyValue('--font-size-editor')).toBe(`${EDITOR_FONT_MAX_PX}px`);
    for (let i = 0; i < 20; i++) applyEditorZoom(root, 'zoomOut');
    expect(root.style.getPropertyValue('--font-size-editor')).toBe(`${EDITOR_FONT_MIN_PX}px`);
    applyEditorZoom(root, 'zoomReset');
    expect(root.style.getPropertyValue('--font-size-editor')).toBe('16px');
  });
});
