import { describe, expect, it } from 'vitest';
import { addBlock, addSlide, applySmartLayout, CANNOT_DELETE_LAST, deleteSlide, duplicateSlide, layoutSymbol, moveSlide, slideLabel } from './slideOps';
import { formatElapsed, elapsedSeconds } from './timer';
import { DEFAULT_THEME } from './themes';
import type { Presentation, Slide } from './types';

const slide = (id: string, title?: string): Slide => ({ id, order: 0, layout: 'content', content: title ? { title } : {} });
const deckOf = (...slides: Slide[]): Presentation => ({
  id: 'pres-1-aaaaaaaaa',
  title: 'T',
  slides: slides.map((s, order) => ({ ...s, order })),
  theme: DEFAULT_THEME,
  metadata: { createdFrom: 'editor', generatedBy: 'ai', createdAt: '', updatedAt: '' },
});
const clock = { now: () => 1000, random: () => 0.5 };

describe('slide editing', () => {
  it('adds a "New Slide" content slide at the end and selects it', () => {
    const { deck, selected } = addSlide(deckOf(slide('a')), clock);
    expect(selected).toBe(1);
    expect(deck.slides[1]).toEqual({ id: 'slide-1000-iiiiiiiii', order: 1, layout: 'content', content: { title: 'New Slide', body: 'Click to edit...' }, transition: 'slide' });
  });

  it('refuses to delete the last slide', () => {
    expect(deleteSlide(deckOf(slide('a')), 0)).toEqual({ error: CANNOT_DELETE_LAST });
  });

  it.each([
    [0, ['b', 'c'], 0],
    [1, ['a', 'c'], 1],
    [2, ['a', 'b'], 1],
  ])('deleting slide %i leaves %j with %i selected, orders renumbered', (index, ids, selected) => {
    const result = deleteSlide(deckOf(slide('a'), slide('b'), slide('c')), index);
    if ('error' in result) throw new Error(result.error);
    expect(result.deck.slides.map((s) => s.id)).toEqual(ids);
    expect(result.deck.slides.map((s) => s.order)).toEqual([0, 1]);
    expect(result.selected).toBe(selected);
  });

  it('duplicates after the original with a new id, and the copy is independent', () => {
    const original = deckOf(slide('a', 'A'), slide('b', 'B'));
    const { deck, selected } = duplicateSlide(original, 0, clock);
    expect(deck.slides.map((s) => [s.id, s.order, s.content.title])).toEqual([
      ['a', 0, 'A'],
      ['slide-1000-iiiiiiiii', 1, 'A'],
      ['b', 2, 'B'],
    ]);
    expect(selected).toBe(1);
    deck.slides[1].content.title = 'changed';
    expect(original.slides[0].content.title).toBe('A');
  });

  it('moves a slide and renumbers', () => {
    const { deck } = moveSlide(deckOf(slide('a'), slide('b'), slide('c')), 2, 0);
    expect(deck.slides.map((s) => `${s.id}${s.order}`)).toEqual(['c0', 'a1', 'b2']);
  });

  it.each([
    [{ title: 'Hello' }, 'Hello'],
    [{ body: 'x'.repeat(80) }, `${'x'.repeat(50)}...`],
    [{ bullets: ['first', 'second'] }, 'first'],
    [{}, 'Untitled Slide'],
  ])('labels %j as %s', (content, label) => {
    expect(slideLabel({ content })).toBe(label);
  });

  it.each([
    ['title', '📄'],
    ['bullets', '📋'],
    ['mindmap', '🧠'],
    ['blank', '⬜'],
    ['cards', '📄'],
    ['toString', '📄'],
  ])('layout %s shows %s', (layout, symbol) => {
    expect(layoutSymbol(layout)).toBe(symbol);
  });

  it('a block brings placeholders and its layout', () => {
    const next = addBlock(slide('a', 'A'), 'cards');
    expect(next.layout).toBe('cards');
    expect(next.content.blocks?.[0].items.map((i) => i.title)).toEqual(['Card 1', 'Card 2', 'Card 3']);
    expect(addBlock(next, 'stats').content.blocks?.map((b) => b.type)).toEqual(['cards', 'stats']);
  });

  it('the smart-layout picker rebuilds the words for the layout', () => {
    const s: Slide = { ...slide('a', 'Plan'), content: { title: 'Plan', bullets: ['one', 'two', 'three', 'four'] } };
    expect(applySmartLayout(s, 'two-columns').content.blocks).toEqual([
      {
        type: 'cards',
        items: [
          { title: 'one', text: 'three' },
          { title: 'two', text: 'four' },
        ],
      },
    ]);
    const centred = applySmartLayout({ ...s, content: { title: 'Plan', body: 'First idea. Second idea.' } }, 'centered');
    expect(centred.layout).toBe('centered');
    expect(centred.content.body).toBe('First idea.');
    expect(applySmartLayout({ ...s, content: { title: 'Plan', body: 'A. B.' } }, 'image-left').content.bullets).toEqual(['A.', 'B.']);
  });
});

describe('presenter timer', () => {
  it.each([
    [0, '00:00'],
    [59, '00:59'],
    [61, '01:01'],
    [3599, '59:59'],
    [3600, '01:00:00'],
    [3661, '01:01:01'],
    [-5, '00:00'],
  ])('%i s shows %s', (seconds, text) => {
    expect(formatElapsed(seconds)).toBe(text);
  });

  it('counts from a monotonic start', () => {
    expect(elapsedSeconds(1000, 1000 + 3_600_500)).toBe(3600);
  });
});
