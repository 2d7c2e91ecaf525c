/**
 * Line classification shared by every reader of headings here: extraction,
 * the merge back into a document and the headings view must agree on which
 * lines are headings, or a merge would rewrite a line the map never showed.
 */

const HEADING = /^(#{1,6})\s+(.+)$/;
// An opening fence: up to three spaces, then three or more backticks (whose
// info string holds no backtick) or three or more tildes.
const FENCE_OPEN = /^ {0,3}(`{3,}(?=[^`]*$)|~{3,})/;

export interface HeadingLine {
  /** 0-based index into the split lines. */
  index: number;
  level: number;
  text: string;
}

/** Splits text into lines the way every function here does (at line feeds). */
export function splitLines(markdown: string): string[] {
  return markdown.split('\n');
}

/**
 * Marks the lines that belong to fenced code blocks (fence lines included).
 * A fence closes on a line of the same character at least as long with
 * nothing but blanks after it; an unclosed fence runs to the end.
 */
export function fencedLineMask(lines: readonly string[]): boolean[] {
  const mask = new Array<boolean>(lines.length).fill(false);
  let fence: { char: string; length: number } | null = null;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].replace(/\r$/, '');
    if (fence) {
      mask[i] = true;
      const close = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
      if (close && close[1][0] === fence.char && close[1].length >= fence.length) fence = null;
      continue;
    }
    const open = FENCE_OPEN.exec(line);
    if (open) {
      mask[i] = true;
      fence = { char: open[1][0], length: open[1].length };
    }
  }
  return mask;
}

/** Parses one line as a heading (without regard to fences). */
export function parseHeadingLine(line: string): { level: number; text: string } | null {
  const match = HEADING.exec(line.replace(/\r$/, ''));
  if (!match) return null;
  const text = match[2].trim();
  if (text === '') return null;
  return { level: match[1].length, text };
}

/** Every heading line outside fenced code, in document order. */
export function headingLines(lines: readonly string[]): HeadingLine[] {
  const fenced = fencedLineMask(lines);
  const result: HeadingLine[] = [];
  for (let i = 0; i < lines.length; i++) {
    if (fenced[i]) continue;
    const heading = parseHeadingLine(lines[i]);
    if (heading) result.push({ index: i, ...heading });
  }
  return result;
}

/** Makes a label fit on one heading line. */
export function oneLine(text: string): string {
  return text.replace(/[\r\n]+/g, ' ').replace(/\s+/g, ' ').trim();
}
