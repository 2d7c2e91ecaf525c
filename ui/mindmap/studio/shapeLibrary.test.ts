import { describe, expect, it } from 'vitest';
import { CATEGORY_ORDER, categoriesOf, searchShapes, SHAPE_LIBRARY, type ShapeEntry } from './shapeLibrary';

describe('shape library', () => {
  it('has 195 entries with unique ids', () => {
    expect(SHAPE_LIBRARY).toHaveLength(195);
    expect(new Set(SHAPE_LIBRARY.map((e) => e.id)).size).toBe(195);
  });

  it.each([
    ['General', ['Rectangle', 'Circle', 'Diamond', 'Triangle', 'Hexagon', 'Star', 'Square', 'Oval']],
    ['Mind Map', ['Idea', 'Goal', 'Task', 'Question', 'Problem', 'Solution', 'Benefit', 'Milestone']],
    ['Flowchart', ['Process', 'Decision', 'Start/End', 'Input/Output', 'Connector', 'Data', 'Document', 'Delay']],
    ['UML', ['Class', 'Interface', 'Abstract Class', 'Package', 'Actor', 'Use Case']],
  ])('%s holds its named entries', (category, names) => {
    expect(SHAPE_LIBRARY.filter((e) => e.category === category).map((e) => e.name)).toEqual(names);
  });

  it('lists categories in display order, others after alphabetically', () => {
    expect(categoriesOf(SHAPE_LIBRARY)).toEqual([...CATEGORY_ORDER]);
    const extra: ShapeEntry[] = [
      { id: 'z', name: 'Z', icon: 'tabler:x', category: 'Zeta', nodeType: 'mind' },
      { id: 'a', name: 'A', icon: 'tabler:x', category: 'Alpha', nodeType: 'mind' },
      { id: 'u', name: 'U', icon: 'tabler:x', category: 'UML', nodeType: 'uml' },
    ];
    expect(categoriesOf(extra)).toEqual(['UML', 'Alpha', 'Zeta']);
  });

  it.each([
    ['', 195],
    ['   ', 195],
    ['DIAMOND', 1],
    ['aws', 20],
    ['no such shape', 0],
  ])('search %j finds %i entries (name or category, any case)', (text, count) => {
    expect(searchShapes(text)).toHaveLength(count);
  });
});
