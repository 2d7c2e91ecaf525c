/** One sheet as the spreadsheet reader hands it over: cells already text. */
export interface SheetRows {
  name: string;
  rows: string[][];
}

export interface SheetMarkdown {
  content: string;
  warnings: string[];
}

function cellText(cell: string): string {
  // A line break inside a cell would end the table row; a "<" could open an
  // HTML tag the Markdown reader keeps. Cells are text, so both are neutralised.
  return String(cell)
    .replace(/\r\n|[\r\n\u2028\u2029]/g, ' ')
    .replace(/\|/g, '\\|')
    .replace(/</g, '\\<')
    .trim();
}

/** Writes every sheet with rows as a Markdown table, the first row as its header. */
export function sheetsToMarkdown(sheets: readonly SheetRows[]): SheetMarkdown {
  const warnings: string[] = [];
  const parts: string[] = [];
  const named = sheets.length > 1;
  for (const sheet of sheets) {
    if (sheet.rows.length === 0) {
      warnings.push(`Sheet "${sheet.name}" is empty`);
      continue;
    }
    const lines: string[] = [];
    sheet.rows.forEach((row, index) => {
      lines.push('| ' + row.map(cellText).join(' | ') + ' |');
      if (index === 0) lines.push('| ' + row.map(() => '---').join(' | ') + ' |');
    });
    parts.push((named ? `## ${sheet.name}\n` : '') + lines.join('\n') + '\n');
  }
  return { content: parts.join('\n'), warnings };
}
