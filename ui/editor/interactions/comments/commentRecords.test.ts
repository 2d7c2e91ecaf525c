// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import {
  OwnCommentWrites,
  addComment,
  anchoredIds,
  authorInitial,
  commentsOf,
  deleteComment,
  listComments,
  newCommentId,
  openCount,
  readRecord,
  reanchorComments,
  reopenComment,
  resolveComment,
} from './commentRecords';

const makeEditor = setupTestEditors();
const ANA = { author: 'usr_1', authorName: 'ana' };
const BO = { author: 'usr_2', authorName: 'Bo' };

function setup(html: string): { editor: Editor; ydoc: Y.Doc } {
  const ydoc = new Y.Doc();
  const editor = makeEditor({ ydoc });
  editor.commands.setContent(html);
  return { editor, ydoc };
}
const at = (editor: Editor, text: string) => editor.state.doc.textContent.indexOf(text) + 1;
function select(editor: Editor, text: string) {
  const from = at(editor, text);
  editor.commands.setTextSelection({ from, to: from + text.length });
}
const markedText = (editor: Editor, id: string) => {
  let out = '';
  editor.state.doc.descendants((node) => {
    if (node.isText && node.marks.some((m) => m.type.name === 'comment' && m.attrs.commentId === id)) out += node.text;
  });
  return out;
};

function sync(a: Y.Doc, b: Y.Doc) {
  Y.applyUpdate(b, Y.encodeStateAsUpdate(a, Y.encodeStateVector(b)));
  Y.applyUpdate(a, Y.encodeStateAsUpdate(b, Y.encodeStateVector(a)));
}

describe('comment records', () => {
  it('ids and initials have their forms', () => {
    expect(newCommentId(1700000000000, () => 0.5)).toBe('comment-1700000000000-iiiiiii');
    expect(newCommentId()).toMatch(/^comment-\d+-[0-9a-z]{7}$/);
    expect([authorInitial('ana'), authorInitial('  élodie'), authorInitial(''), authorInitial('🙂x')]).toEqual(['A', 'É', '?', '🙂']);
  });

  it('add puts the record and the mark with id and initial; nothing without a selection', () => {
    const { editor, ydoc } = setup('<p>the quick fox</p>');
    select(editor, 'quick');
    const record = addComment(editor, ydoc, ANA, ' Why? ', new Date('2026-01-01T00:00:00Z'))!;
    expect(record).toMatchObject({ author: 'usr_1', authorName: 'ana', content: 'Why?', selectedText: 'quick', status: 'open', replies: [], timestamp: '2026-01-01T00:00:00.000Z' });
    expect(markedText(editor, record.id)).toBe('quick');
    expect(editor.view.dom.querySelector(`[data-comment-id="${record.id}"]`)?.getAttribute('data-comment-author')).toBe('A');
    editor.commands.setTextSelection(2);
    expect(addComment(editor, ydoc, ANA, 'x')).toBeNull();
    expect(listComments(ydoc)).toHaveLength(1);
  });

  it('reply, resolve and reopen change the record only; delete removes record and every mark', () => {
    const { editor, ydoc } = setup('<p>alpha beta alpha</p>');
    select(editor, 'beta');
    const record = addComment(editor, ydoc, ANA, 'one')!;
    const before = editor.getJSON();
    const writes = new OwnCommentWrites(ydoc);
    writes.reply(record.id, BO, 'two');
    resolveComment(ydoc, record.id, BO, new Date('2026-02-02T00:00:00Z'));
    expect(readRecord(commentsOf(ydoc).get(record.id))).toMatchObject({ status: 'resolved', resolvedAt: '2026-02-02T00:00:00.000Z', resolvedBy: 'Bo', replies: [{ content: 'two', authorName: 'Bo' }] });
    expect(openCount(ydoc)).toBe(0);
    reopenComment(ydoc, record.id);
    const reopened = readRecord(commentsOf(ydoc).get(record.id))!;
    expect(reopened.status).toBe('open');
    expect('resolvedAt' in reopened || 'resolvedBy' in reopened).toBe(false);
    expect(editor.getJSON()).toEqual(before);
    // A second stretch of the same thread (a copy within the document) goes too.
    const second = at(editor, 'alpha');
    editor.chain().setTextSelection({ from: second, to: second + 5 }).setMark('comment', { commentId: record.id }).run();
    deleteComment(editor, ydoc, record.id);
    expect(commentsOf(ydoc).has(record.id)).toBe(false);
    expect(anchoredIds(editor.state.doc).size).toBe(0);
    writes.dispose();
  });

  it('deleted text leaves the thread detached (never deleted); its text coming back re-attaches it', () => {
    const { editor, ydoc } = setup('<p>keep this part</p>');
    select(editor, 'this');
    const record = addComment(editor, ydoc, ANA, 'note')!;
    select(editor, 'this ');
    editor.commands.deleteSelection();
    expect(anchoredIds(editor.state.doc).has(record.id)).toBe(false);
    expect(reanchorComments(editor, ydoc)).toEqual([record.id]);
    expect(commentsOf(ydoc).has(record.id)).toBe(true);
    editor.commands.insertContentAt(at(editor, 'part'), 'this ');
    expect(reanchorComments(editor, ydoc)).toEqual([]);
    expect(markedText(editor, record.id)).toBe('this');
  });

  it('re-anchors across text nodes of differing marks', () => {
    const { editor, ydoc } = setup('<p>plain <strong>bold</strong> end</p>');
    commentsOf(ydoc).set('comment-1-aaaaaaa', { id: 'comment-1-aaaaaaa', author: 'x', authorName: 'Zed', content: 'c', selectedText: 'n bold e', timestamp: 't', replies: [], status: 'open' });
    reanchorComments(editor, ydoc);
    expect(markedText(editor, 'comment-1-aaaaaaa')).toBe('n bold e');
  });

  it('two documents replying at once keep both replies', () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const record = { id: 'comment-1-aaaaaaa', author: 'x', authorName: 'X', content: 'c', selectedText: 's', timestamp: '2026-01-01T00:00:00.000Z', replies: [], status: 'open' as const };
    commentsOf(a).set(record.id, record);
    sync(a, b);
    const writesA = new OwnCommentWrites(a);
    const writesB = new OwnCommentWrites(b);
    writesA.reply(record.id, ANA, 'from a', new Date('2026-01-02T00:00:00Z'));
    writesB.reply(record.id, BO, 'from b', new Date('2026-01-02T00:00:01Z'));
    sync(a, b);
    sync(a, b);
    for (const doc of [a, b]) expect(readRecord(commentsOf(doc).get(record.id))!.replies.map((r) => r.content)).toEqual(['from a', 'from b']);
    writesA.dispose();
    writesB.dispose();
  });

  it('hostile records read as plain values; broken ones are skipped', () => {
    const ydoc = new Y.Doc();
    const map = commentsOf(ydoc) as unknown as Y.Map<unknown>;
    map.set('a', { id: 'a', content: '<img src=x onerror=alert(1)>', timestamp: '2', replies: [{ id: 'r', content: 7 }, null], status: 'weird' });
    map.set('b', 'not a record');
    map.set('c', { id: 'c', timestamp: '1' });
    const list = listComments(ydoc);
    expect(list.map((c) => c.id)).toEqual(['c', 'a']);
    expect(list[1]).toMatchObject({ content: '<img src=x onerror=alert(1)>', status: 'open', replies: [{ id: 'r', content: '' }] });
  });
});
