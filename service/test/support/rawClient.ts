import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import WebSocket from 'ws';
import * as Y from 'yjs';

export const SYNC = 0;
export const AUTH = 2;
export const CLOSE = 7;
export const SYNC_STATUS = 8;

/** A bare protocol client, so the test sees exactly which messages the service sends back. */
export class RawClient {
  readonly doc = new Y.Doc();
  readonly received: { type: number; detail: string }[] = [];
  private readonly ws: WebSocket;
  readonly ready: Promise<void>;

  constructor(url: string, readonly name: string, token: string) {
    this.ws = new WebSocket(url);
    this.ready = new Promise((resolve, reject) => {
      this.ws.on('error', reject);
      this.ws.on('open', () => {
        this.send((e) => {
          encoding.writeVarUint(e, AUTH);
          encoding.writeVarUint(e, 0);
          encoding.writeVarString(e, token);
        });
        this.send((e) => {
          encoding.writeVarUint(e, SYNC);
          encoding.writeVarUint(e, 0);
          encoding.writeVarUint8Array(e, Y.encodeStateVector(this.doc));
        });
      });
      this.ws.on('message', (data: Buffer) => {
        const d = decoding.createDecoder(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
        decoding.readVarString(d);
        const type = decoding.readVarUint(d);
        if (type === SYNC) {
          const sub = decoding.readVarUint(d);
          const payload = decoding.readVarUint8Array(d);
          if (sub !== 0) Y.applyUpdate(this.doc, payload, 'remote');
          if (sub === 1) resolve();
          this.received.push({ type, detail: String(sub) });
        } else if (type === CLOSE) {
          this.received.push({ type, detail: decoding.readVarString(d) });
        } else if (type === SYNC_STATUS) {
          this.received.push({ type, detail: String(decoding.readVarUint(d)) });
        } else {
          this.received.push({ type, detail: '' });
        }
      });
    });
  }

  private send(write: (e: encoding.Encoder) => void): void {
    const e = encoding.createEncoder();
    encoding.writeVarString(e, this.name);
    write(e);
    this.ws.send(encoding.toUint8Array(e));
  }

  /** Sends `text` as one update message. */
  insert(text: string): void {
    let update: Uint8Array | null = null;
    this.doc.once('update', (u: Uint8Array) => (update = u));
    this.doc.getText('t').insert(0, text);
    this.send((e) => {
      encoding.writeVarUint(e, SYNC);
      encoding.writeVarUint(e, 2);
      encoding.writeVarUint8Array(e, update as unknown as Uint8Array);
    });
  }

  of(type: number): string[] {
    return this.received.filter((m) => m.type === type).map((m) => m.detail);
  }

  close(): void {
    this.ws.terminate();
  }
}
