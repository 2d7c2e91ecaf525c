// AI relay round trip: a fake model that answers at once, called through the service
// (sign-in, rate limit, relay, answer mapping) and directly, for each provider.
// Prints p50 and p95; asserts nothing.
//
//   npx tsx bench/ai-relay.ts [--calls 200]
import { loadavg } from 'node:os';
import { performance } from 'node:perf_hooks';
import { makeUser, startService } from '../test/support/harness.js';
import { startFakeModel } from '../test/support/fakeModel.js';

const args = new Map<string, string>();
for (let i = 2; i < process.argv.length; i += 2) args.set(String(process.argv[i]).replace(/^--/, ''), String(process.argv[i + 1]));
const CALLS = Number(args.get('calls') ?? 200);

const pct = (xs: number[], p: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]!;
};

async function measure(call: () => Promise<Response>): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < CALLS; i++) {
    const t = performance.now();
    const r = await call();
    await r.text();
    if (!r.ok) throw new Error(`call failed: ${r.status}`);
    times.push(performance.now() - t);
  }
  return times;
}

const model = await startFakeModel(() => 'ok');
const line = (name: string, xs: number[]) => `${name.padEnd(34)} p50 ${pct(xs, 50).toFixed(2)} ms  p95 ${pct(xs, 95).toFixed(2)} ms`;
console.log(`AI relay round trip, ${CALLS} sequential calls each; load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}`);
for (const provider of ['anthropic', 'openai-compatible'] as const) {
  const base = provider === 'anthropic' ? model.base : `${model.base}/v1`;
  const run = await startService({ aiProvider: provider, aiUpstreamBase: base, aiServerKey: 'sk-bench-server', aiModel: 'bench' });
  // The per-user limit allows 30 calls a minute: each batch of calls uses fresh users.
  const users = await Promise.all(Array.from({ length: Math.ceil(CALLS / 25) }, (_, i) => makeUser(run, `bench-${provider}-${i}@example.com`)));
  let n = 0;
  const viaService = await measure(() =>
    fetch(`${run.apiUrl}/api/v1/ai/generate`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${users[Math.floor(n++ / 25)]!.idToken}` },
      body: JSON.stringify({ prompt: 'hello' }),
    }),
  );
  const direct = await measure(() =>
    provider === 'anthropic'
      ? fetch(`${model.base}/v1/messages`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ model: 'bench', max_tokens: 10, messages: [{ role: 'user', content: 'hello' }] }) })
      : fetch(`${model.base}/v1/chat/completions`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ model: 'bench', messages: [{ role: 'user', content: 'hello' }] }) }),
  );
  console.log(line(`${provider} through the service`, viaService));
  console.log(line(`${provider} fake called directly`, direct));
  await run.stop();
}
await model.close();
