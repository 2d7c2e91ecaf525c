import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { bundleFileName, serveTestPage } from '../support/testPage';

// The loopback server of the browser suites hands out files by name; nothing outside the bundle folder.

describe('bundleFileName', () => {
  it.each([
    ['/page.js', 'page.js'],
    ['/chartRenderer-Bx1_a.js', 'chartRenderer-Bx1_a.js'],
    ['/style.css', 'style.css'],
    ['//page.js', null], // a protocol-relative address: page.js is its host, not a file
    ['/page.js?v=1', 'page.js'], // the query is not part of the name
    ['/', null], // the page itself
    ['/index.html', null], // only scripts and style sheets
    ['/page.js.map', null],
    ['/assets/convert.worker-g6m.js', 'assets/convert.worker-g6m.js'], // workers are emitted into assets/
    ['/assets/sub/x.js', null],
    ['/other/x.js', null],
    ['/../secret.js', 'secret.js'], // URL parsing resolves the dots away: a name inside the folder, never above it
    ['/%2e%2e/secret.js', 'secret.js'], // encoded dot segments are resolved away just the same
    ['/..%2fsecret.js', null], // an encoded slash keeps the dots in the name: refused
    ['/a%2fb.js', null], // an encoded slash would reach a subfolder
    ['/..%5csecret.js', null], // a backslash is not a name character
    ['/%00.js', null],
    ['/%E0%A4%A.js', null], // undecodable
  ])('%s → %s', (url, expected) => {
    expect(bundleFileName(url)).toBe(expected);
  });
});

/** A GET with the path sent as written, not normalised by a client. */
function rawGet(url: string, rawPath: string): Promise<{ status: number; body: string }> {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    http
      .get({ hostname, port, path: rawPath }, (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (body += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, body }));
      })
      .on('error', reject);
  });
}

describe('serveTestPage', () => {
  let root: string;
  let server: http.Server;
  let url: string;

  beforeAll(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'quorvel-serve-test-'));
    const dir = path.join(root, 'bundle');
    writeFileSync(path.join(root, 'secret.js'), 'outside');
    mkdirSync(dir);
    writeFileSync(path.join(dir, 'page.js'), 'inside');
    writeFileSync(path.join(dir, 'style.css'), 'body{}');
    ({ url, server } = await serveTestPage(dir, { head: '<title>t</title>', bodyAttributes: 'style="margin:0"' }));
  });

  afterAll(async () => {
    await new Promise((resolve) => server?.close(resolve));
    rmSync(root, { recursive: true, force: true });
  });

  it('serves the bundle files by name, the page with its style sheets elsewhere, and nothing above the folder', async () => {
    const script = await fetch(new URL('page.js', url));
    expect(script.headers.get('content-type')).toBe('text/javascript');
    expect(await script.text()).toBe('inside');

    const page = await (await fetch(url)).text();
    expect(page).toBe(
      '<!doctype html><html><head><meta charset="utf-8"><title>t</title><link rel="stylesheet" href="/style.css"></head><body style="margin:0"><script type="module" src="/page.js"></script></body></html>',
    );

    // Each way up out of the folder ends inside it (a missing file) or at the page, never at the file above.
    for (const [rawPath, status, body] of [
      ['/../secret.js', 404, ''],
      ['/%2e%2e/secret.js', 404, ''],
      ['/..%2fsecret.js', 200, page],
      ['/%2e%2e%2fsecret.js', 200, page],
      ['/..%5csecret.js', 200, page],
    ] as const) {
      expect(await rawGet(url, rawPath), rawPath).toEqual({ status, body });
    }
    expect(await rawGet(url, '/missing.js')).toEqual({ status: 404, body: '' });
  });
});
