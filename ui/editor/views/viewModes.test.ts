import { describe, expect, it } from 'vitest';
import { initialView, rememberView, transitionFor, VIEW_MODES_KEY, type ViewState } from './viewModes';

function memoryStore(initial?: string) {
  const data = new Map<string, string>();
  if (initial !== undefined) data.set(VIEW_MODES_KEY, initial);
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  };
}

describe('initial view', () => {
  it.each([
    // stored entry, default preference, expected
    ['{"d1":"markdown"}', 'wysiwyg', 'markdown'],
    ['{"d1":"split"}', 'wysiwyg', 'split'],
    ['{"d1":"wysiwyg"}', 'split', 'wysiwyg'],
    ['{"other":"markdown"}', 'split', 'split'],
    ['{"d1":"reader"}', 'markdown', 'markdown'],
    ['not json', 'markdown', 'markdown'],
    ['["markdown"]', 'split', 'split'],
    [undefined, 'nonsense', 'wysiwyg'],
  ])('map %s with default %s opens %s', (stored, fallback, expected) => {
    expect(initialView('d1', fallback, memoryStore(stored))).toBe(expected);
  });

  it('a document switched to split reopens in split; other entries are kept', () => {
    const store = memoryStore('{"d2":"markdown"}');
    expect(initialView('d1', 'wysiwyg', store)).toBe('wysiwyg');
    rememberView('d1', 'split', store);
    expect(initialView('d1', 'wysiwyg', store)).toBe('split');
    expect(JSON.parse(store.data.get(VIEW_MODES_KEY)!)).toEqual({ d1: 'split', d2: 'markdown' });
  });

  it('leaves an unreadable map alone and survives a store that throws', () => {
    const store = memoryStore('{broken');
    rememberView('d1', 'split', store);
    expect(store.data.get(VIEW_MODES_KEY)).toBe('{broken');
    const throwing = { getItem: () => null, setItem: () => { throw new Error('quota'); } };
    expect(() => rememberView('d1', 'markdown', throwing)).not.toThrow();
  });
});

describe('view requests', () => {
  const visual: ViewState = { mode: 'wysiwyg', split: false };
  const source: ViewState = { mode: 'markdown', split: false };
  const split: ViewState = { mode: 'wysiwyg', split: true };
  it.each([
    [visual, 'split', { kind: 'state', next: split }],
    [source, 'split', { kind: 'state', next: split }],
    [visual, 'markdown', { kind: 'toggle', next: source }],
    [split, 'markdown', { kind: 'toggle', next: source }],
    [source, 'markdown', { kind: 'state', next: source }],
    [source, 'wysiwyg', { kind: 'toggle', next: visual }],
    [split, 'wysiwyg', { kind: 'state', next: visual }],
    [source, 'anything', { kind: 'toggle', next: visual }],
    [visual, 'reader', { kind: 'open', what: 'reader' }],
    [split, 'mindmap', { kind: 'open', what: 'mindmap' }],
    [source, 'flow', { kind: 'open', what: 'flow' }],
  ] as const)('%o + %s', (state, request, expected) => {
    expect(transitionFor(state, request)).toEqual(expected);
  });
});
