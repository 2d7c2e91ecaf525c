// The document file commands through the real window: the page picks a workspace
// (the native dialog is answered by a test-only stand-in preloaded into the host,
// fixtures/fake_folder_picker.c), then creates, saves, loads and lists a document.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DesktopSession } from '../support/desktop';
import { INVOKE, startSessionWithPickedFolder, type Answer } from '../support/picked-workspace';

// The same, answering the value as the page's JSON text: WebDriver's own transfer of
// objects does not keep key order, the text does.
const INVOKE_TEXT = `
  const [cmd, args, done] = arguments;
  window.__QUORVEL_IPC__.invoke(cmd, args).then(
    (value) => done({ ok: true, value: JSON.stringify(value) }),
    (error) => done({ ok: false, error: String(error) }),
  );`;


describe('document file commands in the desktop window', () => {
  let session: DesktopSession;
  let dir: string;
  let workspace: string;
  const invoke = (cmd: string, args: Record<string, unknown> = {}) =>
    session.executeAsync<Answer>(INVOKE, [cmd, args]);

  beforeAll(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'quorvel-files-'));
    workspace = path.join(dir, 'My Workspace');
    mkdirSync(workspace);
    mkdirSync(path.join(dir, 'outside'));
    session = await startSessionWithPickedFolder(dir, workspace);
  });

  afterAll(async () => {
    await session?.quit();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('needs a picked workspace first', async () => {
    expect(await invoke('list_workspace_files', { workspacePath: workspace })).toEqual({
      ok: false,
      error: 'No workspace configured',
    });
  });

  it('picks, creates, saves, loads and lists', async () => {
    expect(await invoke('select_workspace_folder')).toEqual({ ok: true, value: workspace });

    const file = path.join(workspace, 'Plan_ Q1_.md');
    expect(await invoke('create_new_file', { workspacePath: workspace, fileName: 'Plan: Q1?' })).toEqual({
      ok: true,
      value: file,
    });
    expect(readFileSync(file, 'utf8')).toBe('# Plan_ Q1_\n\nStart writing...');
    expect(await invoke('create_new_file', { workspacePath: workspace, fileName: 'Plan: Q1?' })).toEqual({
      ok: false,
      error: 'File already exists',
    });

    const content = '# Plan\n\nÜber ✅ — notes\n';
    expect(await invoke('save_document_to_file', { filePath: file, content })).toEqual({ ok: true, value: null });
    expect(readFileSync(file, 'utf8')).toBe(content);
    expect(await invoke('load_document_from_file', { filePath: file })).toEqual({ ok: true, value: content });

    mkdirSync(path.join(workspace, 'Archive'));
    const listed = await session.executeAsync<Answer>(INVOKE_TEXT, ['list_workspace_files', { workspacePath: workspace }]);
    expect(listed.ok).toBe(true);
    const entries = JSON.parse(listed.value as string) as Record<string, unknown>[];
    expect(entries.map((e) => Object.keys(e))).toEqual([
      ['name', 'path', 'size', 'modified', 'is_directory'],
      ['name', 'path', 'size', 'modified', 'is_directory'],
    ]);
    expect(entries[0]).toMatchObject({ name: 'Archive', path: path.join(workspace, 'Archive'), size: 0, is_directory: true });
    expect(entries[1]).toMatchObject({
      name: 'Plan_ Q1_.md',
      path: file,
      size: statSync(file).size,
      is_directory: false,
    });
    const mtime = statSync(file, { bigint: true }).mtimeNs;
    const intervals = (mtime / 100n + 11644473600n * 10000000n).toString();
    expect(entries[1].modified).toBe(`SystemTime { intervals: ${intervals} }`);
  });

  it('refuses paths outside the picked workspace', async () => {
    const outside = path.join(dir, 'outside', 'x.md');
    expect(await invoke('save_document_to_file', { filePath: outside, content: 'x' })).toEqual({
      ok: false,
      error: `Security error: Access denied: path '${outside}' is outside workspace '${workspace}'`,
    });
  });
});
