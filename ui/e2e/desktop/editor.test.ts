// Rich blocks in the desktop window (WebKitGTK, the window's own content security
// policy): a Markdown file opened from the command line is imported, its diagram,
// formula, table and chart are drawn in the editor, a formula and text added
// through the insert toolbar with real clicks and keys survive a restart.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktopSession, waitFor, type DesktopSession } from '../support/desktop';

const WAIT = 90000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const CHART = JSON.stringify({ chartType: 'line', title: 'Signups', data: { labels: ['Q1', 'Q2', 'Q3'], datasets: [{ name: 'Users', values: [3, 5, 8] }] } }).replace(/"/g, '&quot;');
const FILE = [
  '# Launch notes',
  '',
  'Opening paragraph of the launch notes.',
  '',
  '```mermaid',
  'flowchart LR',
  '  Plan --> Build --> Ship',
  '```',
  '',
  '$$\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}$$',
  '',
  '| Step | Owner |',
  '|------|-------|',
  '| Build | Ana |',
  '',
  `<div data-type="chart-block" data-config="${CHART}"></div>`,
  '',
  'Closing paragraph of the launch notes.',
  '',
].join('\n');

/** What the editor shows of each block, read in the window. */
const DRAWN = `
  const editor = document.querySelector('.ProseMirror');
  if (!editor) return null;
  return {
    editable: editor.getAttribute('contenteditable'),
    text: editor.textContent.includes('Closing paragraph of the launch notes.'),
    diagram: [...editor.querySelectorAll('[data-type="mermaid"] svg')].map((svg) => svg.textContent.replace(/\\s+/g, ' ').trim()),
    formulas: [...editor.querySelectorAll('[data-type="block-math"]')].map((el) => ({ latex: el.getAttribute('data-latex'), drawn: !!el.querySelector('.katex') })),
    cells: [...editor.querySelectorAll('.tableWrapper td, .tableWrapper th')].map((cell) => cell.textContent.trim()),
    chart: editor.querySelectorAll('[data-type="chart-block"] svg').length,
    typed: editor.textContent.includes('Typed in the desktop window'),
  };`;

interface Drawn {
  editable: string;
  text: boolean;
  diagram: string[];
  formulas: { latex: string; drawn: boolean }[];
  cells: string[];
  chart: number;
  typed: boolean;
}

async function find(session: DesktopSession, css: string): Promise<string> {
  return waitFor(`element ${css}`, async () => {
    const found = await session.command<Record<string, string>>('POST', '/element', { using: 'css selector', value: css }).catch(() => undefined);
    return found?.[ELEMENT];
  }, WAIT);
}

async function click(session: DesktopSession, css: string) {
  await session.command('POST', `/element/${await find(session, css)}/click`, {});
}

/** Waits until every block is drawn; answers what the editor shows then. */
function blocksDrawn(session: DesktopSession, formulas: number): Promise<Drawn> {
  return waitFor('the drawn blocks', async () => {
    const drawn = await session.execute<Drawn | null>(DRAWN);
    if (!drawn || !drawn.text || drawn.diagram.length < 1 || drawn.chart < 1) return undefined;
    if (drawn.formulas.length < formulas || drawn.formulas.some((f) => !f.drawn)) return undefined;
    return drawn;
  }, WAIT);
}

describe('rich blocks in the desktop window', () => {
  let home: string;
  let env: Record<string, string>;
  let file: string;

  beforeAll(() => {
    home = mkdtempSync(path.join(tmpdir(), 'quorvel-editor-desktop-'));
    env = { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config') };
    file = path.join(home, 'launch.md');
    writeFileSync(file, FILE);
  });
  afterAll(() => rmSync(home, { recursive: true, force: true }));

  it('draws the imported blocks, inserts a formula and text through the toolbar, and keeps them after a restart', async () => {
    let documentPath = '';
    const first = await startDesktopSession({ args: [file], env });
    try {
      await waitFor('the preview', async () => ((await first.url()).endsWith('/preview') ? true : undefined), WAIT);
      await waitFor('the library to be ready', async () =>
        (await first.execute<boolean>(`return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Import to Workspace') && !b.disabled);`)) ? true : undefined, WAIT);
      await first.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Import to Workspace')).click();`);
      documentPath = await waitFor('the editor route', async () => {
        const url = new URL(await first.url());
        return /^\/workspace\/doc\/doc_[^/]+\/edit$/.test(url.pathname) ? url.pathname : undefined;
      }, WAIT);

      const imported = await blocksDrawn(first, 1);
      expect(imported.editable).toBe('true');
      expect(imported.diagram[0]).toMatch(/Plan.*Build.*Ship/);
      expect(imported.formulas).toEqual([{ latex: '\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}', drawn: true }]);
      expect(imported.cells).toEqual(['Step', 'Owner', 'Build', 'Ana']);

      // The caret goes to the end of the closing paragraph; text and a formula follow it.
      await first.execute(`
        const editor = document.querySelector('.ProseMirror');
        const last = [...editor.querySelectorAll(':scope > p')].find((p) => p.textContent.includes('Closing paragraph'));
        editor.focus();
        const range = document.createRange();
        range.selectNodeContents(last);
        range.collapse(false);
        getSelection().removeAllRanges();
        getSelection().addRange(range);`);
      const keys = ' Typed in the desktop window'.split('').flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
      await first.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
      await waitFor('the typed text', async () => ((await first.execute<Drawn>(DRAWN)).typed ? true : undefined), WAIT);

      await click(first, '[aria-label="Insert formula"]');
      const field = await find(first, '.insert-formula-input');
      await first.command('POST', `/element/${field}/clear`, {});
      await first.command('POST', `/element/${field}/value`, { text: 'e^{i\\pi} + 1 = 0' });
      await click(first, '.insert-formula-dialog button[type="submit"]');
      const inserted = await blocksDrawn(first, 2);
      expect(inserted.formulas.map((f) => f.latex)).toEqual(['\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}', 'e^{i\\pi} + 1 = 0']);
      expect(inserted.typed).toBe(true);

      // Everything the collaborative store holds is on disk before the window closes.
      await waitFor('the stored document', async () =>
        (await first.executeAsync<boolean>(`
          const done = arguments[arguments.length - 1];
          const entry = window.yjsDocumentManager && window.yjsDocumentManager.getDocumentInstance(location.pathname.split('/')[3].replace(/^doc_/, ''));
          if (!entry) return done(false);
          entry.indexeddbProvider.whenPersisted().then(() => done(true), () => done(false));`)) ? true : undefined, WAIT);
    } finally {
      await first.quit();
    }

    const second = await startDesktopSession({ env });
    try {
      await waitFor('the workspace home', async () => ((await second.url()).endsWith('/workspace') ? true : undefined), WAIT);
      await second.execute(`
        history.pushState({ usr: null, key: 'reopen', idx: 1 }, '', ${JSON.stringify(documentPath)});
        window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));`);
      const reopened = await blocksDrawn(second, 2);
      expect(reopened.formulas.map((f) => f.latex)).toEqual(['\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}', 'e^{i\\pi} + 1 = 0']);
      expect(reopened.typed).toBe(true);
      expect(reopened.cells).toEqual(['Step', 'Owner', 'Build', 'Ana']);
      expect(reopened.diagram[0]).toMatch(/Plan.*Build.*Ship/);
    } finally {
      await second.quit();
    }
  });
});
