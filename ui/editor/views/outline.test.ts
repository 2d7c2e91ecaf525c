// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { setupTestEditors } from '../testing/editorFixture';
import { activeHeadingIndex, activeItem, activeSourceHeading, canCollapse, headingLinesOfDoc, outlineSummary, parseOutline, visibleItems } from './outline';

const makeEditor = setupTestEditors();

const OUTLINE = ['# Intro', 'text', '## Goals', '### Detail', '## Risks', '```md', '# not a heading', '```', '# Plan', '#nospace', '####### seven'].join('\n');

describe('outline', () => {
  it('reads heading lines into items, never from fenced code', () => {
    expect(parseOutline(OUTLINE)).toEqual([
      { level: 1, text: 'Intro', line: 0, index: 0 },
      { level: 2, text: 'Goals', line: 2, index: 1 },
      { level: 3, text: 'Detail', line: 3, index: 2 },
      { level: 2, text: 'Risks', line: 4, index: 3 },
      { level: 1, text: 'Plan', line: 8, index: 4 },
    ]);
  });

  it.each([
    // collapsed heading indexes, texts shown
    [[], ['Intro', 'Goals', 'Detail', 'Risks', 'Plan']],
    [[0], ['Intro', 'Plan']],
    [[1], ['Intro', 'Goals', 'Risks', 'Plan']],
    [[2], ['Intro', 'Goals', 'Detail', 'Risks', 'Plan']],
    [[0, 1], ['Intro', 'Plan']],
  ])('collapsing %j shows %j', (collapsed, texts) => {
    expect(visibleItems(parseOutline(OUTLINE), new Set(collapsed)).map((i) => i.text)).toEqual(texts);
  });

  it('offers collapse only where deeper items follow', () => {
    const items = parseOutline(OUTLINE);
    expect(items.map((_, i) => canCollapse(items, i))).toEqual([true, true, false, false, false]);
  });

  it('summarises headings and items on show', () => {
    expect(outlineSummary(5, 2)).toBe('5 headings · 2 items');
    expect(outlineSummary(1, 1)).toBe('1 heading · 1 item');
  });

  it('matches the active heading by trimmed, case-insensitive text', () => {
    const items = parseOutline(OUTLINE);
    expect(activeItem(items, '  goals ')?.index).toBe(1);
    expect(activeItem(items, 'missing')).toBeNull();
    expect(activeItem(items, null)).toBeNull();
  });

  it('lists the editor’s headings as Markdown lines, skipping empty ones', () => {
    const editor = makeEditor();
    editor.commands.setContent('<h1>Title</h1><p>x</p><h3>  Deep  </h3><h2></h2><pre><code># in code</code></pre><h6>Six</h6>');
    expect(headingLinesOfDoc(editor.state.doc)).toEqual(['# Title', '### Deep', '###### Six']);
  });
});

describe('active heading', () => {
  it.each([
    // heading tops, scrollTop, active index
    [[0, 500, 1000], 0, 0],
    [[200, 500, 1000], 0, 0],
    [[200, 500, 1000], 60, 0],
    [[300, 500, 1000], 200, 0],
    [[300, 500, 1000], 350, 1],
    [[300, 500, 1000], 400, 1],
    [[300, 500, 1000], 900, 2],
    [[400, 800], 150, null],
    [[], 0, null],
  ])('tops %j at %d → %s', (tops, scrollTop, expected) => {
    expect(activeHeadingIndex(tops, scrollTop)).toBe(expected);
  });

  it('in the source, looks upwards from five lines below the top line', () => {
    const text = ['# One', ...Array(20).fill('text'), '## Two', ...Array(20).fill('text'), '```', '# fenced', '```', ...Array(10).fill('text')].join('\n');
    const lines = text.split('\n').length;
    const lineHeight = 20;
    const height = lines * lineHeight;
    expect(activeSourceHeading(text, 0, height)).toBe('One');
    expect(activeSourceHeading(text, 17 * lineHeight, height)).toBe('Two');
    expect(activeSourceHeading(text, 40 * lineHeight, height)).toBe('Two');
    expect(activeSourceHeading('plain\ntext', 0, 40)).toBeNull();
  });
});
