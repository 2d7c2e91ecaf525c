import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Logger } from '../src/identity/mailer.js';
import { aiKeyFrom } from '../src/config.js';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { startFakeModel, type FakeModel } from './support/fakeModel.js';
import { chmodSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const USER_KEY = 'sk-ant-user-providers-0123456789';
const LOCAL_SERVER_KEY = 'local-server-key-abcdef';

describe('AI relay over both providers', () => {
  const lines: string[] = [];
  const consoleLines: string[] = [];
  const logger: Logger = { info: (m) => lines.push(m), warn: (m) => lines.push(m), error: (m) => lines.push(m) };
  let model: FakeModel;
  let services: Record<'anthropic' | 'openai', Running>;
  let users: Record<'anthropic' | 'openai', TestUser>;

  beforeAll(async () => {
    for (const m of ['log', 'info', 'warn', 'error'] as const) {
      vi.spyOn(console, m).mockImplementation((...args: unknown[]) => void consoleLines.push(args.map(String).join(' ')));
    }
    model = await startFakeModel();
    services = {
      anthropic: await startService({ aiProvider: 'anthropic', aiUpstreamBase: model.base, aiModel: 'claude-test' }, { logger }),
      openai: await startService({ aiProvider: 'openai-compatible', aiUpstreamBase: `${model.base}/v1`, aiModel: 'llama-test' }, { logger }),
    };
    users = { anthropic: await makeUser(services.anthropic, 'p1@example.com'), openai: await makeUser(services.openai, 'p2@example.com') };
  });
  afterAll(async () => {
    await services.anthropic.stop();
    await services.openai.stop();
    await model.close();
    vi.restoreAllMocks();
  });

  const generate = (p: 'anthropic' | 'openai', body: unknown, key: string | null = USER_KEY) =>
    api(services[p].apiUrl, 'POST', '/api/v1/ai/generate', users[p].idToken, body, key ? { 'X-User-AI-Key': key } : {});

  // [provider, prompt, status, body or detail code]
  const cases: ['anthropic' | 'openai', string, number, { content: string; truncated?: true } | string][] = [
    ['anthropic', 'hello', 200, { content: 'Answer from claude-test' }],
    ['openai', 'hello', 200, { content: 'Answer from llama-test' }],
    ['anthropic', 'cut', 200, { content: 'Half an ans', truncated: true }],
    ['openai', 'cut', 200, { content: 'Half an ans', truncated: true }],
    ['anthropic', 'think', 200, { content: 'Hello there' }],
    ['openai', 'think', 200, { content: 'Hello there' }],
    ['anthropic', 'refuse', 422, 'ai_refused'],
    ['openai', 'refuse', 422, 'ai_refused'],
    ['anthropic', 'huge', 413, 'ai_request_too_large'],
    ['openai', 'huge', 413, 'ai_request_too_large'],
    ['anthropic', 'fast', 429, 'ai_rate_limited'],
    ['openai', 'fast', 429, 'ai_rate_limited'],
  ];
  it.each(cases)('%s: "%s" answers %i', async (provider, prompt, status, expected) => {
    const r = await generate(provider, { prompt });
    expect(r.status).toBe(status);
    if (typeof expected === 'string') expect(r.body.detail).toMatch(new RegExp(`^${expected}:`));
    else expect(r.body).toEqual(expected);
  });

  it('sends each protocol its own fields', async () => {
    const before = model.calls.length;
    await generate('anthropic', { prompt: 'fields', system: 'Be brief.', temperature: 0.3, max_tokens: 200 });
    await generate('openai', { prompt: 'fields', system: 'Be brief.', temperature: 0.3, max_tokens: 200 });
    const [a, o] = model.calls.slice(before);
    expect(a!.protocol).toBe('anthropic');
    expect(a!.headers['x-api-key']).toBe(USER_KEY);
    expect(a!.body).toEqual({ model: 'claude-test', max_tokens: 200, temperature: 0.3, system: 'Be brief.', messages: [{ role: 'user', content: 'fields' }] });
    expect(o!.url).toBe('/v1/chat/completions');
    expect(o!.body).toEqual({
      model: 'llama-test',
      messages: [{ role: 'system', content: 'Be brief.' }, { role: 'user', content: 'fields' }],
      max_tokens: 200,
      temperature: 0.3,
      stream: false,
    });
  });

  it('never sends a user key to the OpenAI-compatible upstream; a server key goes as Bearer', async () => {
    const before = model.calls.length;
    expect((await generate('openai', { prompt: 'hello' }, USER_KEY)).status).toBe(200);
    const call = model.calls[before]!;
    expect(JSON.stringify(call.headers)).not.toContain(USER_KEY);
    expect(JSON.stringify(call.body)).not.toContain(USER_KEY);
    expect(call.headers.authorization).toBeUndefined();

    const keyed = await startService({ aiProvider: 'openai-compatible', aiUpstreamBase: `${model.base}/v1`, aiServerKey: LOCAL_SERVER_KEY, aiModel: 'm' }, { logger });
    const u = await makeUser(keyed, 'p3@example.com');
    const at = model.calls.length;
    await api(keyed.apiUrl, 'POST', '/api/v1/ai/generate', u.idToken, { prompt: 'hello' }, { 'X-User-AI-Key': USER_KEY });
    expect(model.calls[at]!.headers.authorization).toBe(`Bearer ${LOCAL_SERVER_KEY}`);
    expect(JSON.stringify(model.calls[at]!.headers)).not.toContain(USER_KEY);
    await keyed.stop();
  });

  it('never sends a key over plain http to another host', async () => {
    const fetchImpl = vi.fn(async () => new Response('{}'));
    const remote = await startService({ aiProvider: 'anthropic', aiUpstreamBase: 'http://model.example.test', aiModel: 'm' }, { logger, fetchImpl: fetchImpl as unknown as typeof fetch });
    const u = await makeUser(remote, 'p4@example.com');
    const r = await api(remote.apiUrl, 'POST', '/api/v1/ai/generate', u.idToken, { prompt: 'x' }, { 'X-User-AI-Key': USER_KEY });
    expect(r.status).toBe(503);
    expect(fetchImpl).not.toHaveBeenCalled();
    await remote.stop();
  });

  it('answers the status of each provider, and off refuses', async () => {
    expect((await api(services.anthropic.apiUrl, 'GET', '/api/v1/ai/status', users.anthropic.idToken)).body).toEqual({ provider: 'anthropic', model: 'claude-test', user_key_used: true });
    expect((await api(services.openai.apiUrl, 'GET', '/api/v1/ai/status', users.openai.idToken)).body).toEqual({ provider: 'openai-compatible', model: 'llama-test', user_key_used: false });
    expect((await api(services.openai.apiUrl, 'GET', '/api/v1/ai/status', null)).status).toBe(401);
    const off = await startService({ aiProvider: 'off' }, { logger });
    const u = await makeUser(off, 'p5@example.com');
    const r = await api(off.apiUrl, 'POST', '/api/v1/ai/generate', u.idToken, { prompt: 'x' }, { 'X-User-AI-Key': USER_KEY });
    expect(r.status).toBe(503);
    expect(r.body.detail).toMatch(/^ai_not_configured/);
    await off.stop();
  });

  it.each(['anthropic', 'openai'] as const)('%s: a client that leaves aborts the upstream call', async (provider) => {
    const before = model.calls.length;
    const ctl = new AbortController();
    const pending = fetch(`${services[provider].apiUrl}/api/v1/ai/generate`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${users[provider].idToken}`, 'X-User-AI-Key': USER_KEY },
      body: JSON.stringify({ prompt: 'slow' }),
      signal: ctl.signal,
    }).catch((e: Error) => e.name);
    await vi.waitFor(() => expect(model.calls.length).toBe(before + 1), { timeout: 20_000 });
    ctl.abort();
    expect(await pending).toBe('AbortError');
    await vi.waitFor(() => expect(model.calls[before]!.aborted).toBe(true), { timeout: 20_000 });
    model.release();
  });

  it('an unreachable model answers ai_upstream_unavailable on both', async () => {
    for (const provider of ['anthropic', 'openai-compatible'] as const) {
      const dead = await startService({ aiProvider: provider, aiUpstreamBase: 'http://127.0.0.1:9' }, { logger });
      const u = await makeUser(dead, `dead-${provider}@example.com`);
      const r = await api(dead.apiUrl, 'POST', '/api/v1/ai/generate', u.idToken, { prompt: 'x' }, { 'X-User-AI-Key': USER_KEY });
      expect(r.status).toBe(502);
      expect(r.body.detail).toMatch(/^ai_upstream_unavailable/);
      await dead.stop();
    }
  });

  it('reads the server key from an owner-only file and refuses a readable one', () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvel-key-'));
    const file = join(dir, 'key');
    writeFileSync(file, `${LOCAL_SERVER_KEY}\n`);
    chmodSync(file, 0o600);
    expect(aiKeyFrom({ QUORVEL_AI_KEY_FILE: file })).toBe(LOCAL_SERVER_KEY);
    chmodSync(file, 0o644);
    expect(() => aiKeyFrom({ QUORVEL_AI_KEY_FILE: file })).toThrow(/owner only/);
  });

  it('logs provider and model, and never a key', () => {
    expect(lines.some((l) => l.includes('provider openai-compatible, model llama-test'))).toBe(true);
    for (const line of [...lines, ...consoleLines]) {
      expect(line).not.toContain(USER_KEY);
      expect(line).not.toContain(LOCAL_SERVER_KEY);
    }
  });
});
