// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { SEARCH_REFRESH_DELAY_MS, searchStateOf } from './searchAndReplace';
import { scrollTopForHit } from './findResults';

const makeEditor = setupTestEditors();

function withText(html: string, editable = true): Editor {
  const editor = makeEditor();
  editor.commands.setContent(html);
  editor.setEditable(editable);
  return editor;
}

const hitTexts = (editor: Editor) => searchStateOf(editor).results.map((hit) => editor.state.doc.textBetween(hit.from, hit.to));

describe('finding', () => {
  it.each([
    ['<p>aaa</p>', 'aa', false, 2],
    ['<p>The the THE</p>', 'the', false, 3],
    ['<p>The the THE</p>', 'the', true, 1],
    ['<p>one</p><p>two one</p>', 'one', false, 2],
    ['<p>a.b axb</p>', '.', false, 1],
    ['<p>nothing here</p>', 'zzz', false, 0],
    ['<p><strong>bo</strong>ld</p>', 'bold', false, 0],
  ])('%s / %j (case %s) finds %i', (html, term, caseSensitive, count) => {
    const editor = withText(html);
    editor.commands.setCaseSensitive(caseSensitive);
    editor.commands.setSearchTerm(term);
    expect(searchStateOf(editor).results).toHaveLength(count);
  });

  it('decorates every hit and marks the current one', () => {
    const editor = withText('<p>cat cat cat</p>');
    editor.commands.setSearchTerm('cat');
    editor.commands.goToNextResult();
    const dom = editor.view.dom;
    expect(dom.querySelectorAll('.search-result')).toHaveLength(3);
    const current = dom.querySelectorAll('.search-result-current');
    expect(current).toHaveLength(1);
    expect([...dom.querySelectorAll('.search-result')].indexOf(current[0])).toBe(1);
  });

  it('a new term or case switch makes the first hit current', () => {
    const editor = withText('<p>ab Ab ab</p>');
    editor.commands.setSearchTerm('ab');
    editor.commands.goToNextResult();
    expect(searchStateOf(editor).index).toBe(1);
    editor.commands.setCaseSensitive(true);
    expect(searchStateOf(editor)).toMatchObject({ index: 0 });
    expect(searchStateOf(editor).results).toHaveLength(2);
  });

  it('next and previous wrap around', () => {
    const editor = withText('<p>x x x</p>');
    editor.commands.setSearchTerm('x');
    editor.commands.goToPrevResult();
    expect(searchStateOf(editor).index).toBe(2);
    editor.commands.goToNextResult();
    expect(searchStateOf(editor).index).toBe(0);
  });

  it('clearSearch drops hits and decorations', () => {
    const editor = withText('<p>x x</p>');
    editor.commands.setSearchTerm('x');
    editor.commands.clearSearch();
    expect(searchStateOf(editor).results).toEqual([]);
    expect(editor.view.dom.querySelector('.search-result')).toBeNull();
  });
});

describe('replacing', () => {
  it('Replace changes the current hit and keeps the index', () => {
    const editor = withText('<p>a1 a2 a3</p>');
    editor.commands.setSearchTerm('a');
    editor.commands.setReplaceTerm('b');
    editor.commands.goToNextResult();
    expect(editor.commands.replaceNext()).toBe(true);
    expect(editor.getText()).toBe('a1 b2 a3');
    expect(searchStateOf(editor).index).toBe(1);
    expect(hitTexts(editor)).toEqual(['a', 'a']);
  });

  it('Replace of the last hit goes back to the first', () => {
    const editor = withText('<p>a1 a2</p>');
    editor.commands.setSearchTerm('a');
    editor.commands.setReplaceTerm('b');
    editor.commands.goToNextResult();
    editor.commands.replaceNext();
    expect(editor.getText()).toBe('a1 b2');
    expect(searchStateOf(editor).index).toBe(0);
  });

  it.each([
    ['aaa', 'aa', 'X', 'Xa'],
    ['aaaa', 'aa', 'X', 'XX'],
    ['Cat cat CAT', 'cat', 'dog', 'dog dog dog'],
    ['a-b-c', '-', '', 'abc'],
    ['ab ab', 'ab', 'abab', 'abab abab'],
  ])('Replace All in %j of %j by %j gives %j', (text, term, replacement, expected) => {
    const editor = withText(`<p>${text}</p>`);
    editor.commands.setSearchTerm(term);
    editor.commands.setReplaceTerm(replacement);
    editor.commands.replaceAll();
    expect(editor.getText()).toBe(expected);
    expect(searchStateOf(editor).index).toBe(0);
  });

  it('refuses to replace in a read-only editor', () => {
    const editor = withText('<p>keep keep</p>', false);
    editor.commands.setSearchTerm('keep');
    editor.commands.setReplaceTerm('lose');
    expect(editor.commands.replaceNext()).toBe(false);
    expect(editor.commands.replaceAll()).toBe(false);
    expect(editor.getText()).toBe('keep keep');
    expect(searchStateOf(editor).results).toHaveLength(2);
  });

  it('hits follow edits at once and are searched afresh after a pause', async () => {
    const editor = withText('<p>one two one</p>');
    editor.commands.setSearchTerm('one');
    editor.commands.insertContentAt(1, 'zz ');
    expect(hitTexts(editor)).toEqual(['one', 'one']);
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, ' one');
    expect(searchStateOf(editor).results).toHaveLength(2);
    await new Promise((resolve) => setTimeout(resolve, SEARCH_REFRESH_DELAY_MS + 200));
    expect(hitTexts(editor)).toEqual(['one', 'one', 'one']);
  });
});

describe('scrollTopForHit', () => {
  const container = { top: 100, bottom: 400, scrollTop: 1000 };
  it.each([
    ['well inside', { top: 200, bottom: 215 }, null],
    ['within 20 px of the top', { top: 110, bottom: 125 }, 1000 + 10 - 100],
    ['within 20 px of the bottom', { top: 370, bottom: 385 }, 1000 + 270 - 100],
    ['below the container', { top: 900, bottom: 915 }, 1000 + 800 - 100],
    ['above the container', { top: -300, bottom: -285 }, 1000 - 400 - 100],
  ])('%s', (_name, hit, expected) => {
    expect(scrollTopForHit(container, hit)).toBe(expected);
  });
});
