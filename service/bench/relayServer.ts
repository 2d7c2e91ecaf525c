// Child process for the room benchmark: the simplest useful relay — one Y.Doc per room,
// every update applied and forwarded to the room's other sockets, full state on join.
import { createServer } from 'node:http';
import { WebSocketServer, type WebSocket } from 'ws';
import * as Y from 'yjs';

const rooms = new Map<string, { doc: Y.Doc; sockets: Set<WebSocket> }>();
const server = createServer();
const wss = new WebSocketServer({ server });

wss.on('connection', (ws, req) => {
  const name = (req.url ?? '/').slice(1);
  let room = rooms.get(name);
  if (!room) {
    room = { doc: new Y.Doc(), sockets: new Set() };
    rooms.set(name, room);
  }
  const r = room;
  r.sockets.add(ws);
  ws.send(Y.encodeStateAsUpdate(r.doc));
  ws.on('message', (data: Buffer) => {
    const update = new Uint8Array(data);
    Y.applyUpdate(r.doc, update);
    for (const other of r.sockets) if (other !== ws) other.send(update);
  });
  ws.on('close', () => r.sockets.delete(ws));
});

server.listen(0, '127.0.0.1', () => {
  const port = (server.address() as { port: number }).port;
  process.send?.({ kind: 'ready', url: `ws://127.0.0.1:${port}`, token: '', rooms: null });
});

process.on('message', (msg: { kind: string }) => {
  if (msg.kind === 'rss') {
    (globalThis as { gc?: () => void }).gc?.();
    process.send?.({ kind: 'rss', rss: process.memoryUsage().rss, heap: process.memoryUsage().heapUsed, rooms: rooms.size });
  } else if (msg.kind === 'stop') {
    for (const ws of wss.clients) ws.terminate();
    server.close(() => process.exit(0));
  }
});
