// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { markdownToHtml } from '../../markdown';
import { checkImportFile, SUPPORTED_TEXT, titleFromFileName } from './formats';
import { convertFile } from './convertFile';
import { inProcessRunner, createWorkerRunner, TIMEOUT_MESSAGE, type WorkerLike } from './runner';
import { checkZipLimits, MAX_ZIP_ENTRIES } from './zipLimits';
import { declareUncompressedSize, fileOf, makeDocx, makeWorkbook, wParagraph } from './testing/fixtures';
import JSZip from 'jszip';

const MB = 1024 * 1024;
const convert = (file: ReturnType<typeof fileOf>) => convertFile(file, { runner: inProcessRunner });

describe('import formats', () => {
  it('lists the supported types in the order users see them', () => {
    expect(SUPPORTED_TEXT).toBe('Supported: .md, .txt, .docx, .xlsx, .xls, .html, .htm');
  });

  it.each([
    // name, size, expected (null = accepted)
    ['notes.md', 10, null],
    ['Notes.MD', 10, null],
    ['a.TXT', 10, null],
    ['page.htm', 10, null],
    ['report.docx', 6 * MB, null],
    ['sheet.XLS', 9 * MB, null],
    ['big.md', 6 * MB, ['File too large: big.md', 'Max size: 5MB']],
    ['big.html', 5 * MB + 1, ['File too large: big.html', 'Max size: 5MB']],
    ['huge.xlsx', 11 * MB, ['File too large: huge.xlsx', 'Max size: 10MB']],
    ['paper.pdf', 10, ['Unsupported file type: .pdf', SUPPORTED_TEXT]],
    ['README', 10, ['Unsupported file type: unknown', SUPPORTED_TEXT]],
    ['trailing.', 10, ['Unsupported file type: unknown', SUPPORTED_TEXT]],
  ] as const)('%s of %i bytes', (name, size, expected) => {
    const check = checkImportFile({ name, size });
    if (expected === null) expect(check.ok).toBe(true);
    else expect(check).toMatchObject({ ok: false, title: expected[0], description: expected[1] });
  });

  it.each([
    ['Notes.MD', 'Notes'],
    ['plan.docx', 'plan'],
    ['Budget 2026.XLSX', 'Budget 2026'],
    ['page.Htm', 'page'],
    ['archive.tar.md', 'archive.tar'],
    ['image.png', 'image.png'],
  ])('title of %s is %s', (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });
});

describe('text files', () => {
  it.each([
    ['UTF-8 with BOM', new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode('# Title')]), '# Title'],
    ['UTF-16 LE with BOM', new Uint8Array([0xff, 0xfe, 0x23, 0, 0x20, 0, 0xe9, 0]), '# é'],
    ['UTF-16 BE with BOM', new Uint8Array([0xfe, 0xff, 0, 0x23, 0, 0x20, 0, 0xe9]), '# é'],
    ['plain UTF-8', new TextEncoder().encode('Café 日本'), 'Café 日本'],
    ['Windows-1252', new Uint8Array([0x43, 0x61, 0x66, 0xe9, 0x20, 0x80]), 'Café €'],
  ])('%s', async (_label, bytes, text) => {
    expect(await convert(fileOf('a.md', bytes))).toEqual({ success: true, content: text });
  });

  it('keeps Markdown text unchanged', async () => {
    const text = '# Head\n\n- [ ] task\n\n```js\nx\n```\n';
    expect((await convert(fileOf('a.txt', text))).content).toBe(text);
  });
});

describe('HTML files', () => {
  it('converts by the Markdown rules', async () => {
    const result = await convert(fileOf('p.html', '<html><head><title>T</title></head><body><h1>Hello</h1><p>A <strong>b</strong></p></body></html>'));
    expect(result).toEqual({ success: true, content: '# Hello\n\nA **b**' });
  });

  it.each(['', '   \n\t'])('fails on blank HTML %j', async (html) => {
    expect(await convert(fileOf('p.html', html))).toMatchObject({ success: false, error: 'HTML content is empty' });
  });

  it('drops scripts, script links and local-file pictures', async () => {
    const html =
      '<p>Keep <a href="javascript:alert(1)">bad</a> <a href="https://example.com/">good</a></p>' +
      '<script>window.__ran = true</script><img src="file:///etc/passwd" alt="local">' +
      '<img src="x" onerror="window.__ran = true"><p onclick="x()">end</p>';
    const result = await convert(fileOf('p.html', html));
    expect(result.success).toBe(true);
    expect(result.content).not.toMatch(/javascript:|file:|__ran|onerror|onclick|<script/i);
    expect(result.content).toContain('[good](https://example.com/)');
    expect(result.content).toContain('end');
    expect((window as unknown as { __ran?: boolean }).__ran).toBeUndefined();
  });
});

describe('Word documents', () => {
  it('converts headings, paragraphs and emphasis', async () => {
    const docx = await makeDocx(
      wParagraph('Quarterly plan', 'Heading1') +
        wParagraph('First paragraph.') +
        '<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Bold</w:t></w:r><w:r><w:t xml:space="preserve"> then plain</w:t></w:r></w:p>',
    );
    const result = await convert(fileOf('plan.docx', docx));
    expect(result.success).toBe(true);
    // Without a styles part the heading style is unknown to the converter: it warns and keeps a paragraph.
    expect(result.content).toContain('Quarterly plan');
    expect(result.content).toContain('First paragraph.');
    expect(result.content).toContain('**Bold** then plain');
  });

  it('fails on a document without text', async () => {
    const docx = await makeDocx('<w:p/>');
    expect(await convert(fileOf('empty.docx', docx))).toMatchObject({ success: false, error: 'Document appears to be empty' });
  });

  it('takes script links out of Word hyperlinks', async () => {
    const docx = await makeDocx({
      body:
        '<w:p><w:hyperlink r:id="rId9"><w:r><w:t>click</w:t></w:r></w:hyperlink><w:r><w:t xml:space="preserve"> and </w:t></w:r>' +
        '<w:hyperlink r:id="rId10"><w:r><w:t>site</w:t></w:r></w:hyperlink></w:p>',
      relationships:
        '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="javascript:alert(1)" TargetMode="External"/>' +
        '<Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.com/" TargetMode="External"/>',
    });
    const result = await convert(fileOf('links.docx', docx));
    expect(result.success).toBe(true);
    expect(result.content).not.toContain('javascript');
    expect(result.content).toContain('click');
    expect(result.content).toContain('[site](https://example.com/)');
  });

  it('refuses bytes that are no ZIP archive', async () => {
    const result = await convert(fileOf('fake.docx', 'this is plain text, not a Word file'));
    expect(result.success).toBe(false);
    expect(result.error).toMatch(/not a Word document/);
  });

  it('refuses an archive declaring a 1 GB part before parsing it', async () => {
    const docx = declareUncompressedSize(await makeDocx(wParagraph('small')), 1024 * MB);
    let parsed = false;
    const result = await convertFile(fileOf('bomb.docx', docx), {
      runner: async () => {
        parsed = true;
        return { ok: false, error: 'should not run' };
      },
    });
    expect(parsed).toBe(false);
    expect(result).toMatchObject({ success: false });
    expect(result.error).toMatch(/declares more than 200 MB/);
  });
});

describe('ZIP limits', () => {
  it('counts entries and declared sizes', async () => {
    const zip = new JSZip();
    zip.file('a.txt', 'x'.repeat(1000));
    zip.file('b/c.txt', 'hello', { createFolders: false });
    expect(checkZipLimits(await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' }))).toEqual({ entries: 2, uncompressed: 1005 });
  });

  it('refuses more than the entry limit', async () => {
    const zip = new JSZip();
    for (let i = 0; i <= MAX_ZIP_ENTRIES; i++) zip.file(`f${i}`, '');
    const bytes = await zip.generateAsync({ type: 'uint8array' });
    expect(() => checkZipLimits(bytes, 'spreadsheet')).toThrow(/too many parts \(5001/);
  });

  it.each([
    ['empty', new Uint8Array()],
    ['text', new TextEncoder().encode('PK but not really a zip file at all, no directory')],
  ])('refuses %s input', (_label, bytes) => {
    expect(() => checkZipLimits(bytes)).toThrow(/no ZIP directory/);
  });
});

describe('spreadsheets', () => {
  it('writes one sheet as a table without a heading', async () => {
    const book = await makeWorkbook([{ name: 'Data', rows: [['Name', 'Qty'], ['a|b', 3], ['line\nbreak', '']] }]);
    expect(await convert(fileOf('one.xlsx', book))).toEqual({
      success: true,
      content: '| Name | Qty |\n| --- | --- |\n| a\\|b | 3 |\n| line break |  |\n',
    });
  });

  it('names each sheet when there are several and warns about empty ones', async () => {
    const book = await makeWorkbook([
      { name: 'First', rows: [['x', 'y']] },
      { name: 'Blank', rows: [] },
      { name: 'Second', rows: [['h'], ['v']] },
    ]);
    expect(await convert(fileOf('two.xlsx', book))).toEqual({
      success: true,
      content: '## First\n| x | y |\n| --- | --- |\n\n## Second\n| h |\n| --- |\n| v |\n',
      warnings: ['Sheet "Blank" is empty'],
    });
  });

  it('reads the older binary format', async () => {
    const book = await makeWorkbook([{ name: 'S', rows: [['old', 'format']] }], 'xls');
    expect(await convert(fileOf('legacy.xls', book))).toMatchObject({ success: true, content: '| old | format |\n| --- | --- |\n' });
  });

  it('fails when no sheet has data', async () => {
    const book = await makeWorkbook([{ name: 'Empty', rows: [] }]);
    expect(await convert(fileOf('none.xlsx', book))).toMatchObject({ success: false, error: 'No data found in spreadsheet' });
  });

  it('keeps hostile sheet names and cells as plain text', async () => {
    const book = await makeWorkbook([
      { name: '__proto__', rows: [['__proto__', 'constructor'], ['<script>window.__ran=1</script>', '<img src=x onerror=alert(1)>']] },
      { name: 'constructor', rows: [['polluted', 'yes']] },
    ]);
    const result = await convert(fileOf('hostile.xlsx', book));
    expect(result.success).toBe(true);
    expect(result.content).toContain('## __proto__');
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(Object.prototype)).toEqual([]);
    // Shown in the editor, the cells are text, never elements.
    const rendered = document.createElement('div');
    rendered.innerHTML = markdownToHtml(result.content);
    expect(rendered.querySelector('script, img')).toBeNull();
    expect(rendered.textContent).toContain('<script>window.__ran=1</script>');
  });

  it('reports a reader error', async () => {
    // The compound-file signature of an .xls, then nothing readable.
    const result = await convert(fileOf('broken.xls', new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 1, 2, 3, 4])));
    expect(result.success).toBe(false);
    expect(result.error).toBeTruthy();
  });
});

describe('worker runner', () => {
  function silentWorker(log: string[]): WorkerLike {
    return {
      onmessage: null,
      onerror: null,
      postMessage: () => log.push('posted'),
      terminate: () => log.push('terminated'),
    };
  }

  it('gives up on a converter that never answers and ends it', async () => {
    const log: string[] = [];
    const runner = createWorkerRunner(() => silentWorker(log), 50);
    const result = await convertFile(fileOf('slow.docx', await makeDocx(wParagraph('x'))), { runner });
    expect(result).toEqual({ success: false, content: '', error: TIMEOUT_MESSAGE });
    expect(log).toEqual(['posted', 'terminated']);
  });

  it('runs at most two conversions at once', async () => {
    let running = 0;
    let peak = 0;
    const runner = createWorkerRunner(() => {
      const worker: WorkerLike = {
        onmessage: null,
        onerror: null,
        postMessage: () => {
          running++;
          peak = Math.max(peak, running);
          setTimeout(() => {
            running--;
            worker.onmessage?.({ data: { ok: true, kind: 'spreadsheet', sheets: [{ name: 'S', rows: [['a']] }] } } as MessageEvent);
          }, 10);
        },
        terminate: () => {},
      };
      return worker;
    });
    const results = await Promise.all(Array.from({ length: 5 }, (_, i) => runner({ kind: 'spreadsheet', bytes: new ArrayBuffer(i) })));
    expect(results.every((r) => r.ok)).toBe(true);
    expect(peak).toBe(2);
  });
});
