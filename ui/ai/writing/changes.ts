// Corrections as a list of changes on the text that was sent. The word diff keeps white
// space as tokens of its own, so every unchanged and removed run is a verbatim slice of
// the input and offsets counted on those runs are offsets in the input.

import { diffWordsWithSpace, type ChangeObject } from 'diff';

export interface CorrectionChange {
  index: number;
  /** Text removed from the input; empty for an insertion. */
  original: string;
  /** Text put in its place; empty for a deletion. */
  replacement: string;
  offsetInOriginal: number;
  originalLength: number;
}

/**
 * computeChanges walks a word diff of `input` against `answer`: a removed run next to an
 * added run is one replacement, a removed run alone a deletion, an added run alone an
 * insertion at the current offset; unchanged runs advance the offset.
 */
export function computeChanges(input: string, answer: string): CorrectionChange[] {
  if (input === answer) return [];
  const parts: ChangeObject<string>[] = diffWordsWithSpace(input, answer);
  const changes: CorrectionChange[] = [];
  let offset = 0;
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i]!;
    if (!part.added && !part.removed) {
      offset += part.value.length;
      continue;
    }
    const next = parts[i + 1];
    let original = '';
    let replacement = '';
    if (next && ((part.removed && next.added) || (part.added && next.removed))) {
      original = part.removed ? part.value : next.value;
      replacement = part.added ? part.value : next.value;
      i++;
    } else if (part.removed) {
      original = part.value;
    } else {
      replacement = part.value;
    }
    // The offsets are the input's: a run that is not the input's own text is a diff fault.
    if (input.slice(offset, offset + original.length) !== original) {
      throw new RangeError('The word difference does not line up with the text that was sent.');
    }
    changes.push({ index: changes.length, original, replacement, offsetInOriginal: offset, originalLength: original.length });
    offset += original.length;
  }
  return changes;
}

/** applyChangesToText applies changes to the input text, later ones first; for tests and previews. */
export function applyChangesToText(input: string, changes: readonly CorrectionChange[]): string {
  let text = input;
  for (const c of [...changes].sort((a, b) => b.offsetInOriginal - a.offsetInOriginal || b.index - a.index)) {
    text = text.slice(0, c.offsetInOriginal) + c.replacement + text.slice(c.offsetInOriginal + c.originalLength);
  }
  return text;
}
