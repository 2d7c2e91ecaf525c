import { describe, expect, it } from 'vitest';
import { DECK_LIMITS, readPresentation } from './deck';
import { DEFAULT_THEME } from './themes';

const read = (value: unknown, fallbackId?: string) => {
  const result = readPresentation(value, fallbackId);
  if (!result.ok) throw new Error(result.error);
  return result.presentation;
};

describe('reading stored decks', () => {
  it('reads the blank deck a new document carries, naming it after the document', () => {
    const deck = read('{"title":"Untitled","slides":[{"layout":"title","content":{"title":"Untitled","subtitle":""},"order":0}]}', 'doc_1');
    expect(deck.id).toBe('doc_1');
    expect(deck.title).toBe('Untitled');
    expect(deck.slides).toHaveLength(1);
    expect(deck.slides[0]).toMatchObject({ order: 0, layout: 'title', content: { title: 'Untitled', subtitle: '' } });
    expect(deck.slides[0].id).toMatch(/^slide-\d+-[0-9a-z]{9}$/);
    expect(deck.theme).toEqual(DEFAULT_THEME);
  });

  it.each([['not json'], ['[1,2]'], ['null'], [42]])('refuses %j', (value) => {
    expect(readPresentation(value).ok).toBe(false);
  });

  it('drops unknown fields and prototype keys, and shows unknown layouts as content', () => {
    const deck = read(
      '{"id":"pres-1-abc","title":"T","evil":1,"__proto__":{"polluted":1},"slides":[{"id":"s1","layout":"<script>","content":{"title":"A","onclick":"x","constructor":{"prototype":{"p":1}}},"extra":true}]}',
    );
    expect(Object.keys(deck)).toEqual(['id', 'title', 'slides', 'theme', 'metadata']);
    expect(deck.slides[0].layout).toBe('content');
    expect(deck.slides[0].content).toEqual({ title: 'A' });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('keeps only safe colours, fonts, backgrounds and pictures', () => {
    const deck = read({
      title: 'T',
      theme: {
        name: 'X',
        colors: { primary: 'red; background:url(https://evil.example/t)', secondary: '#123456', background: 'url(https://evil.example/b)', text: 'rgb(1,2,3)', accent: 'expression(1)' },
        fonts: { heading: "Inter'; src: url(x)", body: 'Source Sans 3' },
        spacing: 'huge',
        id: '../../etc',
      },
      slides: [
        { layout: 'image', content: { image: { url: 'javascript:alert(1)', alt: 'x' } }, background: { type: 'gradient', value: 'url(https://evil.example/s)' } },
        { layout: 'image', content: { image: { url: 'https://img.example/p.png', alt: 'ok' } }, background: { type: 'gradient', value: 'linear-gradient(135deg, #667eea 0%, #764ba2 100%)' } },
      ],
    });
    expect(deck.theme).toEqual({
      name: 'X',
      colors: { primary: DEFAULT_THEME.colors.primary, secondary: '#123456', background: DEFAULT_THEME.colors.background, text: 'rgb(1,2,3)', accent: DEFAULT_THEME.colors.accent },
      fonts: { heading: 'Inter', body: 'Source Sans 3' },
      spacing: 'normal',
    });
    expect(deck.slides[0].content.image).toBeUndefined();
    expect(deck.slides[0].background).toBeUndefined();
    expect(deck.slides[1].content.image).toEqual({ url: 'https://img.example/p.png', alt: 'ok' });
    expect(deck.slides[1].background?.value).toBe('linear-gradient(135deg, #667eea 0%, #764ba2 100%)');
  });

  it('bounds slide count and texts, renumbers orders and mends duplicate ids', () => {
    const slides = Array.from({ length: 10_000 }, (_, i) => ({ id: i < 3 ? 'same' : `s${i}`, order: 9999 - i, layout: 'bullets', content: { title: 'x'.repeat(1000), bullets: Array(50).fill('b'.repeat(600)) } }));
    const result = readPresentation({ title: 'big', slides });
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const deck = result.presentation;
    expect(deck.slides).toHaveLength(DECK_LIMITS.slides);
    expect(result.dropped).toBe(10_000 - DECK_LIMITS.slides);
    expect(deck.slides.map((s) => s.order)).toEqual(Array.from({ length: DECK_LIMITS.slides }, (_, i) => i));
    expect(new Set(deck.slides.map((s) => s.id)).size).toBe(DECK_LIMITS.slides);
    expect(deck.slides[0].content.title).toHaveLength(DECK_LIMITS.title);
    expect(deck.slides[0].content.bullets).toHaveLength(DECK_LIMITS.bullets);
    expect(deck.slides[0].content.bullets![0]).toHaveLength(DECK_LIMITS.bullet);
  });

  it('keeps metadata it knows, with a full theme id only when it names one', () => {
    const deck = read({ slides: [], metadata: { sourceDocumentId: 'doc_9', themeId: 'aurora', createdFrom: 'both', generatedBy: 'ai', background: 'solid', createdAt: '2026-01-01T00:00:00.000Z' } });
    expect(deck.metadata).toMatchObject({ sourceDocumentId: 'doc_9', themeId: 'aurora', createdFrom: 'both', generatedBy: 'ai', background: 'solid', createdAt: '2026-01-01T00:00:00.000Z' });
    expect(read({ slides: [], metadata: { themeId: 'nope', sourceDocumentId: '../x' } }).metadata).not.toHaveProperty('themeId');
    expect(read({ slides: [], metadata: { sourceDocumentId: '../x' } }).metadata).not.toHaveProperty('sourceDocumentId');
  });

  it('reads diagrams and blocks, dropping unknown block types', () => {
    const deck = read({
      slides: [{ layout: 'cards', content: { diagram: { type: 'weird', code: 'graph LR\nA-->B' }, blocks: [{ type: 'cards', items: [{ title: 'C1', text: 't', x: 1 }, 5] }, { type: 'iframe', items: [] }] } }],
    });
    expect(deck.slides[0].content.diagram).toEqual({ type: 'mermaid', code: 'graph LR\nA-->B' });
    expect(deck.slides[0].content.blocks).toEqual([{ type: 'cards', items: [{ title: 'C1', text: 't' }] }]);
  });
});
