// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { ASSET_SCHEME, assetsOf } from '../../core/assets';
import {
  IMAGE_ADDRESS_REFUSED,
  IMAGE_FILE_REFUSED,
  IMAGE_FILE_TOO_LARGE,
  applyLink,
  imageFileProblem,
  imageSourceOfAddress,
  insertImageAt,
  linkAddressOf,
  linkToDocument,
  rememberSelection,
  removeLink,
} from './linkActions';

const makeEditor = setupTestEditors();
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

function editorWith(html: string, editable = true): Editor {
  const editor = makeEditor({ editable });
  editor.commands.setContent(html);
  return editor;
}
const inline = (editor: Editor): JSONContent[] => editor.getJSON().content?.[0]?.content ?? [];
/** The document position of `text`'s first character in a one-paragraph document. */
const at = (editor: Editor, text: string) => editor.state.doc.textContent.indexOf(text) + 1;

describe('link addresses from the dialog', () => {
  it.each([
    ['https://example.com/a?b=1#c', 'https://example.com/a?b=1#c'],
    ['  http://example.com  ', 'http://example.com'],
    ['HTTPS://EXAMPLE.COM', 'HTTPS://EXAMPLE.COM'],
    ['mailto:someone@example.com', 'mailto:someone@example.com'],
    ['example.com', 'https://example.com'],
    ['docs.example.org:8080/path?q=1', 'https://docs.example.org:8080/path?q=1'],
    ['javascript:alert(1)', null],
    ['JaVaScRiPt:alert(1)', null],
    ['java\tscript:alert(1)', null],
    ['data:text/html,<script>alert(1)</script>', null],
    ['data:image/png;base64,iVBORw0KGgo=', null],
    ['file:///etc/passwd', null],
    ['vbscript:x', null],
    ['//evil.example/x', null],
    ['localhost', null],
    ['two words.com', null],
    ['', null],
    ['https://', null],
    ['mailto:', null],
  ])('%j → %j', (input, expected) => {
    expect(linkAddressOf(input)).toBe(expected);
  });
});

describe('applying the link dialog', () => {
  it('links the selected text', () => {
    const editor = editorWith('<p>read the manual now</p>');
    const from = at(editor, 'manual');
    editor.commands.setTextSelection({ from, to: from + 6 });
    const remembered = rememberSelection(editor);
    editor.commands.setTextSelection(1); // the dialog took the focus; the remembered range still counts
    expect(applyLink(editor, remembered, 'https://example.com')).toBe(true);
    expect(inline(editor)).toEqual([
      { type: 'text', text: 'read the ' },
      { type: 'text', text: 'manual', marks: [{ type: 'link', attrs: expect.objectContaining({ href: 'https://example.com' }) }] },
      { type: 'text', text: ' now' },
    ]);
  });

  it('with nothing selected inserts the text (or the address) as a link', () => {
    const editor = editorWith('<p>ab</p>');
    expect(applyLink(editor, { from: 2, to: 2 }, 'mailto:x@example.com', 'write')).toBe(true);
    expect(applyLink(editor, { from: 1, to: 1 }, 'https://example.com')).toBe(true);
    const texts = inline(editor).map((n) => [n.text, n.marks?.[0]?.attrs?.href ?? null]);
    expect(texts).toEqual([
      ['https://example.com', 'https://example.com'],
      ['a', null],
      ['write', 'mailto:x@example.com'],
      ['b', null],
    ]);
  });

  it('editing inside a link acts on the whole link; removing unlinks it', () => {
    const editor = editorWith('<p>see <a href="https://old.example">the docs</a> here</p>');
    editor.commands.setTextSelection(at(editor, 'docs') + 1);
    const remembered = rememberSelection(editor);
    expect(remembered.href).toBe('https://old.example');
    expect(remembered.text).toBe('the docs');
    applyLink(editor, remembered, 'https://new.example');
    expect(inline(editor)[1]).toMatchObject({ text: 'the docs', marks: [{ attrs: { href: 'https://new.example' } }] });
    expect(removeLink(editor, rememberSelection(editor))).toBe(true);
    expect(editor.getJSON().content?.[0]?.content).toEqual([{ type: 'text', text: 'see the docs here' }]);
  });

  it('refuses a hostile address even when called directly, and a read-only editor', () => {
    const editor = editorWith('<p>x</p>');
    expect(applyLink(editor, { from: 1, to: 2 }, 'javascript:alert(1)')).toBe(false);
    const readOnly = editorWith('<p>x</p>', false);
    expect(applyLink(readOnly, { from: 1, to: 2 }, 'https://example.com')).toBe(false);
    expect(inline(editor)).toEqual([{ type: 'text', text: 'x' }]);
    expect(inline(readOnly)).toEqual([{ type: 'text', text: 'x' }]);
  });

  it('a document with selected text makes an ordinary link to its page; without a selection a document link', () => {
    const editor = editorWith('<p>the plan</p>');
    const from = at(editor, 'plan');
    linkToDocument(editor, { from, to: from + 4 }, { id: 'doc_42', title: 'Plan' });
    expect(inline(editor)[1]).toMatchObject({ text: 'plan', marks: [{ type: 'link', attrs: { href: '/workspace/doc/doc_42/edit' } }] });
    linkToDocument(editor, { from: 1, to: 1 }, { id: 'doc_7', title: 'Notes' });
    expect(inline(editor).slice(0, 2)).toEqual([
      { type: 'documentLink', attrs: { documentId: 'doc_7', documentTitle: 'Notes' } },
      { type: 'text', text: ' the ' },
    ]);
  });
});

describe('the image dialog', () => {
  it.each([
    ['https://example.com/a.png', { ok: true, src: 'https://example.com/a.png' }],
    ['javascript:alert(1)', { ok: false, reason: IMAGE_ADDRESS_REFUSED }],
    ['data:text/html;base64,PHNjcmlwdD4=', { ok: false, reason: IMAGE_ADDRESS_REFUSED }],
    ['data:image/png;base64,"><script>', { ok: false, reason: IMAGE_ADDRESS_REFUSED }],
    ['/relative.png', { ok: false, reason: IMAGE_ADDRESS_REFUSED }],
    ['kavrinel://img/abc-1', { ok: false, reason: IMAGE_ADDRESS_REFUSED }],
  ])('address %j', (input, expected) => {
    expect(imageSourceOfAddress(input, new Y.Doc())).toEqual(expected);
  });

  it('a well-formed inline picture becomes an asset', () => {
    const ydoc = new Y.Doc();
    const result = imageSourceOfAddress(PNG, ydoc);
    expect(result.ok && result.src.startsWith(ASSET_SCHEME)).toBe(true);
    expect([...assetsOf(ydoc).values()]).toEqual([PNG]);
  });

  it.each([
    [{ type: 'image/png', size: 100 }, null],
    [{ type: 'image/png', size: 10 * 1024 * 1024 + 1 }, IMAGE_FILE_TOO_LARGE],
    [{ type: 'text/html', size: 10 }, IMAGE_FILE_REFUSED],
    [{ type: '', size: 10 }, IMAGE_FILE_REFUSED],
  ])('file %j → %j', (file, problem) => {
    expect(imageFileProblem(file)).toBe(problem);
  });

  it('inserts at the remembered place with its alt text', () => {
    const editor = editorWith('<p>ab</p>');
    expect(insertImageAt(editor, { from: 2, to: 2 }, 'https://example.com/a.png', ' A cat ')).toBe(true);
    const image = editor.getJSON().content?.find((n) => n.type === 'image') ?? inline(editor).find((n) => n.type === 'image');
    expect(image?.attrs).toMatchObject({ src: 'https://example.com/a.png', alt: 'A cat' });
  });
});
