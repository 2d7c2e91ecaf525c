import { Document, OutgoingMessage, type Connection } from '@hocuspocus/server';

/**
 * Hocuspocus 3.4 sends every document update to all of the document's connections,
 * including the one it came from (which already has it and gets its acknowledgement
 * separately), and encodes the message once per connection. Under many rooms those socket
 * writes are the largest cost of an update. This replaces the handler, before any document
 * exists (each binds it when made), with one that encodes once and skips the origin.
 * test/broadcast.test.ts fails if a Hocuspocus upgrade changes what this relies on.
 */
interface UpdateHandling {
  callbacks: { onUpdate(document: Document, connection: Connection | undefined, update: Uint8Array): void };
  name: string;
  getConnections(): Connection[];
  handleUpdate(update: Uint8Array, origin: unknown): unknown;
}

const proto = Document.prototype as unknown as UpdateHandling;

if (typeof proto.handleUpdate !== 'function') throw new Error('Hocuspocus Document has no update handler to replace: check the broadcast tuning.');

proto.handleUpdate = function handleUpdate(this: UpdateHandling, update: Uint8Array, origin: unknown) {
  this.callbacks.onUpdate(this as unknown as Document, origin as Connection | undefined, update);
  const message = new OutgoingMessage(this.name).createSyncMessage().writeUpdate(update).toUint8Array();
  for (const connection of this.getConnections()) {
    if (connection !== origin) connection.send(message);
  }
  return this;
};
