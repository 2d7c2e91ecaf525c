import { HttpError, invalid } from '../http/errors.js';
import type { Request, Router } from '../http/router.js';
import { RateLimiter } from '../util/rateLimit.js';
import { authenticate, type ApiContext } from './context.js';
import { int, text } from './validate.js';

const ANTHROPIC_VERSION = '2023-06-01';
const DEFAULT_MAX_TOKENS = 4096;

/** Error codes the interface recognises inside `detail`. */
const fail = (status: number, code: string, text: string): HttpError => new HttpError(status, `${code}: ${text}`);

function readKey(header: string | string[] | undefined): string | null {
  const value = Array.isArray(header) ? header[0] : header;
  const key = value?.trim();
  if (!key) return null;
  if (key.length > 512 || !/^[\x21-\x7e]+$/.test(key)) throw fail(400, 'ai_invalid_user_key', 'The API key has an invalid format.');
  return key;
}

/** A key may travel only over TLS, or to this machine itself. */
export function keySafeTo(base: string): boolean {
  let url: URL;
  try {
    url = new URL(base);
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return true;
  if (url.protocol !== 'http:') return false;
  const host = url.hostname.replace(/^\[|\]$/g, '');
  return host === 'localhost' || host === '::1' || /^127\.\d+\.\d+\.\d+$/.test(host);
}

// Reasoning models served locally often open with their private notes; they are not the answer.
export function dropLeadingThink(text: string): string {
  return text.replace(/^\s*<think>[\s\S]*?<\/think>\s*/, '');
}

interface Prompt {
  prompt: string;
  system: string | undefined;
  maxTokens: number;
  temperature: number | undefined;
}

interface Answer {
  content: string;
  truncated: boolean;
}

/** One upstream protocol: how to ask, and how to read a successful answer. */
interface Upstream {
  request(p: Prompt, key: string | null): { url: string; headers: Record<string, string>; body: unknown };
  read(json: unknown): Answer;
  /** A 400 that says the prompt does not fit the model. */
  tooLarge(errorText: string): boolean;
}

const anthropic = (base: string, model: string): Upstream => ({
  request: (p, key) => ({
    url: `${base}/v1/messages`,
    headers: { 'content-type': 'application/json', 'x-api-key': key ?? '', 'anthropic-version': ANTHROPIC_VERSION },
    body: {
      model,
      max_tokens: p.maxTokens,
      messages: [{ role: 'user', content: p.prompt }],
      ...(p.system ? { system: p.system } : {}),
      ...(p.temperature !== undefined ? { temperature: p.temperature } : {}),
    },
  }),
  read: (json) => {
    const a = json as { content?: { type?: string; text?: string }[]; stop_reason?: string };
    if (a.stop_reason === 'refusal') throw fail(422, 'ai_refused', 'The AI model declined this request.');
    const content = (Array.isArray(a.content) ? a.content : []).filter((b) => b?.type === 'text' && typeof b.text === 'string').map((b) => b.text).join('');
    return { content, truncated: a.stop_reason === 'max_tokens' };
  },
  tooLarge: (t) => /prompt is too long|too many tokens|exceeds? .*context/i.test(t),
});

const openAiCompatible = (base: string, model: string): Upstream => ({
  request: (p, key) => ({
    url: `${base}/chat/completions`,
    headers: { 'content-type': 'application/json', ...(key ? { authorization: `Bearer ${key}` } : {}) },
    body: {
      model,
      messages: [...(p.system ? [{ role: 'system', content: p.system }] : []), { role: 'user', content: p.prompt }],
      max_tokens: p.maxTokens,
      ...(p.temperature !== undefined ? { temperature: p.temperature } : {}),
      stream: false,
    },
  }),
  read: (json) => {
    const a = json as { choices?: { message?: { content?: unknown; refusal?: unknown }; finish_reason?: string }[] };
    const choice = Array.isArray(a.choices) ? a.choices[0] : undefined;
    if (choice?.finish_reason === 'content_filter' || (typeof choice?.message?.refusal === 'string' && choice.message.refusal)) {
      throw fail(422, 'ai_refused', 'The AI model declined this request.');
    }
    const content = typeof choice?.message?.content === 'string' ? choice.message.content : '';
    return { content, truncated: choice?.finish_reason === 'length' };
  },
  tooLarge: (t) => /context length|context window|maximum context|too many tokens|prompt is too long/i.test(t),
});

// The client's connection closing cancels the upstream call: nobody waits for the answer.
function whenClientLeaves(req: Request): { signal: AbortSignal; done(): void } {
  const ctl = new AbortController();
  const socket = req.raw.socket;
  const onClose = () => ctl.abort(new Error('client disconnected'));
  if (socket.destroyed) onClose();
  else socket.once('close', onClose);
  return { signal: ctl.signal, done: () => socket.off('close', onClose) };
}

/**
 * Relays one prompt to the configured model: the Anthropic Messages API on the caller's
 * own key (or the server's), or an OpenAI-compatible server such as a local model, which
 * never receives a user's key. Keys travel only in the upstream header, never into a log.
 */
export function aiRoutes(router: Router, ctx: ApiContext): void {
  const perUser = new RateLimiter(30, 60_000);
  const { aiProvider: provider, aiUpstreamBase: base, aiModel: model, aiTimeoutMs } = ctx.config;
  const upstream = provider === 'anthropic' ? anthropic(base, model) : provider === 'openai-compatible' ? openAiCompatible(base, model) : null;
  const userKeyUsed = provider === 'anthropic';
  const serverKey = ctx.config.aiServerKey;
  const serverKeySendable = !!serverKey && keySafeTo(base);
  ctx.logger.info(`[ai] provider ${provider}${upstream ? `, model ${model}` : ''}`);
  if (serverKey && !serverKeySendable) ctx.logger.error('[ai] the server key is not sent: the upstream is plain http on another host');

  router.add('GET', '/api/v1/ai/status', async (req) => {
    await authenticate(ctx, req);
    return { status: 200, body: { provider, model: upstream ? model : '', user_key_used: userKeyUsed } };
  });

  router.add('POST', '/api/v1/ai/generate', async (req) => {
    const user = await authenticate(ctx, req);
    const body = await req.json();
    const prompt = text(body, 'prompt', { required: true, max: 400_000 }) as string;
    const system = text(body, 'system', { max: 200_000, allowEmpty: true });
    const maxTokens = int(body, 'max_tokens', 1, 64_000) ?? DEFAULT_MAX_TOKENS;
    const temperature = body.temperature;
    if (temperature !== undefined && temperature !== null && (typeof temperature !== 'number' || temperature < 0 || temperature > 1)) {
      throw invalid('temperature', 'Input should be a number between 0 and 1');
    }
    if (!upstream) throw fail(503, 'ai_not_configured', 'AI is switched off on this server.');
    // Read (and check) the header whatever the provider; only the Anthropic path may use it.
    const headerKey = readKey(req.headers['x-user-ai-key']);
    const userKey = userKeyUsed ? headerKey : null;
    if (userKey && !keySafeTo(base)) throw fail(503, 'ai_not_configured', 'This server cannot send your key safely.');
    const key = userKey ?? (serverKeySendable ? serverKey : null);
    if (provider === 'anthropic' && !key) {
      if (serverKey) throw fail(503, 'ai_not_configured', 'AI is not configured on this server.');
      throw fail(400, 'ai_key_required', 'Add your own Anthropic API key to use AI features.');
    }
    if (!perUser.take(user.id)) throw fail(429, 'ai_rate_limited', 'Too many AI requests; wait a moment.');

    const call = upstream.request({ prompt, system: system || undefined, maxTokens, temperature: typeof temperature === 'number' ? temperature : undefined }, key);
    const leaving = whenClientLeaves(req);
    let response: Response;
    try {
      response = await ctx.fetchImpl(call.url, {
        method: 'POST',
        headers: call.headers,
        body: JSON.stringify(call.body),
        signal: AbortSignal.any([AbortSignal.timeout(aiTimeoutMs), leaving.signal]),
      });
    } catch (err) {
      leaving.done();
      ctx.logger.warn(`[ai] upstream ${leaving.signal.aborted ? 'call cancelled: the client left' : `unreachable: ${(err as Error).name}`}`);
      throw fail(502, 'ai_upstream_unavailable', 'The AI model could not be reached.');
    }
    try {
      if (response.status === 401 || response.status === 403) {
        await response.body?.cancel();
        // A rejected server key is the operator's problem, not the user's; and a 401 here would sign the user out.
        if (userKey) throw fail(400, 'ai_invalid_user_key', 'The AI provider rejected your API key.');
        ctx.logger.error('[ai] the AI provider rejected the server key');
        throw fail(503, 'ai_not_configured', 'AI is not configured on this server.');
      }
      if (response.status === 429) {
        await response.body?.cancel();
        throw fail(429, 'ai_rate_limited', 'The AI provider is rate limiting requests.');
      }
      if (response.status === 413) {
        await response.body?.cancel();
        throw fail(413, 'ai_request_too_large', 'The text is too long for the AI model.');
      }
      if (!response.ok) {
        const errorText = (await response.text().catch(() => '')).slice(0, 4000);
        if (response.status === 400 && upstream.tooLarge(errorText)) throw fail(413, 'ai_request_too_large', 'The text is too long for the AI model.');
        ctx.logger.warn(`[ai] upstream answered ${response.status}`);
        throw fail(502, 'ai_upstream_error', `The AI provider answered ${response.status}.`);
      }
      let json: unknown;
      try {
        json = await response.json();
      } catch {
        if (leaving.signal.aborted) throw fail(502, 'ai_upstream_unavailable', 'The AI model could not be reached.');
        throw fail(502, 'ai_upstream_error', 'The AI provider sent an unreadable answer.');
      }
      const answer = upstream.read(json);
      const content = dropLeadingThink(answer.content);
      return { status: 200, body: answer.truncated ? { content, truncated: true } : { content } };
    } finally {
      leaving.done();
    }
  });
}
