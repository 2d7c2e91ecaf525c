/**
 * Turns one imported file into Markdown. Every HTML on this path — an .html
 * file or what the Word converter produced — comes from outside and goes
 * through the page's sanitiser before the HTML → Markdown rules see it, so
 * scripts, script links and local-file pictures never reach a document.
 */
import { convertHtmlByRules } from '../../markdown/htmlToMarkdown';
import { sanitizeHtml } from '../../markdown/sanitize';
import { checkZipLimits } from './zipLimits';
import { decodeText } from './text';
import { fileExtension, formatFor, limitText, TEXT_LIMIT } from './formats';
import { sheetsToMarkdown } from './spreadsheet';
import { defaultRunner, type ConvertRunner } from './runner';

export interface ConversionResult {
  success: boolean;
  content: string;
  error?: string;
  warnings?: string[];
}

/** What conversion needs of a file (a DOM `File` has it). */
export interface ImportedFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface ConvertOptions {
  runner?: ConvertRunner;
}

const failed = (error: string): ConversionResult => ({ success: false, content: '', error });

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : '';
}

/** HTML from outside → Markdown. */
export function importedHtmlToMarkdown(html: string): string {
  const clean = sanitizeHtml(html);
  return clean.trim() ? convertHtmlByRules(clean) : '';
}

function tooLong(markdown: string): boolean {
  // UTF-16 length is a lower bound of the UTF-8 size; only near the limit is the exact size needed.
  return markdown.length > TEXT_LIMIT / 3 && new TextEncoder().encode(markdown).length > TEXT_LIMIT;
}

async function convertHtml(file: ImportedFile): Promise<ConversionResult> {
  try {
    const html = decodeText(await file.arrayBuffer());
    if (!html.trim()) return failed('HTML content is empty');
    return { success: true, content: importedHtmlToMarkdown(html) };
  } catch (error) {
    return failed(messageOf(error) || 'Failed to convert HTML');
  }
}

async function convertDocx(file: ImportedFile, runner: ConvertRunner): Promise<ConversionResult> {
  try {
    const bytes = await file.arrayBuffer();
    checkZipLimits(bytes, 'Word document');
    const answer = await runner({ kind: 'docx', bytes });
    if (!answer.ok) return failed(answer.error || 'Failed to convert Word document');
    if (answer.kind !== 'docx') return failed('Failed to convert Word document');
    if (answer.warnings.length > 0) console.warn('⚠️ [Converter] Warnings:', answer.warnings);
    const content = importedHtmlToMarkdown(answer.html);
    if (!content.trim()) return failed('Document appears to be empty');
    if (tooLong(content)) return failed(`Max size: ${limitText(TEXT_LIMIT)}`);
    return { success: true, content, ...(answer.warnings.length ? { warnings: answer.warnings } : {}) };
  } catch (error) {
    return failed(messageOf(error) || 'Failed to convert Word document');
  }
}

async function convertSpreadsheet(file: ImportedFile, runner: ConvertRunner): Promise<ConversionResult> {
  try {
    const bytes = await file.arrayBuffer();
    // The older binary format (.xls) is no ZIP archive; the reader's own checks apply to it.
    if (fileExtension(file.name) === '.xlsx') checkZipLimits(bytes, 'spreadsheet');
    const answer = await runner({ kind: 'spreadsheet', bytes });
    if (!answer.ok) return failed(answer.error || 'Failed to convert Excel spreadsheet');
    if (answer.kind !== 'spreadsheet') return failed('Failed to convert Excel spreadsheet');
    if (answer.sheets.length === 0) return failed('Spreadsheet has no sheets');
    const { content, warnings } = sheetsToMarkdown(answer.sheets);
    if (!content.trim()) return failed('No data found in spreadsheet');
    if (tooLong(content)) return failed(`Max size: ${limitText(TEXT_LIMIT)}`);
    return { success: true, content, ...(warnings.length ? { warnings } : {}) };
  } catch (error) {
    return failed(messageOf(error) || 'Failed to convert Excel spreadsheet');
  }
}

/** Converts a file by its extension. Never throws. */
export async function convertFile(file: ImportedFile, options: ConvertOptions = {}): Promise<ConversionResult> {
  const format = formatFor(file.name);
  if (!format) return failed(`Unsupported file type: ${fileExtension(file.name) || 'unknown'}`);
  const runner = options.runner ?? defaultRunner();
  switch (format.kind) {
    case 'text':
      try {
        return { success: true, content: decodeText(await file.arrayBuffer()) };
      } catch (error) {
        return failed(messageOf(error) || 'Failed to read file');
      }
    case 'html':
      return convertHtml(file);
    case 'docx':
      return convertDocx(file, runner);
    case 'spreadsheet':
      return convertSpreadsheet(file, runner);
  }
}
