// Views in the desktop window (WebKitGTK, the window's own content security
// policy): a Markdown file opened from the command line is imported; the split
// view shows the source and the visual editor side by side and a source edit
// reaches the editor; the reader's read-aloud follows what the window's speech
// synthesis offers; a double-clicked word is looked up at a dictionary service
// on a loopback address set in the settings.
import http from 'node:http';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktopSession, waitFor, type DesktopSession } from '../support/desktop';

const WAIT = 90000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const NO_SPEECH = 'Read-aloud is not available: this system offers no speech synthesis.';

const FILE = ['# Window views', '', 'A serene paragraph to read aloud.', '', '## Second part', '', 'Another paragraph follows here.', ''].join('\n');

async function find(session: DesktopSession, css: string): Promise<string> {
  return waitFor(`element ${css}`, async () => {
    const found = await session.command<Record<string, string>>('POST', '/element', { using: 'css selector', value: css }).catch(() => undefined);
    return found?.[ELEMENT];
  }, WAIT);
}

/** Clicks a button of the view switch by its text, as the user does. */
async function view(session: DesktopSession, label: string) {
  const id = await waitFor(`view button ${label}`, async () => {
    const found = await session
      .command<Record<string, string>>('POST', '/element', { using: 'xpath', value: `//*[@role="group" and @aria-label="View"]//button[normalize-space(.)="${label}"]` })
      .catch(() => undefined);
    return found?.[ELEMENT];
  }, WAIT);
  await session.command('POST', `/element/${id}/click`, {});
}

const state = (session: DesktopSession) =>
  session.execute<{ view: string | null; source: boolean; visual: boolean; editorText: string }>(`
    const source = document.querySelector('textarea.md-source-input');
    const editor = document.querySelector('.ProseMirror');
    const shown = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
    return { view: document.querySelector('.doc-views')?.getAttribute('data-view') ?? null, source: shown(source), visual: shown(editor), editorText: editor ? editor.textContent : '' };`);

describe('views in the desktop window', () => {
  let home: string;
  let env: Record<string, string>;
  let file: string;
  let dictionary: http.Server;
  let dictionaryUrl = '';
  const requests: string[] = [];

  beforeAll(async () => {
    home = mkdtempSync(path.join(tmpdir(), 'quorvel-views-desktop-'));
    env = { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config') };
    file = path.join(home, 'views.md');
    writeFileSync(file, FILE);
    dictionary = http.createServer((req, res) => {
      requests.push(req.url ?? '');
      const headers = { 'content-type': 'application/json', 'access-control-allow-origin': '*' };
      if (!(req.url ?? '').endsWith('/serene')) {
        res.writeHead(404, headers);
        res.end(JSON.stringify({ title: 'No Definitions Found' }));
        return;
      }
      res.writeHead(200, headers);
      res.end(JSON.stringify([{ word: 'serene', meanings: [{ partOfSpeech: 'adjective', definitions: [{ definition: 'Calm and untroubled, as served from the loopback.' }] }] }]));
    });
    await new Promise<void>((resolve) => dictionary.listen(0, '127.0.0.1', resolve));
    dictionaryUrl = `http://127.0.0.1:${(dictionary.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    await new Promise((resolve) => dictionary?.close(resolve));
    rmSync(home, { recursive: true, force: true });
  });

  it('switches views and splits the window, reads aloud as the window allows, and looks a word up on a loopback service', async () => {
    const session = await startDesktopSession({ args: [file], env });
    try {
      await waitFor('the preview', async () => ((await session.url()).endsWith('/preview') ? true : undefined), WAIT);
      await waitFor('the library to be ready', async () =>
        (await session.execute<boolean>(`return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Import to Workspace') && !b.disabled);`)) ? true : undefined, WAIT);
      await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Import to Workspace')).click();`);
      const documentPath = await waitFor('the editor route', async () => {
        const url = new URL(await session.url());
        return /^\/workspace\/doc\/doc_[^/]+\/edit$/.test(url.pathname) ? url.pathname : undefined;
      }, WAIT);
      await waitFor('the editor', async () => ((await state(session)).editorText.includes('Another paragraph follows here.') ? true : undefined), WAIT);

      // Markdown only, then split: both forms shown, one editor element.
      await view(session, 'Markdown');
      await waitFor('the Markdown view', async () => {
        const s = await state(session);
        return s.view === 'markdown' && s.source && !s.visual ? true : undefined;
      }, WAIT);
      await view(session, 'Split');
      await waitFor('the split view', async () => {
        const s = await state(session);
        return s.view === 'split' && s.source && s.visual ? true : undefined;
      }, WAIT);
      expect(await session.execute<number>(`return document.querySelectorAll('.ProseMirror').length;`)).toBe(1);

      // Typing into the source reaches the visual pane.
      const source = await find(session, 'textarea.md-source-input');
      await session.execute(`const area = document.querySelector('textarea.md-source-input'); area.focus(); area.setSelectionRange(area.value.length, area.value.length);`);
      await session.command('POST', `/element/${source}/value`, { text: '\nTyped into the source in the window.' });
      await waitFor('the source edit in the editor', async () => ((await state(session)).editorText.includes('Typed into the source in the window.') ? true : undefined), WAIT);
      await view(session, 'Visual');
      await waitFor('the visual view', async () => ((await state(session)).view === 'wysiwyg' ? true : undefined), WAIT);

      // Read-aloud in the reader.
      await view(session, 'Reader');
      await find(session, '.reader-overlay');
      const voiceTab = await session.command<Record<string, string>>('POST', '/element', { using: 'xpath', value: '//*[@role="tablist" and @aria-label="Reading mode"]//*[normalize-space(.)="Voice"]' });
      await session.command('POST', `/element/${voiceTab[ELEMENT]}/click`, {});
      const speech = await session.execute<{ api: boolean; voices: number }>(
        `return { api: typeof window.speechSynthesis === 'object' && typeof window.SpeechSynthesisUtterance === 'function', voices: window.speechSynthesis ? speechSynthesis.getVoices().length : 0 };`,
      );
      const player = () =>
        session.execute<{ notice: string | null; playDisabled: boolean; active: string[] }>(`
          const player = document.querySelector('.reader-player[aria-label="Read aloud"]');
          const play = player && player.querySelector('button[aria-label="Play/Pause (Space)"]');
          return { notice: player?.querySelector('.reader-notice')?.textContent ?? null, playDisabled: !!play?.disabled, active: [...document.querySelectorAll('.reader-overlay .tts-active')].map((el) => el.textContent.trim()) };`);
      console.log(`speech synthesis in the window: ${speech.api ? `present, ${speech.voices} voices` : 'absent'}`);
      if (!speech.api) {
        const shown = await player();
        expect(shown).toEqual({ notice: NO_SPEECH, playDisabled: true, active: [] });
      } else {
        expect((await player()).playDisabled).toBe(false);
        await session.execute(`document.querySelector('.reader-player[aria-label="Read aloud"] button[aria-label="Play/Pause (Space)"]').click();`);
        // The first piece read is marked while it is spoken (or until the window reports it cannot speak).
        const active = await waitFor('the piece being read', async () => {
          const shown = await player();
          return shown.active.length > 0 ? shown.active : undefined;
        }, WAIT);
        expect(active[0]).toContain('Window views');
        await session.execute(`document.querySelector('.reader-player[aria-label="Read aloud"] button[aria-label="Stop (R)"]').click();`);
        await waitFor('read-aloud stopped', async () => ((await player()).active.length === 0 ? true : undefined), WAIT);
      }
      await session.execute(`document.querySelector('.reader-overlay button[aria-label="Close (Escape)"]').click();`);
      await waitFor('the reader closed', async () => ((await session.execute<boolean>(`return !document.querySelector('.reader-overlay');`)) ? true : undefined), WAIT);

      // The dictionary service, set in the settings to a loopback address.
      await session.execute(`history.pushState({ usr: null, key: 'settings', idx: 2 }, '', '/settings'); window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));`);
      const field = await find(session, '#pref-dictionary-host');
      await session.command('POST', `/element/${field}/clear`, {});
      await session.command('POST', `/element/${field}/value`, { text: dictionaryUrl });
      await waitFor('the stored preference', async () =>
        (await session.execute<string>(`return localStorage.getItem('kavrinel-user-preferences') || '';`)).includes(dictionaryUrl) ? true : undefined, WAIT);
      await session.execute(`history.pushState({ usr: null, key: 'back', idx: 3 }, '', ${JSON.stringify(documentPath)}); window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));`);
      await waitFor('the editor again', async () => ((await state(session)).editorText.includes('Typed into the source in the window.') ? true : undefined), WAIT);
      await view(session, 'Reader');
      const word = await waitFor('the word in the reader', async () => {
        const found = await session
          .command<Record<string, string>>('POST', '/element', { using: 'xpath', value: '//*[contains(@class,"reader-content")]//span[normalize-space(.)="serene"]' })
          .catch(() => undefined);
        return found?.[ELEMENT];
      }, WAIT);
      await session.command('POST', '/actions', {
        actions: [
          {
            type: 'pointer',
            id: 'mouse',
            parameters: { pointerType: 'mouse' },
            actions: [
              { type: 'pointerMove', origin: { [ELEMENT]: word }, x: 0, y: 0 },
              { type: 'pointerDown', button: 0 },
              { type: 'pointerUp', button: 0 },
              { type: 'pointerDown', button: 0 },
              { type: 'pointerUp', button: 0 },
            ],
          },
        ],
      });
      const definition = await waitFor('the definition', async () => {
        const text = await session.execute<string | null>(`return document.querySelector('[role="dialog"][aria-label="Definition of serene"]')?.textContent ?? null;`);
        return text && text.includes('Calm and untroubled') ? text : undefined;
      }, WAIT);
      expect(definition).toContain('as served from the loopback');
      expect(requests).toEqual(['/api/v2/entries/en/serene']);
    } finally {
      await session.quit();
    }
  });
});
