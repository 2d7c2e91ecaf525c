/** One heading as the editor holds it. */
export interface HeadingEntry {
  level: number;
  text: string;
}

export const NO_HEADINGS_LINES = ['## No headings found', '### Add H1-H3 headings to generate a mind map'] as const;

// Every ASCII punctuation character may be backslash-escaped in Markdown. The
// renderer parses its outline as Markdown with raw HTML allowed, so escaping
// them all keeps a heading's text literal: no tags, links, images or emphasis.
const PUNCTUATION = /[!-/:-@[-`{-~]/g;

/** Heading text as Markdown that shows exactly that text. */
export function escapeOutlineText(text: string): string {
  return text.replace(/[\r\n]+/g, ' ').replace(PUNCTUATION, (c) => `\\${c}`);
}

/** Heading lines of the outline store ("## Text") back as entries. */
export function entriesOfHeadingLines(lines: readonly string[]): HeadingEntry[] {
  const out: HeadingEntry[] = [];
  for (const line of lines) {
    const match = /^(#{1,6}) (.*)$/.exec(line);
    if (match) out.push({ level: match[1].length, text: match[2] });
  }
  return out;
}

/**
 * The outline the headings view draws: the title as the top heading when
 * there is one, then every non-blank heading in order. An outline of at most
 * one line gets two lines saying why the map is empty.
 */
export function headingsOutline(title: string | undefined, headings: readonly HeadingEntry[]): string {
  const lines: string[] = [];
  const cleanTitle = (title ?? '').trim();
  if (cleanTitle) lines.push(`# ${escapeOutlineText(cleanTitle)}`);
  for (const heading of headings) {
    const text = heading.text.trim();
    if (!text) continue;
    const level = Math.min(6, Math.max(1, Math.floor(heading.level) || 1));
    lines.push(`${'#'.repeat(level)} ${escapeOutlineText(text)}`);
  }
  if (lines.length <= 1) lines.push(...NO_HEADINGS_LINES);
  return lines.join('\n');
}
