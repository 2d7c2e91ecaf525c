// Room benchmark: N rooms × C clients on loopback, our service against a bare ws + Yjs
// relay in the same run. Each server runs in its own process; the clients share this one.
// For each, the offered update rate rises step by step until the p99 fan-out latency
// (send → every other client of the room has applied it) passes 50 ms.
//
//   npm run bench -- --rooms 500 --clients 3 --seconds 4 [--from 50] [--target 50] [--only hocuspocus|relay]
//                    [--server-args "--cpu-prof --cpu-prof-dir=/tmp/prof"]
//
// --server-args adds Node options to the server children (a CPU profile is written when
// the child exits normally, at the end of the run).
import { fork, type ChildProcess } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { availableParallelism, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import WebSocket from 'ws';
import * as Y from 'yjs';

const args = new Map<string, string>();
for (let i = 2; i < process.argv.length; i += 2) args.set(String(process.argv[i]).replace(/^--/, ''), String(process.argv[i + 1]));
const ROOMS = Number(args.get('rooms') ?? 500);
const CLIENTS = Number(args.get('clients') ?? 3);
const SECONDS = Number(args.get('seconds') ?? 4);
// --target relaxes the latency bound to compare capacity on a machine too busy for 50 ms.
const TARGET_P99_MS = Number(args.get('target') ?? 50);
const ONLY = args.get('only');
const SERVER_ARGS = (args.get('server-args') ?? '').split(' ').filter(Boolean);
const here = dirname(fileURLToPath(import.meta.url));

type Protocol = 'hocuspocus' | 'relay';

interface Ready {
  kind: 'ready';
  url: string;
  token: string;
  rooms: string[] | null;
}

/** Deliveries seen by one protocol's clients; only updates sent inside the window count. */
interface Stats {
  latencies: number[];
  delivered: number;
  windowStart: number;
  windowEnd: number;
}
const statsFor: Record<Protocol, Stats> = {
  hocuspocus: { latencies: [], delivered: 0, windowStart: Infinity, windowEnd: -Infinity },
  relay: { latencies: [], delivered: 0, windowStart: Infinity, windowEnd: -Infinity },
};

class BenchClient {
  readonly doc = new Y.Doc();
  readonly map = this.doc.getMap<string>('m');
  ws!: WebSocket;
  synced = false;

  constructor(
    readonly protocol: Protocol,
    readonly room: string,
    readonly id: number,
  ) {
    this.doc.on('update', (update: Uint8Array, origin: unknown) => {
      if (origin === 'remote' || this.ws.readyState !== WebSocket.OPEN) return;
      if (this.protocol === 'relay') this.ws.send(update);
      else {
        const e = encoding.createEncoder();
        encoding.writeVarString(e, this.room);
        encoding.writeVarUint(e, 0);
        encoding.writeVarUint(e, 2);
        encoding.writeVarUint8Array(e, update);
        this.ws.send(encoding.toUint8Array(e));
      }
    });
    this.map.observe((event) => {
      if (event.transaction.origin !== 'remote') return;
      const now = performance.now();
      const stats = statsFor[this.protocol];
      for (const key of event.keysChanged) {
        const [sender, sentAtText] = String(this.map.get(key)).split('@');
        const sentAt = Number(sentAtText);
        if (Number(sender) === this.id || sentAt < stats.windowStart || sentAt > stats.windowEnd) continue;
        stats.latencies.push(now - sentAt);
        stats.delivered += 1;
      }
    });
  }

  connect(url: string, token: string): Promise<void> {
    return new Promise((resolve, reject) => {
      this.ws = new WebSocket(this.protocol === 'relay' ? `${url}/${this.room}` : url);
      this.ws.binaryType = 'nodebuffer';
      this.ws.on('error', reject);
      this.ws.on('open', () => {
        if (this.protocol === 'relay') return;
        const auth = encoding.createEncoder();
        encoding.writeVarString(auth, this.room);
        encoding.writeVarUint(auth, 2);
        encoding.writeVarUint(auth, 0);
        encoding.writeVarString(auth, token);
        this.ws.send(encoding.toUint8Array(auth));
        const step1 = encoding.createEncoder();
        encoding.writeVarString(step1, this.room);
        encoding.writeVarUint(step1, 0);
        encoding.writeVarUint(step1, 0);
        encoding.writeVarUint8Array(step1, Y.encodeStateVector(this.doc));
        this.ws.send(encoding.toUint8Array(step1));
      });
      this.ws.on('message', (data: Buffer) => {
        const bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
        if (this.protocol === 'relay') {
          Y.applyUpdate(this.doc, bytes, 'remote');
          if (!this.synced) {
            this.synced = true;
            resolve();
          }
          return;
        }
        const d = decoding.createDecoder(bytes);
        decoding.readVarString(d);
        const type = decoding.readVarUint(d);
        if (type === 2 && decoding.readVarUint(d) === 1) reject(new Error(`refused: ${decoding.readVarString(d)}`));
        if (type !== 0 && type !== 4) return;
        const syncType = decoding.readVarUint(d);
        const payload = decoding.readVarUint8Array(d);
        if (syncType === 0) {
          const e = encoding.createEncoder();
          encoding.writeVarString(e, this.room);
          encoding.writeVarUint(e, 0);
          encoding.writeVarUint(e, 1);
          encoding.writeVarUint8Array(e, Y.encodeStateAsUpdate(this.doc, payload));
          this.ws.send(encoding.toUint8Array(e));
        } else {
          Y.applyUpdate(this.doc, payload, 'remote');
          if (syncType === 1 && !this.synced) {
            this.synced = true;
            resolve();
          }
        }
      });
    });
  }

  send(): void {
    this.map.set(`k${this.id}`, `${this.id}@${performance.now()}`);
  }
}

function startServer(protocol: Protocol): Promise<{ child: ChildProcess; ready: Ready }> {
  const file = join(here, protocol === 'relay' ? 'relayServer.ts' : 'serviceServer.ts');
  const child = fork(file, [], {
    execArgv: ['--import', 'tsx', '--expose-gc', ...SERVER_ARGS],
    env: { ...process.env, BENCH_ROOMS: String(ROOMS) },
    stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
  });
  return new Promise((resolve, reject) => {
    child.once('message', (m) => resolve({ child, ready: m as Ready }));
    child.once('exit', (code) => reject(new Error(`${protocol} server exited with ${code}`)));
  });
}

function rss(child: ChildProcess): Promise<{ rss: number; heap: number; rooms: number }> {
  return new Promise((resolve) => {
    child.once('message', (m) => resolve(m as { rss: number; heap: number; rooms: number }));
    child.send({ kind: 'rss' });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function p99(values: number[]): number {
  if (values.length === 0) return Infinity;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.99))] as number;
}

/**
 * Offers `rate` updates per second for one warm-up second and SECONDS measured; waits up to
 * two seconds for late deliveries (anything later counts as lost), then answers what arrived.
 */
async function step(protocol: Protocol, clients: BenchClient[], rate: number): Promise<{ p99: number; sent: number; deliveredShare: number }> {
  const stats = statsFor[protocol];
  let sent = 0;
  let credit = 0;
  let cursor = 0;
  const drive = async (ms: number, count: boolean) => {
    const end = performance.now() + ms;
    let last = performance.now();
    while (performance.now() < end) {
      const now = performance.now();
      credit += ((now - last) / 1000) * rate;
      last = now;
      while (credit >= 1) {
        (clients[cursor % clients.length] as BenchClient).send();
        cursor += 1;
        credit -= 1;
        if (count) sent += 1;
      }
      await sleep(10);
    }
  };
  await drive(1000, false);
  stats.latencies = [];
  stats.delivered = 0;
  stats.windowStart = performance.now();
  stats.windowEnd = Infinity;
  await drive(SECONDS * 1000, true);
  stats.windowEnd = performance.now();
  const expected = sent * (CLIENTS - 1);
  const waitUntil = performance.now() + 2000;
  while (stats.delivered < expected && performance.now() < waitUntil) await sleep(20);
  stats.windowStart = Infinity;
  return { p99: p99(stats.latencies), sent, deliveredShare: stats.delivered / Math.max(1, expected) };
}

interface Setup {
  protocol: Protocol;
  child: ChildProcess;
  clients: BenchClient[];
  perRoomKiB: number;
  heapPerRoomKiB: number;
  marginalKiB: number;
  marginalHeapKiB: number;
  best: number;
  done: boolean;
}

/**
 * Connects every client, measuring the server's memory empty, with half the rooms loaded
 * and with all of them. Per room: all rooms against empty (includes one-time growth such as
 * code compiled on first use and the young generation's expansion) and the second half
 * alone (the cost of one more room).
 */
async function setUp(protocol: Protocol): Promise<Setup> {
  const { child, ready } = await startServer(protocol);
  const names = ready.rooms ?? Array.from({ length: ROOMS }, (_, i) => `room-${i}`);
  const before = await rss(child);
  const clients: BenchClient[] = [];
  for (let r = 0; r < ROOMS; r++) for (let c = 0; c < CLIENTS; c++) clients.push(new BenchClient(protocol, names[r] as string, c));
  const half = Math.floor(ROOMS / 2) * CLIENTS;
  const connect = async (from: number, to: number) => {
    for (let i = from; i < to; i += 50) await Promise.all(clients.slice(i, Math.min(to, i + 50)).map((c) => c.connect(ready.url, ready.token)));
    await sleep(500);
  };
  await connect(0, half);
  const mid = await rss(child);
  await connect(half, clients.length);
  const after = await rss(child);
  const secondHalf = ROOMS - Math.floor(ROOMS / 2);
  return {
    protocol, child, clients, best: 0, done: false,
    perRoomKiB: (after.rss - before.rss) / 1024 / ROOMS,
    heapPerRoomKiB: (after.heap - before.heap) / 1024 / ROOMS,
    marginalKiB: (after.rss - mid.rss) / 1024 / secondHalf,
    marginalHeapKiB: (after.heap - mid.heap) / 1024 / secondHalf,
  };
}

async function tearDown(s: Setup): Promise<void> {
  for (const c of s.clients) c.ws.terminate();
  s.child.send({ kind: 'stop' });
  await new Promise((r) => s.child.once('exit', r));
}

const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');
console.log(`Room benchmark: ${ROOMS} rooms × ${CLIENTS} clients, ${SECONDS} s per step, target p99 ≤ ${TARGET_P99_MS} ms`);
console.log(`load average at start: ${load()} (1, 5, 15 min) on a shared machine with ${availableParallelism()} cores`);
const setups: Setup[] = [];
if (ONLY !== 'relay') setups.push(await setUp('hocuspocus'));
if (ONLY !== 'hocuspocus') setups.push(await setUp('relay'));
// Steps alternate between the two servers so both see the same machine load.
for (let rate = Number(args.get('from') ?? 50); rate <= 64_000 && setups.some((s) => !s.done); rate = Math.round(rate * 1.5)) {
  for (const s of setups) {
    if (s.done) continue;
    const r = await step(s.protocol, s.clients, rate);
    const ok = r.p99 <= TARGET_P99_MS && r.deliveredShare >= 0.99;
    console.log(`  ${s.protocol.padEnd(10)} offered ${String(rate).padStart(6)}/s  sent ${String(r.sent).padStart(7)}  p99 ${r.p99.toFixed(1).padStart(7)} ms  delivered ${(r.deliveredShare * 100).toFixed(1)}%  ${ok ? 'ok' : 'over'}  load ${load()}`);
    if (ok) s.best = r.sent / SECONDS;
    else s.done = true;
  }
}
for (const s of setups) await tearDown(s);
const labels: Record<Protocol, string> = { hocuspocus: 'service (Hocuspocus, SQLite, auth):', relay: 'bare ws + Yjs relay:' };
console.log('');
for (const s of setups) {
  console.log(`${labels[s.protocol].padEnd(36)}${s.best.toFixed(0).padStart(6)} updates/s sustained at p99 ≤ ${TARGET_P99_MS} ms`);
  console.log(`${''.padEnd(36)}memory per room: ${s.perRoomKiB.toFixed(1)} KiB resident all rooms vs empty (JS heap ${s.heapPerRoomKiB.toFixed(1)} KiB), ${s.marginalKiB.toFixed(1)} KiB resident per added room (JS heap ${s.marginalHeapKiB.toFixed(1)} KiB)`);
}
const [ours, bare] = setups;
if (ours && bare) {
  console.log(`ratio service / relay: rate ${(ours.best / Math.max(1, bare.best)).toFixed(2)}× (goal ≥ 0.5×); memory per room ${(ours.perRoomKiB / bare.perRoomKiB).toFixed(2)}× all vs empty, ${(ours.marginalKiB / bare.marginalKiB).toFixed(2)}× per added room (goal ≤ 1.5×)`);
}
console.log(`load average at end: ${load()}`);
