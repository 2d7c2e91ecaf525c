// @vitest-environment jsdom
import { expect, it } from 'vitest';
import { setupTestEditors } from '../testing/editorFixture';
import { applySpellCheck } from './spellCheck';

const makeEditor = setupTestEditors();

it('the spell-check preference reaches the editor and survives later updates', () => {
  const editor = makeEditor();
  expect(editor.view.dom.getAttribute('spellcheck')).toBe('true');
  applySpellCheck(editor, false);
  expect(editor.view.dom.getAttribute('spellcheck')).toBe('false');
  editor.commands.insertContent('typed');
  expect(editor.view.dom.getAttribute('spellcheck')).toBe('false');
  expect(editor.view.dom.classList.contains('quorvel-editor')).toBe(true);
  applySpellCheck(editor, true);
  expect(editor.view.dom.getAttribute('spellcheck')).toBe('true');
});
