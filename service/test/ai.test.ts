import { createServer, type IncomingMessage, type Server } from 'node:http';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Logger } from '../src/identity/mailer.js';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';

interface Seen {
  headers: IncomingMessage['headers'];
  body: any;
}

const USER_KEY = 'sk-ant-user-0123456789abcdef';
const SERVER_KEY = 'sk-ant-server-fedcba9876543210';

/** A stand-in for the Messages API: status by key and prompt, echoing what it was asked. */
function fakeUpstream(seen: Seen[]): Server {
  return createServer((req, res) => {
    let raw = '';
    req.on('data', (c) => (raw += c));
    req.on('end', () => {
      const body = JSON.parse(raw);
      seen.push({ headers: req.headers, body });
      const key = req.headers['x-api-key'];
      const reply = (status: number, payload: unknown) => {
        res.writeHead(status, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(payload));
      };
      if (req.url !== '/v1/messages') return reply(404, { type: 'error' });
      if (key === 'sk-ant-rejected' || key === 'sk-ant-bad-server') return reply(401, { type: 'error', error: { type: 'authentication_error', message: `invalid x-api-key ${key}` } });
      if (body.messages[0].content === 'too fast') return reply(429, { type: 'error', error: { type: 'rate_limit_error' } });
      if (body.messages[0].content === 'overloaded') return reply(529, { type: 'error', error: { type: 'overloaded_error' } });
      reply(200, { id: 'msg_1', type: 'message', role: 'assistant', content: [{ type: 'text', text: 'Hello ' }, { type: 'text', text: `from ${body.model}` }] });
    });
  });
}

describe('AI relay', () => {
  const seen: Seen[] = [];
  const lines: string[] = [];
  const logger: Logger = { info: (m) => lines.push(m), warn: (m) => lines.push(m), error: (m) => lines.push(m) };
  let upstream: Server;
  let base: string;
  let run: Running;
  let withServerKey: Running;
  let user: TestUser;
  let other: TestUser;
  const consoleLines: string[] = [];

  beforeAll(async () => {
    for (const m of ['log', 'info', 'warn', 'error'] as const) {
      vi.spyOn(console, m).mockImplementation((...args: unknown[]) => void consoleLines.push(args.map(String).join(' ')));
    }
    upstream = fakeUpstream(seen);
    await new Promise<void>((r) => upstream.listen(0, '127.0.0.1', () => r()));
    base = `http://127.0.0.1:${(upstream.address() as { port: number }).port}`;
    run = await startService({ aiUpstreamBase: base, aiModel: 'test-model' }, { logger });
    withServerKey = await startService({ aiUpstreamBase: base, aiServerKey: SERVER_KEY, aiModel: 'test-model' }, { logger });
    user = await makeUser(run, 'ai@example.com');
    other = await makeUser(withServerKey, 'ai2@example.com');
  });
  afterAll(async () => {
    await run.stop();
    await withServerKey.stop();
    await new Promise<void>((r) => upstream.close(() => r()));
    vi.restoreAllMocks();
  });

  const generate = (r: Running, token: string | null, body: unknown, key?: string) =>
    api(r.apiUrl, 'POST', '/api/v1/ai/generate', token, body, key ? { 'X-User-AI-Key': key } : {});

  it('runs the prompt on the user key and answers { content }', async () => {
    const before = seen.length;
    const r = await generate(run, user.idToken, { prompt: 'Say hi', temperature: 0.3, max_tokens: 200, system: 'Be brief.' }, `  ${USER_KEY} `);
    expect(r).toEqual({ status: 200, body: { content: 'Hello from test-model' } });
    const call = seen[before] as Seen;
    expect(call.headers['x-api-key']).toBe(USER_KEY);
    expect(call.headers['anthropic-version']).toBe('2023-06-01');
    expect(call.body).toEqual({ model: 'test-model', max_tokens: 200, temperature: 0.3, system: 'Be brief.', messages: [{ role: 'user', content: 'Say hi' }] });
  });

  it('leaves out options that were not given', async () => {
    const before = seen.length;
    await generate(run, user.idToken, { prompt: 'Plain' }, USER_KEY);
    expect(Object.keys((seen[before] as Seen).body).sort()).toEqual(['max_tokens', 'messages', 'model']);
  });

  it('maps every failure to the codes the interface reads', async () => {
    const cases: [string, Promise<{ status: number; body: any }>, number, string][] = [
      ['no key anywhere', generate(run, user.idToken, { prompt: 'x' }), 400, 'ai_key_required'],
      ['user key rejected upstream', generate(run, user.idToken, { prompt: 'x' }, 'sk-ant-rejected'), 400, 'ai_invalid_user_key'],
      ['upstream rate limit', generate(run, user.idToken, { prompt: 'too fast' }, USER_KEY), 429, 'ai_rate_limited'],
      ['server key rejected upstream', (async () => {
        const broken = await startService({ aiUpstreamBase: base, aiServerKey: 'sk-ant-bad-server' }, { logger });
        const u = await makeUser(broken, 'ai3@example.com');
        const r = await generate(broken, u.idToken, { prompt: 'x' });
        await broken.stop();
        return r;
      })(), 503, 'ai_not_configured'],
      ['upstream overloaded', generate(run, user.idToken, { prompt: 'overloaded' }, USER_KEY), 502, 'ai_upstream_error'],
    ];
    for (const [name, call, status, code] of cases) {
      const r = await call;
      expect({ name, status: r.status }).toEqual({ name, status });
      expect(typeof r.body.detail).toBe('string');
      expect(r.body.detail.startsWith(code)).toBe(true);
    }
    expect((await generate(run, null, { prompt: 'x' }, USER_KEY)).status).toBe(401);
    expect((await generate(run, user.idToken, { temperature: 0.5 }, USER_KEY)).status).toBe(422);
    expect((await generate(run, user.idToken, { prompt: 'x', temperature: 7 }, USER_KEY)).status).toBe(422);
  });

  it('uses the server key when the user has none, and the user key when given', async () => {
    let before = seen.length;
    expect((await generate(withServerKey, other.idToken, { prompt: 'x' })).status).toBe(200);
    expect((seen[before] as Seen).headers['x-api-key']).toBe(SERVER_KEY);
    before = seen.length;
    await generate(withServerKey, other.idToken, { prompt: 'x' }, USER_KEY);
    expect((seen[before] as Seen).headers['x-api-key']).toBe(USER_KEY);
  });

  it('answers 502 when the upstream cannot be reached', async () => {
    const dead = await startService({ aiUpstreamBase: 'http://127.0.0.1:9' }, { logger });
    const u = await makeUser(dead, 'ai4@example.com');
    const r = await generate(dead, u.idToken, { prompt: 'x' }, USER_KEY);
    expect(r.status).toBe(502);
    expect(r.body.detail).toMatch(/^ai_upstream_unavailable/);
    await dead.stop();
  });

  it('never logs or stores a key', () => {
    expect(lines.length + consoleLines.length).toBeGreaterThan(0);
    for (const key of [USER_KEY, SERVER_KEY, 'sk-ant-rejected', 'sk-ant-bad-server']) {
      for (const line of [...lines, ...consoleLines]) expect(line).not.toContain(key);
    }
    for (const dir of [run.dataDir, withServerKey.dataDir]) {
      for (const f of readdirSync(dir)) {
        const bytes = readFileSync(join(dir, f)).toString('latin1');
        expect(bytes).not.toContain(USER_KEY);
        expect(bytes).not.toContain(SERVER_KEY);
      }
    }
  });
});
