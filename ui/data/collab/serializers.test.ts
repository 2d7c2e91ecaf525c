import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { base64ToBytes, bytesToBase64 } from './base64';
import { createSnapshotPayload, serializeYjsBinary, serializeYjsToHtml } from './index';

function element(name: string, children: (Y.XmlElement | Y.XmlText)[], attrs: Record<string, string> = {}): Y.XmlElement {
  const node = new Y.XmlElement(name);
  for (const [key, value] of Object.entries(attrs)) node.setAttribute(key, value);
  node.insert(0, children);
  return node;
}

function docWith(...nodes: Y.XmlElement[]): Y.Doc {
  const doc = new Y.Doc();
  doc.getXmlFragment('content').insert(0, nodes);
  return doc;
}

describe('serialisers of the collaborative document', () => {
  it('writes a fragment holding only an unknown element as a paragraph around its children', () => {
    const doc = docWith(element('mysteryBlock', [new Y.XmlText('inside')], { kind: 'x' }));
    expect(serializeYjsToHtml(doc)).toBe('<p>inside</p>');
  });

  it('maps unknown elements below the top level to paragraphs too', () => {
    const doc = docWith(element('blockquote', [element('widget', [element('paragraph', [new Y.XmlText('deep')])])]));
    expect(serializeYjsToHtml(doc)).toBe('<blockquote><p><p>deep</p></p></blockquote>');
  });

  it('gives null for an empty fragment and "<p></p>" for empty content', () => {
    expect(serializeYjsToHtml(new Y.Doc())).toBeNull();
    expect(serializeYjsToHtml(docWith(element('paragraph', [])))).toBe('<p></p>');
  });

  it('encodes the full state and packs it as Base64', () => {
    const doc = docWith(element('heading', [new Y.XmlText('Title')], { level: '2' }));
    const payload = createSnapshotPayload('doc-1', doc, true);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, base64ToBytes(payload.yjsState));
    expect(copy.getXmlFragment('content').toString()).toBe(doc.getXmlFragment('content').toString());
    expect(payload.html).toBe('<h2>Title</h2>');
    expect(bytesToBase64(serializeYjsBinary(doc))).toBe(payload.yjsState);
  });

  it.each([[[]], [[0]], [[255, 254, 253]], [Array.from({ length: 33000 }, (_, i) => (i * 7) % 256)]])(
    'round-trips %# bytes through Base64',
    (values) => {
      const bytes = new Uint8Array(values);
      const text = bytesToBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString('base64'));
      expect(Buffer.from(base64ToBytes(text)).equals(Buffer.from(bytes))).toBe(true);
    },
  );
});
