import os from 'node:os';
import { it } from 'vitest';
import JSZip from 'jszip';
import mammoth from 'mammoth';
import * as XLSX from '@e965/xlsx';
import { convertFile } from '../convertFile';
import { importDroppedFiles } from '../importFlow';
import { inProcessRunner } from '../runner';
import { fileOf, makeWorkbook, wParagraph } from '../testing/fixtures';

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);

async function best(run: () => Promise<unknown>): Promise<number> {
  let fastest = Infinity;
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    await run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

function report(label: string, ours: number, raw: number, goal: number) {
  const ratio = raw / ours;
  console.log(`${label}: import path ${ours.toFixed(0)} ms, raw ${raw.toFixed(0)} ms, speed ratio ${ratio.toFixed(2)}× (goal ≥ ${goal}×) — load ${os.loadavg()[0].toFixed(1)}`);
}

async function bigDocx(bytes: number): Promise<Uint8Array> {
  const paragraphs: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const p = i % 20 === 0 ? wParagraph(`Section ${i}`, 'Heading1') : wParagraph(`Paragraph ${i}: the quick brown fox jumps over the lazy dog, again and again.`);
    paragraphs.push(p);
    size += p.length;
  }
  const zip = new JSZip();
  zip.file('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>');
  zip.file('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>');
  zip.file('word/document.xml', `<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${paragraphs.join('')}</w:body></w:document>`);
  // Stored, not compressed: the file itself is the size asked for.
  return zip.generateAsync({ type: 'uint8array', compression: 'STORE' });
}

it('Word document of about 5 MB', async () => {
  const docx = await bigDocx(5 * 1024 * 1024);
  console.log(`Word document: ${(docx.byteLength / 1024 / 1024).toFixed(1)} MB`);
  const ours = await best(async () => {
    const result = await convertFile(fileOf('big.docx', docx), { runner: inProcessRunner });
    if (!result.success) throw new Error(result.error);
  });
  const raw = await best(() => mammoth.convertToHtml({ buffer: docx } as unknown as { arrayBuffer: ArrayBuffer }));
  report('docx 5 MB', ours, raw, 0.8);
});

it('workbook of 50,000 cells', async () => {
  const rows = Array.from({ length: 5000 }, (_, r) => Array.from({ length: 10 }, (_, c) => (c % 2 ? r * c : `cell ${r}-${c}`)));
  const book = await makeWorkbook([{ name: 'Data', rows }]);
  const ours = await best(async () => {
    const result = await convertFile(fileOf('cells.xlsx', book), { runner: inProcessRunner });
    if (!result.success) throw new Error(result.error);
  });
  const raw = await best(async () => {
    const workbook = XLSX.read(book, { type: 'array' });
    XLSX.utils.sheet_to_json(workbook.Sheets[workbook.SheetNames[0]], { header: 1, defval: '' });
  });
  report('xlsx 50,000 cells', ours, raw, 0.8);
});

it('200 Markdown imports', async () => {
  const files = Array.from({ length: 200 }, (_, i) => fileOf(`note ${i}.md`, `# Note ${i}\n\n${'Some text. '.repeat(50)}`));
  const created: string[] = [];
  const createDocument = async (title: string, content: string) => {
    created.push(title + content.length);
    await Promise.resolve();
    return { id: `doc_${created.length}` };
  };
  const ours = await best(() =>
    importDroppedFiles(files, {
      library: { documents: () => [], createDocument, refresh: async () => {}, open: () => {} },
      notify: () => {},
      isGuestViewer: () => false,
      reimport: {},
      delay: async () => {},
    }),
  );
  const raw = await best(() => Promise.all(files.map((_, i) => createDocument(`note ${i}`, 'x'))));
  report('200 .md imports vs bare creation', ours, raw, 0);
  console.log('(document creation here is an in-memory stand-in: the figure is the import path\'s own cost)');
});
