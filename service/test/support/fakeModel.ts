import { createServer, type IncomingMessage, type Server } from 'node:http';

/** What the fake model saw of one call. */
export interface ModelCall {
  protocol: 'anthropic' | 'openai';
  url: string;
  headers: IncomingMessage['headers'];
  body: any;
  /** Set when the caller went away before the answer was sent. */
  aborted: boolean;
}

// The user prompt decides the behaviour, so one server serves every case:
//   "cut" truncated, "refuse" declined, "think" opens with private notes, "huge" too large,
//   "fast" rate limited, "slow" never answers until released, anything else a plain answer.
export interface FakeModel {
  server: Server;
  base: string;
  calls: ModelCall[];
  /** Answers every held "slow" call. */
  release(): void;
  close(): Promise<void>;
}

function userPrompt(body: any): string {
  const messages: { role: string; content: string }[] = body?.messages ?? [];
  return messages.filter((m) => m.role === 'user').map((m) => m.content).join('\n');
}

/** A test's own answer for a prompt: text to answer with, 'hold' to wait for release(), or undefined for the built-in cases. */
export type CustomReply = (prompt: string, system: string | undefined) => string | 'hold' | undefined;

export async function startFakeModel(custom?: CustomReply): Promise<FakeModel> {
  const calls: ModelCall[] = [];
  const held: (() => void)[] = [];
  const server = createServer((req, res) => {
    let raw = '';
    req.on('data', (c) => (raw += c));
    req.on('end', () => {
      const protocol = req.url === '/v1/messages' ? 'anthropic' : req.url === '/v1/chat/completions' ? 'openai' : null;
      const reply = (status: number, payload: unknown) => {
        if (res.destroyed) return;
        res.writeHead(status, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(payload));
      };
      if (!protocol) return reply(404, { error: 'no such path' });
      const body = JSON.parse(raw);
      const call: ModelCall = { protocol, url: req.url!, headers: req.headers, body, aborted: false };
      calls.push(call);
      res.on('close', () => {
        if (!res.writableFinished) call.aborted = true;
      });
      const prompt = userPrompt(body);
      const system: string | undefined = protocol === 'anthropic' ? body.system : body.messages?.find((m: { role: string }) => m.role === 'system')?.content;
      const own = custom?.(prompt, system);
      const answer = (text: string, end: 'done' | 'cut' | 'refuse' = 'done') =>
        protocol === 'anthropic'
          ? reply(200, { id: 'msg', type: 'message', role: 'assistant', content: text ? [{ type: 'text', text }] : [], stop_reason: { done: 'end_turn', cut: 'max_tokens', refuse: 'refusal' }[end] })
          : reply(200, { id: 'cmpl', object: 'chat.completion', choices: [{ index: 0, message: { role: 'assistant', content: text }, finish_reason: { done: 'stop', cut: 'length', refuse: 'content_filter' }[end] }] });
      if (own === 'hold') {
        held.push(() => answer('late'));
        return;
      }
      if (own !== undefined) return answer(own);
      switch (prompt) {
        case 'cut':
          return answer('Half an ans', 'cut');
        case 'refuse':
          return answer('', 'refuse');
        case 'think':
          return answer('<think>\nThe user wants a greeting.\n</think>\n\nHello there');
        case 'huge':
          return protocol === 'anthropic'
            ? reply(400, { type: 'error', error: { type: 'invalid_request_error', message: 'prompt is too long: 250000 tokens > 200000 maximum' } })
            : reply(400, { error: { message: "This model's maximum context length is 8192 tokens", type: 'invalid_request_error' } });
        case 'fast':
          return reply(429, { error: { type: 'rate_limit_error' } });
        case 'slow':
          held.push(() => answer('late'));
          return;
        default:
          return answer(`Answer from ${body.model}`);
      }
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', () => r()));
  const base = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
  return {
    server,
    base,
    calls,
    release: () => held.splice(0).forEach((f) => f()),
    close: () =>
      new Promise<void>((r) => {
        server.closeAllConnections();
        server.close(() => r());
      }),
  };
}
