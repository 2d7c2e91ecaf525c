import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'vitest';
import { WEBDRIVER_BIN, startDesktopSession, waitFor, type DesktopSession } from '../../e2e/support/desktop';
import { LAST_LINE, benchmarkMarkdown, median, percentile } from '../../markdown/bench/corpus';
import { clickUntilShown, installKeystrokeProbe, keystrokeCount, keystrokeFigures, navigateUntilShown } from './pageProbes';

// The same open and typing figures in the desktop window (WebKitGTK), driven by
// WebKitWebDriver: the file is opened from the command line (preview page),
// imported, reopened, and typed into with real key actions. Run under xvfb-run.

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 200);
const TIMEOUT = 600000;
const PREVIEW = '[data-testid="preview-content"]';
const EDITOR = '.ProseMirror[contenteditable="true"]';

const ms = (x: number) => `${x.toFixed(0)} ms`;
const spread = (xs: number[]) => `median ${ms(median(xs))} (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))})`;

/** Runs one of the page probes (self-contained functions) with its argument in the window. */
async function inPage<T>(session: DesktopSession, fn: (arg: never) => T | Promise<T>, arg?: unknown): Promise<T> {
  const answer = await session.executeAsync<{ ok: boolean; value?: T; error?: string }>(
    `const done = arguments[arguments.length - 1];
     Promise.resolve((${fn.toString()})(arguments[0])).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    [arg ?? null],
  );
  if (!answer.ok) throw new Error(answer.error);
  return answer.value as T;
}

async function leaveToWorkspace(session: DesktopSession) {
  await session.execute(`
    const idx = ((history.state && history.state.idx) || 0) + 1;
    history.pushState({ usr: null, key: 'bench-home-' + idx, idx }, '', '/workspace');
    window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));`);
  await waitFor('the workspace home', async () => ((await session.execute<boolean>(`return !document.querySelector('.ProseMirror') && !document.querySelector('${PREVIEW}');`)) ? true : undefined), TIMEOUT);
}

it.skipIf(!existsSync(WEBDRIVER_BIN) || !(process.env.DISPLAY || process.env.WAYLAND_DISPLAY))('editor open and typing with 1 MB of Markdown in the desktop window', async () => {
  const { markdown, files } = benchmarkMarkdown();
  const home = mkdtempSync(path.join(os.tmpdir(), 'quorvel-desktop-bench-'));
  const env = { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config') };
  const file = path.join(home, 'readmes.md');
  writeFileSync(file, markdown);
  const session = await startDesktopSession({ args: [file], env, callTimeoutMs: TIMEOUT, startTimeoutMs: 120000 });
  const lines = [`Editor benchmark — desktop window (WebKitGTK), ${(Buffer.byteLength(markdown) / 1e6).toFixed(2)} MB of Markdown from ${files} README files, ${ROUNDS} rounds, load average ${os.loadavg()[0].toFixed(1)} at start`];
  try {
    await session.command('POST', '/timeouts', { script: TIMEOUT });
    await waitFor('the preview of the file', async () => ((await session.execute<boolean>(`const el = document.querySelector('${PREVIEW}'); return !!el && el.textContent.includes(${JSON.stringify(LAST_LINE)});`)) ? true : undefined), TIMEOUT);
    await session.execute('window.__benchFile = history.state && history.state.usr;');

    const plain: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await leaveToWorkspace(session);
      plain.push(await inPage(session, navigateUntilShown, { path: '/preview', stateOnWindow: '__benchFile', selector: PREVIEW, text: LAST_LINE, timeoutMs: TIMEOUT }));
    }
    await waitFor('the library', async () => ((await session.execute<boolean>(`return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Import to Workspace') && !b.disabled);`)) ? true : undefined), TIMEOUT);
    const firstOpen = await inPage(session, clickUntilShown, { button: 'Import to Workspace', selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT });
    const editorPath = new URL(await session.url()).pathname;
    const reopen: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await leaveToWorkspace(session);
      reopen.push(await inPage(session, navigateUntilShown, { path: editorPath, selector: EDITOR, text: LAST_LINE, timeoutMs: TIMEOUT }));
    }
    lines.push(
      `  plain HTML (preview page, in-app navigation): ${spread(plain)}`,
      `  editor, first open after import:              ${ms(firstOpen)}  (${(firstOpen / median(plain)).toFixed(2)}× plain)`,
      `  editor, reopen in the running interface:      ${spread(reopen)}  (${(median(reopen) / median(plain)).toFixed(2)}× plain)`,
    );

    // Typing: the caret goes to the end of the middle paragraph, then real key actions.
    await waitFor('the diagrams', async () => ((await session.execute<boolean>(`return !document.querySelector('.ProseMirror').textContent.includes('Loading diagram...');`)) ? true : undefined), TIMEOUT);
    await session.execute(`
      const editor = document.querySelector('.ProseMirror');
      const paragraphs = [...editor.querySelectorAll(':scope > p')].filter((p) => p.textContent.length > 20);
      const target = paragraphs[Math.floor(paragraphs.length / 2)];
      target.scrollIntoView({ block: 'center' });
      editor.focus();
      const range = document.createRange();
      range.selectNodeContents(target);
      range.collapse(false);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);`);
    await inPage(session, installKeystrokeProbe);
    const text = 'The quick brown fox jumps over the lazy dog. ';
    for (let i = 0; i < KEYSTROKES; i++) {
      const key = text[i % text.length];
      await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] });
      await waitFor('the keystroke', async () => ((await inPage(session, keystrokeCount)) >= i + 1 ? true : undefined), TIMEOUT);
    }
    const { script, frame } = await inPage(session, keystrokeFigures);
    const typed = await session.execute<string>(`return document.querySelector('.ProseMirror').textContent;`);
    if (!typed.includes(text.repeat(10).slice(0, Math.min(KEYSTROKES, 40)))) throw new Error('the typed text is not in the editor');
    lines.push(
      `  typing ${KEYSTROKES} characters in the middle (in-page, from keydown):`,
      `    script until the input task ends: p50 ${percentile(script, 50).toFixed(1)} ms, p95 ${percentile(script, 95).toFixed(1)} ms`,
      `    until the next frame is drawn:    p50 ${percentile(frame, 50).toFixed(1)} ms, p95 ${percentile(frame, 95).toFixed(1)} ms`,
      `  load average ${os.loadavg()[0].toFixed(1)} at the end`,
    );
    console.log(lines.join('\n'));
  } finally {
    await session.quit();
    rmSync(home, { recursive: true, force: true });
  }
});
