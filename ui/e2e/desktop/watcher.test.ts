// The file watcher through the real window: the page picks a workspace (the native
// dialog is answered by the test-only stand-in preloaded into the host,
// fixtures/fake_folder_picker.c), starts a watch through IPC, and receives
// "file-changed" for a file this test writes from outside.
import { mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor, type DesktopSession } from '../support/desktop';
import { INVOKE, startSessionWithPickedFolder, type Answer } from '../support/picked-workspace';

// Keeps every "file-changed" payload as the JSON text the page received (WebDriver's
// own transfer of objects does not keep key order) with the page's clock at receipt.
const LISTEN = `
  const [done] = arguments;
  window.__fileChanges = [];
  window.__QUORVEL_IPC__
    .listen('file-changed', (message) => window.__fileChanges.push({ text: JSON.stringify(message.payload), at: Date.now() }))
    .then(() => done(true), (error) => done(String(error)));`;

type Received = { text: string; at: number };

const TIMESTAMP = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/;

describe('the file watcher in the desktop window', () => {
  let session: DesktopSession;
  let dir: string;
  let workspace: string;
  const invoke = (cmd: string, args: Record<string, unknown> = {}) =>
    session.executeAsync<Answer>(INVOKE, [cmd, args]);
  const received = () => session.execute<Received[]>('return window.__fileChanges;');
  const payloads = async () => (await received()).map((r) => JSON.parse(r.text) as Record<string, string>);

  beforeAll(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'quorvel-watch-'));
    workspace = path.join(dir, 'Watched Workspace');
    mkdirSync(workspace);
    session = await startSessionWithPickedFolder(dir, workspace);
    expect(await invoke('select_workspace_folder')).toEqual({ ok: true, value: workspace });
    expect(await session.executeAsync(LISTEN)).toBe(true);
  });

  afterAll(async () => {
    await session?.quit();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('delivers "file-changed" for a file written from outside', async () => {
    expect(await invoke('watch_directory', { directoryPath: workspace })).toEqual({ ok: true, value: null });
    const listed = await invoke('list_active_watchers');
    // Uptime is whole seconds since the watch started; a busy machine may already be past the first.
    expect(listed).toEqual({
      ok: true,
      value: [{ path: workspace, is_active: true, event_count: 0, uptime_seconds: expect.any(Number) }],
    });
    const [{ uptime_seconds: uptime }] = (listed as { value: Array<{ uptime_seconds: number }> }).value;
    expect(uptime).toBeGreaterThanOrEqual(0);
    expect(uptime).toBeLessThan(30);

    // A new folder and a document in it at once: the watch must catch up with both.
    mkdirSync(path.join(workspace, 'Notes'));
    const file = path.join(workspace, 'Notes', 'Idea.md');
    const written = Date.now();
    writeFileSync(file, '# Idea\n');
    writeFileSync(path.join(workspace, 'Notes', 'ignored.txt'), 'x');

    const first = await waitFor('the created event in the page', async () =>
      (await received()).find((r) => JSON.parse(r.text).path === file),
    );
    const payload = JSON.parse(first.text) as Record<string, string>;
    expect(Object.keys(payload)).toEqual(['path', 'event_type', 'timestamp']);
    expect(payload.path).toBe(file);
    expect(payload.event_type).toBe('created');
    expect(payload.timestamp).toMatch(TIMESTAMP);
    console.info(`watcher: write to page event ${first.at - written} ms`);

    // A rename reaches the page as "modified" for the old and for the new name.
    const renamed = path.join(workspace, 'Notes', 'Renamed.md');
    renameSync(file, renamed);
    await waitFor('the rename in the page', async () =>
      (await payloads()).some((p) => p.path === renamed) ? true : undefined,
    );
    const all = await payloads();
    expect(all.every((p) => p.path.endsWith('.md'))).toBe(true);
    const tail = all.filter((p) => p.path === file || p.path === renamed).slice(-2);
    expect(tail.map((p) => [p.path, p.event_type])).toEqual([
      [file, 'modified'],
      [renamed, 'modified'],
    ]);

    // The watcher's count is the number of events the page has been sent.
    const count = await waitFor('event_count to match the events received', async () => {
      const [report] = (await invoke('list_active_watchers')).value as { event_count: number }[];
      const seen = (await received()).length;
      return report.event_count === seen ? seen : undefined;
    });
    expect(count).toBeGreaterThanOrEqual(3);

    expect(await invoke('stop_watching', { directoryPath: workspace })).toEqual({ ok: true, value: true });
    expect(await invoke('stop_all_watchers')).toEqual({ ok: true, value: 0 });
  });
});
