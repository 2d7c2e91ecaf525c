import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { COMMENTS_MAP } from '../clipboard/sliceTransforms';

export interface CommentReply {
  id: string;
  author: string;
  authorName: string;
  content: string;
  timestamp: string;
}

export interface CommentRecord {
  id: string;
  author: string;
  authorName: string;
  content: string;
  selectedText: string;
  timestamp: string;
  replies: CommentReply[];
  status: 'open' | 'resolved';
  resolvedAt?: string;
  resolvedBy?: string;
}

export interface CommentAuthor {
  author: string;
  authorName: string;
}

export function commentsOf(ydoc: Y.Doc): Y.Map<CommentRecord> {
  return ydoc.getMap<CommentRecord>(COMMENTS_MAP);
}

function randomPart(random: () => number): string {
  let out = '';
  for (let i = 0; i < 7; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}

export function newCommentId(now = Date.now(), random = Math.random): string {
  return `comment-${now}-${randomPart(random)}`;
}

export function newReplyId(now = Date.now(), random = Math.random): string {
  return `reply-${now}-${randomPart(random)}`;
}

/** The mark's initial: the display name's first letter, upper-case, "?" without one. */
export function authorInitial(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : '?';
}

/** A record as collaborators wrote it, or null when it is not one: the map is shared and anyone may write it. */
export function readRecord(value: unknown): CommentRecord | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const text = (key: string) => (typeof v[key] === 'string' ? (v[key] as string) : '');
  if (typeof v.id !== 'string') return null;
  const replies = Array.isArray(v.replies)
    ? (v.replies as unknown[]).flatMap((r) => {
        if (!r || typeof r !== 'object' || typeof (r as CommentReply).id !== 'string') return [];
        const reply = r as Record<string, unknown>;
        const s = (key: string) => (typeof reply[key] === 'string' ? (reply[key] as string) : '');
        return [{ id: s('id'), author: s('author'), authorName: s('authorName'), content: s('content'), timestamp: s('timestamp') }];
      })
    : [];
  return {
    id: v.id,
    author: text('author'),
    authorName: text('authorName'),
    content: text('content'),
    selectedText: text('selectedText'),
    timestamp: text('timestamp'),
    replies,
    status: v.status === 'resolved' ? 'resolved' : 'open',
    ...(typeof v.resolvedAt === 'string' ? { resolvedAt: v.resolvedAt } : {}),
    ...(typeof v.resolvedBy === 'string' ? { resolvedBy: v.resolvedBy } : {}),
  };
}

/** Every thread, oldest first. */
export function listComments(ydoc: Y.Doc): CommentRecord[] {
  const out: CommentRecord[] = [];
  commentsOf(ydoc).forEach((value) => {
    const record = readRecord(value);
    if (record) out.push(record);
  });
  return out.sort((a, b) => a.timestamp.localeCompare(b.timestamp));
}

/** The ids of threads whose mark is somewhere in the document. */
export function anchoredIds(doc: PmNode): Set<string> {
  const ids = new Set<string>();
  doc.descendants((node) => {
    for (const mark of node.marks) if (mark.type.name === 'comment' && mark.attrs.commentId) ids.add(String(mark.attrs.commentId));
  });
  return ids;
}

/**
 * Adds a thread on the editor's selection: the record, then the mark with its
 * id and the author's initial. Null when there is nothing selected.
 */
export function addComment(editor: Editor, ydoc: Y.Doc, who: CommentAuthor, content: string, now = new Date()): CommentRecord | null {
  const { from, to, empty } = editor.state.selection;
  const selectedText = editor.state.doc.textBetween(from, to, ' ');
  if (empty || selectedText.trim() === '' || content.trim() === '') return null;
  const record: CommentRecord = {
    id: newCommentId(now.getTime()),
    author: who.author,
    authorName: who.authorName,
    content: content.trim(),
    selectedText,
    timestamp: now.toISOString(),
    replies: [],
    status: 'open',
  };
  ydoc.transact(() => commentsOf(ydoc).set(record.id, record));
  editor.chain().setTextSelection({ from, to }).setMark('comment', { commentId: record.id, authorInitial: authorInitial(who.authorName) }).run();
  return record;
}

/** Removes the thread and every mark of it. */
export function deleteComment(editor: Editor, ydoc: Y.Doc, id: string): void {
  const { state } = editor;
  const type = state.schema.marks.comment;
  const tr = state.tr;
  state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    for (const mark of node.marks) if (mark.type === type && mark.attrs.commentId === id) tr.removeMark(pos, pos + node.nodeSize, mark);
  });
  if (tr.docChanged) editor.view.dispatch(tr);
  ydoc.transact(() => commentsOf(ydoc).delete(id));
}

function update(ydoc: Y.Doc, id: string, change: (record: CommentRecord) => CommentRecord): CommentRecord | null {
  const current = readRecord(commentsOf(ydoc).get(id));
  if (!current) return null;
  const next = change(current);
  ydoc.transact(() => commentsOf(ydoc).set(id, next));
  return next;
}

export function replyToComment(ydoc: Y.Doc, id: string, who: CommentAuthor, content: string, now = new Date()): CommentReply | null {
  if (content.trim() === '') return null;
  const reply: CommentReply = { id: newReplyId(now.getTime()), author: who.author, authorName: who.authorName, content: content.trim(), timestamp: now.toISOString() };
  return update(ydoc, id, (record) => ({ ...record, replies: [...record.replies, reply] })) ? reply : null;
}

export function resolveComment(ydoc: Y.Doc, id: string, who: CommentAuthor, now = new Date()): void {
  update(ydoc, id, (record) => ({ ...record, status: 'resolved', resolvedAt: now.toISOString(), resolvedBy: who.authorName || who.author }));
}

export function reopenComment(ydoc: Y.Doc, id: string): void {
  update(ydoc, id, (record) => {
    const next: CommentRecord = { ...record, status: 'open' };
    delete next.resolvedAt;
    delete next.resolvedBy;
    return next;
  });
}

/** The number the round button shows. */
export function openCount(ydoc: Y.Doc): number {
  return listComments(ydoc).filter((c) => c.status === 'open').length;
}

/**
 * Puts marks back for threads whose mark is gone: the first occurrence of the
 * quoted text in the document's text. A thread whose text is nowhere stays
 * (shown detached) until the user deletes it; returns the ids of those.
 */
export function reanchorComments(editor: Editor, ydoc: Y.Doc): string[] {
  const { state } = editor;
  const type = state.schema.marks.comment;
  if (!type) return [];
  const present = anchoredIds(state.doc);
  const missing = listComments(ydoc).filter((c) => !present.has(c.id) && c.selectedText !== '');
  if (missing.length === 0) return [];
  // The concatenated text with each character's document position.
  let text = '';
  const positions: number[] = [];
  state.doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    for (let i = 0; i < node.text.length; i++) positions.push(pos + i);
    text += node.text;
  });
  const tr = state.tr;
  const detached: string[] = [];
  for (const record of missing) {
    const at = text.indexOf(record.selectedText);
    if (at < 0) {
      detached.push(record.id);
      continue;
    }
    const from = positions[at];
    const to = positions[at + record.selectedText.length - 1] + 1;
    tr.addMark(from, to, type.create({ commentId: record.id, authorInitial: authorInitial(record.authorName) }));
  }
  if (tr.docChanged) editor.view.dispatch(tr.setMeta('addToHistory', false));
  return detached;
}

/**
 * Records are whole values, so two people replying at once would lose one
 * reply. This client remembers its own replies and puts them back (by id)
 * when a remote write dropped them. Replies only grow, so a missing own reply
 * was lost, never withdrawn; a status is not restored, since a later remote
 * change of it cannot be told from a concurrent one.
 */
export class OwnCommentWrites {
  private readonly replies = new Map<string, CommentReply[]>();
  private readonly stop: () => void;

  constructor(private readonly ydoc: Y.Doc) {
    const map = commentsOf(ydoc);
    const observer = (event: Y.YMapEvent<CommentRecord>, transaction: Y.Transaction) => {
      if (transaction.local) return;
      for (const id of event.keysChanged) this.restore(id);
    };
    map.observe(observer);
    this.stop = () => map.unobserve(observer);
  }

  reply(id: string, who: CommentAuthor, content: string, now = new Date()): CommentReply | null {
    const reply = replyToComment(this.ydoc, id, who, content, now);
    if (reply) this.replies.set(id, [...(this.replies.get(id) ?? []), reply]);
    return reply;
  }

  private restore(id: string): void {
    const record = readRecord(commentsOf(this.ydoc).get(id));
    // A deleted thread stays deleted.
    if (!record) return;
    const known = new Set(record.replies.map((r) => r.id));
    const lost = (this.replies.get(id) ?? []).filter((r) => !known.has(r.id));
    if (lost.length === 0) return;
    const next: CommentRecord = { ...record, replies: [...record.replies, ...lost].sort((a, b) => a.timestamp.localeCompare(b.timestamp)) };
    this.ydoc.transact(() => commentsOf(this.ydoc).set(id, next));
  }

  dispose(): void {
    this.stop();
  }
}
