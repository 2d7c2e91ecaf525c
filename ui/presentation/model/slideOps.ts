// What the slide editor does to a deck. Every operation returns a new deck (the
// editor keeps decks immutable so a stored copy never changes under it) and the
// index to select afterwards.
import { slideId, type IdClock } from './ids';
import { BLOCK_TYPES, type BlockType, type PickerLayout, type Presentation, type Slide, type SlideBlock, type SlideContent } from './types';

export const CANNOT_DELETE_LAST = 'Cannot delete the last slide';

export const LAYOUT_SYMBOLS: Readonly<Record<string, string>> = {
  title: '📄',
  content: '📝',
  bullets: '📋',
  'two-column': '📊',
  image: '🖼️',
  diagram: '📈',
  mindmap: '🧠',
  quote: '💬',
  section: '🔖',
  blank: '⬜',
};

export function layoutSymbol(layout: string): string {
  return Object.prototype.hasOwnProperty.call(LAYOUT_SYMBOLS, layout) ? LAYOUT_SYMBOLS[layout] : '📄';
}

/** The sidebar's label: the title, else the body's start, else the first bullet. */
export function slideLabel(slide: Pick<Slide, 'content'>): string {
  const { title, body, bullets } = slide.content;
  if (title) return title;
  if (body) return `${body.slice(0, 50)}...`;
  if (bullets && bullets.length > 0 && bullets[0]) return bullets[0];
  return 'Untitled Slide';
}

function renumber(slides: Slide[]): Slide[] {
  return slides.map((slide, order) => (slide.order === order ? slide : { ...slide, order }));
}

export interface DeckEdit {
  deck: Presentation;
  selected: number;
}

export function addSlide(deck: Presentation, clock?: IdClock): DeckEdit {
  const slide: Slide = { id: slideId(clock), order: deck.slides.length, layout: 'content', content: { title: 'New Slide', body: 'Click to edit...' }, transition: 'slide' };
  return { deck: { ...deck, slides: [...deck.slides, slide] }, selected: deck.slides.length };
}

export function deleteSlide(deck: Presentation, index: number): DeckEdit | { error: string } {
  if (deck.slides.length <= 1) return { error: CANNOT_DELETE_LAST };
  if (index < 0 || index >= deck.slides.length) return { deck, selected: Math.min(Math.max(index, 0), deck.slides.length - 1) };
  const slides = renumber(deck.slides.filter((_, i) => i !== index));
  return { deck: { ...deck, slides }, selected: Math.min(index, slides.length - 1) };
}

export function duplicateSlide(deck: Presentation, index: number, clock?: IdClock): DeckEdit {
  const original = deck.slides[index];
  if (!original) return { deck, selected: index };
  const copy: Slide = structuredClone(original);
  copy.id = slideId(clock);
  const slides = renumber([...deck.slides.slice(0, index + 1), copy, ...deck.slides.slice(index + 1)]);
  return { deck: { ...deck, slides }, selected: index + 1 };
}

export function moveSlide(deck: Presentation, from: number, to: number): DeckEdit {
  if (from === to || !deck.slides[from] || to < 0 || to >= deck.slides.length) return { deck, selected: from };
  const slides = [...deck.slides];
  const [moved] = slides.splice(from, 1);
  slides.splice(to, 0, moved);
  return { deck: { ...deck, slides: renumber(slides) }, selected: to };
}

export function updateSlide(deck: Presentation, index: number, change: (slide: Slide) => Slide): Presentation {
  const slide = deck.slides[index];
  if (!slide) return deck;
  const slides = [...deck.slides];
  slides[index] = { ...change(slide), order: index };
  return { ...deck, slides };
}

const PLACEHOLDERS: Record<BlockType, (n: number) => { title: string; text: string }> = {
  hero: () => ({ title: 'Big Idea', text: 'One sentence that says it all' }),
  cards: (n) => ({ title: `Card ${n}`, text: 'Short description' }),
  stats: (n) => ({ title: `${n * 25}%`, text: `Metric ${n}` }),
  steps: (n) => ({ title: `Step ${n}`, text: 'What happens here' }),
  funnel: (n) => ({ title: `Stage ${n}`, text: 'Who is left' }),
  cycle: (n) => ({ title: `Phase ${n}`, text: 'What comes back' }),
  timeline: (n) => ({ title: `Milestone ${n}`, text: 'When it happens' }),
  pyramid: (n) => ({ title: `Level ${n}`, text: 'What it rests on' }),
  comparison: (n) => ({ title: n === 1 ? 'Option A' : 'Option B', text: 'Strengths and costs' }),
  callout: () => ({ title: 'Note', text: 'Something worth remembering' }),
};
const ITEM_COUNTS: Record<BlockType, number> = { hero: 1, cards: 3, stats: 3, steps: 3, funnel: 3, cycle: 4, timeline: 3, pyramid: 3, comparison: 2, callout: 1 };

export function placeholderBlock(type: BlockType): SlideBlock {
  return { type, items: Array.from({ length: ITEM_COUNTS[type] }, (_, i) => PLACEHOLDERS[type](i + 1)) };
}

/** Adds a block with placeholder items and gives the slide that block's layout. */
export function addBlock(slide: Slide, type: BlockType): Slide {
  if (!BLOCK_TYPES.includes(type)) return slide;
  return { ...slide, layout: type, content: { ...slide.content, blocks: [...(slide.content.blocks ?? []), placeholderBlock(type)] } };
}

function sentences(text: string): string[] {
  return text
    .replace(/[#*_`>]/g, '')
    .split(/(?<=[.!?])\s+|\n+/)
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/**
 * The smart-layout picker: the slide's words laid out again for a layout, from its
 * title, body and bullets (the picture and diagram stay as they are).
 */
export function applySmartLayout(slide: Slide, layout: PickerLayout): Slide {
  const { title = '', body = '', bullets = [] } = slide.content;
  const points = bullets.length > 0 ? bullets : sentences(body);
  const content: SlideContent = { ...slide.content, title };
  const columns = (n: number): SlideBlock => ({
    type: 'cards',
    items: Array.from({ length: n }, (_, i) => {
      const share = points.filter((_, j) => j % n === i);
      return { title: share[0] ?? '', text: share.slice(1).join(' ') };
    }),
  });
  switch (layout) {
    case 'two-columns':
    case 'split':
      content.blocks = [columns(2)];
      break;
    case 'three-columns':
      content.blocks = [columns(3)];
      break;
    case 'centered':
    case 'hero-overlay':
      content.body = points[0] ?? body;
      content.bullets = undefined;
      content.blocks = undefined;
      break;
    default:
      // Image and sidebar layouts: the words beside the picture as a list.
      content.bullets = points.slice(0, 6);
      content.body = undefined;
      content.blocks = undefined;
  }
  return { ...slide, layout, content };
}
