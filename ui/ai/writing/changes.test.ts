import { describe, expect, it } from 'vitest';
import { applyChangesToText, computeChanges } from './changes';

// A small deterministic generator: the same seed gives the same texts on every machine.
function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ['the', 'cat', 'sat', 'on', 'a', 'mat', 'teh', 'recieve', 'its', "it's", 'API', 'x2', 'naïve', 'café', '😀'];
const PUNCT = ['.', ',', ';', '!', '?', '—', '(', ')', '"'];
const SPACE = [' ', ' ', ' ', '  ', '\t', '\n', '\n\n'];

function text(next: () => number, tokens: number): string[] {
  const out: string[] = [];
  const pick = <T,>(list: T[]) => list[Math.floor(next() * list.length)]!;
  for (let i = 0; i < tokens; i++) {
    const r = next();
    out.push(r < 0.6 ? pick(WORDS) : r < 0.75 ? pick(PUNCT) : pick(SPACE));
  }
  return out;
}

function mutate(next: () => number, tokens: string[]): string[] {
  const out = [...tokens];
  const edits = 1 + Math.floor(next() * 5);
  for (let e = 0; e < edits && out.length; e++) {
    const at = Math.floor(next() * out.length);
    const r = next();
    if (r < 0.3) out[at] = WORDS[Math.floor(next() * WORDS.length)]!; // word edit
    else if (r < 0.5) out.splice(at, 1); // deletion
    else if (r < 0.65) out.splice(at, 0, PUNCT[Math.floor(next() * PUNCT.length)]!); // punctuation
    else if (r < 0.85) out.splice(at, 0, SPACE[Math.floor(next() * SPACE.length)]!); // white space or line break
    else out.splice(at, 0, ' ', WORDS[Math.floor(next() * WORDS.length)]!); // inserted word
  }
  return out;
}

describe('the change walk', () => {
  it('applying every change gives the answer (seeded property, 500 cases)', () => {
    const next = random(20261214);
    for (let n = 0; n < 500; n++) {
      const tokens = text(next, 5 + Math.floor(next() * 40));
      const input = tokens.join('');
      const answer = mutate(next, tokens).join('');
      const changes = computeChanges(input, answer);
      expect({ n, input, answer, result: applyChangesToText(input, changes) }).toEqual({ n, input, answer, result: answer });
      for (const c of changes) expect(input.slice(c.offsetInOriginal, c.offsetInOriginal + c.originalLength)).toBe(c.original);
      expect(changes.map((c) => c.index)).toEqual(changes.map((_, i) => i));
    }
  });

  // [what, input, answer, expected changes as [original, replacement, offset]]
  const cases: [string, string, string, [string, string, number][]][] = [
    ['unchanged text has no changes', 'All good here.', 'All good here.', []],
    ['one replaced word', 'I recieve mail.', 'I receive mail.', [['recieve', 'receive', 2]]],
    ['a deleted word removes exactly its range', 'the very cat', 'the cat', [['very ', '', 4]]],
    ['an inserted word at the offset the diff gives', 'a cat', 'a big cat', [['', 'big ', 2]]],
    ['punctuation only', 'Hello world', 'Hello, world', [['', ',', 5]]],
    ['white space collapses', 'two  spaces', 'two spaces', [['  ', ' ', 3]]],
    ['a line break becomes a space', 'one\ntwo', 'one two', [['\n', ' ', 3]]],
  ];
  it.each(cases)('%s', (_what, input, answer, expected) => {
    const changes = computeChanges(input, answer);
    expect(changes.map((c) => [c.original, c.replacement, c.offsetInOriginal])).toEqual(expected);
    expect(applyChangesToText(input, changes)).toBe(answer);
  });
});
