// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import {
  base64ToBinary, binaryToBase64, convertHtmlByRules, createSnapshotPayload, serializeYjsBinary, serializeYjsToHtml, yjsToEditorJson, yjsToMarkdown,
} from './index';

function element(name: string, attrs: Record<string, unknown>, children: (Y.XmlElement | Y.XmlText)[]): Y.XmlElement {
  const el = new Y.XmlElement(name);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v as string);
  el.insert(0, children);
  return el;
}

function text(runs: [string, Record<string, unknown>?][]): Y.XmlText {
  const t = new Y.XmlText();
  let at = 0;
  for (const [s, marks] of runs) {
    t.insert(at, s, marks ?? {});
    at += s.length;
  }
  return t;
}

/** A collaborative document laid out the way the editor's binding stores it. */
function sampleDoc(): Y.Doc {
  const doc = new Y.Doc();
  const fragment = doc.getXmlFragment('content');
  fragment.insert(0, [
    element('heading', { level: 2 }, [text([['Tom & Jerry <3', undefined]])]),
    element('paragraph', {}, [
      text([
        ['if a < b && c > d then ', undefined],
        ['bold', { bold: {} }],
        [' and ', undefined],
        ['both', { bold: {}, italic: {} }],
        [' ', undefined],
        ['site', { link: { href: 'https://x.org/?a=1&b="2"', title: null } }],
        [' ', undefined],
        ['<div>', { code: {} }],
        [' ', undefined],
        ['gone', { strike: {} }],
        [' ', undefined],
        ['under', { underline: {} }],
        [' ', undefined],
        ['two', { 'comment--a1b2c3d4': { commentId: 'c1' }, 'comment--e5f6a7b8': { commentId: 'c2' } }],
      ]),
    ]),
    element('bulletList', {}, [element('listItem', {}, [element('paragraph', {}, [text([['item', undefined]])])])]),
    element('codeBlock', { language: 'js' }, [text([['if (a < b) {}', undefined]])]),
    element('horizontalRule', {}, []),
  ]);
  return doc;
}

describe('serializeYjsToHtml', () => {
  it('escapes text and writes marks with the element tags', () => {
    const html = serializeYjsToHtml(sampleDoc());
    expect(html).toBe(
      '<h2>Tom &amp; Jerry &lt;3</h2>' +
        '<p>if a &lt; b &amp;&amp; c &gt; d then <strong>bold</strong> and <strong><em>both</em></strong> ' +
        '<a href="https://x.org/?a=1&amp;b=&quot;2&quot;">site</a> <code>&lt;div&gt;</code> <s>gone</s> <u>under</u> two</p>' +
        '<ul><li><p>item</p></li></ul>' +
        '<pre><code>if (a &lt; b) {}</code></pre>' +
        '<hr />',
    );
  });

  it('keeps the text and the structure through the rule path', () => {
    const markdown = convertHtmlByRules(serializeYjsToHtml(sampleDoc())!);
    expect(markdown).toContain('## Tom & Jerry <3');
    expect(markdown).toContain('if a < b && c > d then **bold** and **_both_**');
    expect(markdown).toContain('`<div>`');
    expect(markdown).toContain('-   item');
    expect(markdown).toContain('```\nif (a < b) {}\n```');
  });

  it('gives null for an empty fragment and "<p></p>" for empty content', () => {
    expect(serializeYjsToHtml(new Y.Doc())).toBeNull();
    const doc = new Y.Doc();
    doc.getXmlFragment('content').insert(0, [new Y.XmlText()]);
    expect(serializeYjsToHtml(doc)).toBe('<p></p>');
  });

  it('gives null and logs when the state cannot be read', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const broken = { getXmlFragment: () => { throw new Error('boom'); } } as unknown as Y.Doc;
    expect(serializeYjsToHtml(broken)).toBeNull();
    expect(error).toHaveBeenCalledWith('❌ Failed to serialize Yjs to HTML:', expect.any(Error));
    error.mockRestore();
  });
});

describe('collaborative state → editor JSON', () => {
  it('turns elements into nodes and formatting into marks without their suffix', () => {
    const json = yjsToEditorJson(sampleDoc());
    expect(json.content?.[0]).toEqual({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Tom & Jerry <3' }] });
    const runs = json.content?.[1].content ?? [];
    expect(runs.find((n) => n.text === 'both')?.marks).toEqual([{ type: 'bold' }, { type: 'italic' }]);
    expect(runs.find((n) => n.text === 'two')?.marks).toEqual([
      { type: 'comment', attrs: { commentId: 'c1' } },
      { type: 'comment', attrs: { commentId: 'c2' } },
    ]);
    expect(runs.find((n) => n.text === 'site')?.marks).toEqual([{ type: 'link', attrs: { href: 'https://x.org/?a=1&b="2"', title: null } }]);
  });

  it('writes Markdown for a document that is not open', () => {
    expect(yjsToMarkdown(sampleDoc())).toBe(
      '## Tom & Jerry <3\n\n' +
        'if a < b && c > d then **bold** and ***both*** [site](https://x.org/?a=1&b="2") `<div>` ~~gone~~ <u>under</u> two\n\n' +
        '- item\n\n' +
        '```js\nif (a < b) {}\n```\n\n' +
        '---',
    );
  });
});

describe('binary state and snapshots', () => {
  it('round-trips the full state through Base64', () => {
    const doc = sampleDoc();
    const bytes = serializeYjsBinary(doc);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, base64ToBinary(binaryToBase64(bytes)));
    expect(serializeYjsToHtml(copy)).toBe(serializeYjsToHtml(doc));
  });

  it('encodes large states and every byte value', () => {
    const bytes = new Uint8Array(200_000).map((_, i) => i % 256);
    expect(base64ToBinary(binaryToBase64(bytes))).toEqual(bytes);
  });

  it('builds the snapshot payload, with HTML only when asked', () => {
    const doc = sampleDoc();
    const before = Date.now();
    const plain = createSnapshotPayload('doc_1', doc, false);
    expect(plain.documentId).toBe('doc_1');
    expect(plain.updatedAt).toBeGreaterThanOrEqual(before);
    expect(plain).not.toHaveProperty('html');
    expect(base64ToBinary(plain.yjsState)).toEqual(serializeYjsBinary(doc));
    expect(createSnapshotPayload('doc_1', doc, true).html).toBe(serializeYjsToHtml(doc));
  });
});
