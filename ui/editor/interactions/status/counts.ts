/** Words (runs of non-space) and characters of a text. */
export function countText(text: string): { words: number; chars: number } {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const space = /\s/.test(text[i]);
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return { words, chars: text.length };
}

/** The count texts of the status line. */
export function countLabels({ words, chars }: { words: number; chars: number }): [string, string] {
  return [`${words.toLocaleString('en-US')} words`, `${chars.toLocaleString('en-US')} chars`];
}
