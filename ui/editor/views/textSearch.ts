/** A match in the source: [from, to) in characters. */
export interface TextMatch {
  from: number;
  to: number;
}

/** Every non-overlapping occurrence of the term; case-insensitive unless asked. */
export function findInText(text: string, term: string, caseSensitive = false): TextMatch[] {
  if (!term) return [];
  const haystack = caseSensitive ? text : text.toLowerCase();
  const needle = caseSensitive ? term : term.toLowerCase();
  const matches: TextMatch[] = [];
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
    matches.push({ from: at, to: at + needle.length });
  }
  return matches;
}

/** The text with one match replaced. */
export function replaceMatch(text: string, match: TextMatch, replacement: string): string {
  return text.slice(0, match.from) + replacement + text.slice(match.to);
}

/** The text with every match replaced, in one pass. */
export function replaceAllMatches(text: string, matches: readonly TextMatch[], replacement: string): string {
  let out = '';
  let last = 0;
  for (const m of matches) {
    out += text.slice(last, m.from) + replacement;
    last = m.to;
  }
  return out + text.slice(last);
}

/** A selection becomes the search term when it is short enough to be one. */
export function initialSearchTerm(selected: string): string {
  return selected.length > 0 && selected.length < 100 ? selected : '';
}
