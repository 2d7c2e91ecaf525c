import { HttpError, invalid } from '../http/errors.js';
import type { Router } from '../http/router.js';
import { RateLimiter } from '../util/rateLimit.js';
import { authenticate, type ApiContext } from './context.js';
import { int, text } from './validate.js';

const ANTHROPIC_VERSION = '2023-06-01';
const UPSTREAM_TIMEOUT_MS = 120_000;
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

/**
 * Relays one prompt to the Anthropic Messages API on the caller's own key (or the
 * server's). Keys travel only in the upstream header: they are never logged or stored.
 */
export function aiRoutes(router: Router, ctx: ApiContext): void {
  const perUser = new RateLimiter(30, 60_000);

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
    const userKey = readKey(req.headers['x-user-ai-key']);
    const key = userKey ?? ctx.config.aiServerKey;
    if (!key) throw fail(400, 'ai_key_required', 'Add your own Anthropic API key to use AI features.');
    if (!perUser.take(user.id)) throw fail(429, 'ai_rate_limited', 'Too many AI requests; wait a moment.');

    let upstream: Response;
    try {
      upstream = await ctx.fetchImpl(`${ctx.config.aiUpstreamBase}/v1/messages`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-api-key': key, 'anthropic-version': ANTHROPIC_VERSION },
        body: JSON.stringify({
          model: ctx.config.aiModel,
          max_tokens: maxTokens,
          messages: [{ role: 'user', content: prompt }],
          ...(system ? { system } : {}),
          ...(typeof temperature === 'number' ? { temperature } : {}),
        }),
        signal: AbortSignal.timeout(UPSTREAM_TIMEOUT_MS),
      });
    } catch (err) {
      ctx.logger.warn(`[ai] upstream unreachable: ${(err as Error).name}`);
      throw fail(502, 'ai_upstream_unavailable', 'The AI provider could not be reached.');
    }
    if (upstream.status === 401 || upstream.status === 403) {
      await upstream.body?.cancel();
      // A rejected server key is the operator's problem, not the user's; and a 401 here would sign the user out.
      if (userKey) throw fail(400, 'ai_invalid_user_key', 'The AI provider rejected your API key.');
      ctx.logger.error('[ai] the configured server key was rejected by the provider');
      throw fail(503, 'ai_not_configured', 'AI is not configured on this server.');
    }
    if (upstream.status === 429) {
      await upstream.body?.cancel();
      throw fail(429, 'ai_rate_limited', 'The AI provider is rate limiting requests.');
    }
    if (!upstream.ok) {
      await upstream.body?.cancel();
      ctx.logger.warn(`[ai] upstream answered ${upstream.status}`);
      throw fail(502, 'ai_upstream_error', `The AI provider answered ${upstream.status}.`);
    }
    let answer: { content?: { type?: string; text?: string }[] };
    try {
      answer = (await upstream.json()) as typeof answer;
    } catch {
      throw fail(502, 'ai_upstream_error', 'The AI provider sent an unreadable answer.');
    }
    const content = (answer.content ?? []).filter((b) => b?.type === 'text' && typeof b.text === 'string').map((b) => b.text).join('');
    return { status: 200, body: { content } };
  });
}
