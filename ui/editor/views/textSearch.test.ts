import { describe, expect, it } from 'vitest';
import { findInText, initialSearchTerm, replaceAllMatches, replaceMatch } from './textSearch';

describe('searching the source', () => {
  it.each([
    ['Alpha alpha ALPHA', 'alpha', false, [[0, 5], [6, 11], [12, 17]]],
    ['Alpha alpha ALPHA', 'alpha', true, [[6, 11]]],
    ['aaaa', 'aa', false, [[0, 2], [2, 4]]],
    ['text', '', false, []],
  ] as const)('%j for %j (case %s)', (text, term, cs, expected) => {
    expect(findInText(text, term, cs).map((m) => [m.from, m.to])).toEqual(expected);
  });

  it('replaces one match or all of them', () => {
    const text = 'cat and Cat';
    const matches = findInText(text, 'cat');
    expect(replaceMatch(text, matches[1], 'dog')).toBe('cat and dog');
    expect(replaceAllMatches(text, matches, 'dog')).toBe('dog and dog');
  });

  it('takes a short selection as the term', () => {
    expect(initialSearchTerm('word')).toBe('word');
    expect(initialSearchTerm('x'.repeat(100))).toBe('');
  });
});
