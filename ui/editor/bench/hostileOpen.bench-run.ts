import os from 'node:os';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { importMarkdown } from '../../e2e/browser/editor-pages';
import { launchChromium } from '../../e2e/support/browser';
import { hostileCorpus } from '../../e2e/support/hostileCorpus';
import { startServedInterface } from '../../e2e/support/serve';
import { FIRST_LINE, benchmarkMarkdown, median } from '../../markdown/bench/corpus';

// Opening the largest hostile documents (10,000 columns, 10,000 nesting levels, a
// 1 MB single line, 10,000 reference definitions) against a plain 1 MB document,
// in Debian's Chromium through the served interface: the preview until its first
// line shows, then "Import to Workspace" until the editor shows the document and
// the page answers again. Prints figures; run with
// `BENCH_ONLY=hostileOpen npx vitest run -c editor/bench/vitest.config.ts`.

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const TIMEOUT = 300000;

async function openOnce(page: Page, name: string, markdown: string, sentinel: string): Promise<{ preview: number; editor: number }> {
  let previewShown = 0;
  const start = Date.now();
  await importMarkdown(page, `${name.replace(/\W+/g, '-')}.md`, markdown, async (target) => {
    await target.getByTestId('preview-content').getByText(sentinel).first().waitFor({ timeout: TIMEOUT });
    previewShown = Date.now();
  });
  const clicked = Date.now();
  await page.locator('.ProseMirror', { hasText: sentinel }).waitFor({ timeout: TIMEOUT });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
  return { preview: previewShown - start, editor: Date.now() - clicked };
}

it('opening hostile documents against a plain 1 MB document', async () => {
  const served = await startServedInterface();
  const browser = await launchChromium();
  const lines = [`Hostile open benchmark — Chromium, ${ROUNDS} rounds, load average ${os.loadavg()[0].toFixed(1)} at start (preview: until the first line shows; editor: from "Import to Workspace" until the document shows)`];
  try {
    const { markdown: plain } = benchmarkMarkdown();
    const documents = [
      { name: 'plain 1 MB document', markdown: plain, sentinel: FIRST_LINE },
      ...hostileCorpus('https://outside.example')
        .filter((c) => c.heavy)
        .map((c) => ({ name: c.name, markdown: c.markdown, sentinel: c.sentinel })),
    ];
    for (const doc of documents) {
      const previews: number[] = [];
      const editors: number[] = [];
      for (let round = 0; round < ROUNDS; round++) {
        // A fresh page per round: every open starts from the same state.
        const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
        const page = await context.newPage();
        await page.goto(new URL('/workspace', served.url).toString());
        await page.locator('.sb-root').getByRole('button', { name: 'New document' }).waitFor({ timeout: TIMEOUT });
        const { preview, editor } = await openOnce(page, doc.name, doc.markdown, doc.sentinel);
        previews.push(preview);
        editors.push(editor);
        await context.close();
      }
      lines.push(`  ${doc.name.padEnd(30)} ${(Buffer.byteLength(doc.markdown) / 1e6).toFixed(2)} MB  preview median ${median(previews).toFixed(0)} ms (max ${Math.max(...previews)})  editor median ${median(editors).toFixed(0)} ms (max ${Math.max(...editors)})`);
    }
    lines.push(`  load average ${os.loadavg()[0].toFixed(1)} at end`);
  } finally {
    console.log(lines.join('\n'));
    await browser.close();
    await served.stop();
  }
});
