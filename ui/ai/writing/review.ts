// Reviewed corrections in the editor. Each change keeps its place as a pair of positions
// in the collaborative document, so edits made during the review (the user's or a
// collaborator's) move it along; at apply time a change whose text is no longer its
// `original` is skipped and counted, and one that spans a block boundary or anything
// other than text is shown but never applied.

import type { Editor } from '@tiptap/core';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { absolutePositionToRelativePosition, relativePositionToAbsolutePosition, ySyncPluginKey, yUndoPluginKey } from '@tiptap/y-tiptap';
import type * as Y from 'yjs';
import type { CorrectionChange } from './changes';
import { isPlainTextSpan, rangeFor, type WorkingText } from './workingText';

export type ReviewStatus = 'pending' | 'accepted' | 'rejected';

export interface ReviewChange extends CorrectionChange {
  status: ReviewStatus;
  /** False when the change spans a block boundary, a line break or a non-text node. */
  appliable: boolean;
  anchor: Anchor;
}

export interface Anchor {
  from: Y.RelativePosition | number;
  to: Y.RelativePosition | number;
  // Stored positions stick to the character before them, so text typed at a range's
  // start would land inside it. A non-empty range keeps its start as the position after
  // its first character (which sticks to that character) and steps back one on reading.
  fromShift: 0 | 1;
}

function syncState(state: EditorState) {
  return ySyncPluginKey.getState(state) ?? null;
}

export function toAnchor(state: EditorState, from: number, to: number): Anchor {
  const sync = syncState(state);
  if (!sync?.binding) return { from, to, fromShift: 0 };
  const fromShift = to > from ? 1 : 0;
  return {
    from: absolutePositionToRelativePosition(from + fromShift, sync.type, sync.binding.mapping),
    to: absolutePositionToRelativePosition(to, sync.type, sync.binding.mapping),
    fromShift,
  };
}

/** resolveAnchor gives the change's current document range, or null when its text is gone. */
export function resolveAnchor(state: EditorState, anchor: Anchor): { from: number; to: number } | null {
  if (typeof anchor.from === 'number' && typeof anchor.to === 'number') return { from: anchor.from, to: anchor.to };
  const sync = syncState(state);
  if (!sync?.binding) return null;
  const start = relativePositionToAbsolutePosition(sync.doc, sync.type, anchor.from as Y.RelativePosition, sync.binding.mapping);
  const to = relativePositionToAbsolutePosition(sync.doc, sync.type, anchor.to as Y.RelativePosition, sync.binding.mapping);
  if (start === null || to === null) return null;
  const from = start - anchor.fromShift;
  if (to < from) return null;
  return { from, to };
}

/** startReview anchors each change of `changes` (computed on `w.text`) in the editor's document. */
export function startReview(state: EditorState, w: WorkingText, changes: readonly CorrectionChange[]): ReviewChange[] {
  return changes.map((c) => {
    const { from, to } = rangeFor(w, c.offsetInOriginal, c.originalLength);
    const appliable = isPlainTextSpan(w, c.offsetInOriginal, c.originalLength) && (c.originalLength > 0 || c.offsetInOriginal <= w.positions.length);
    return { ...c, status: 'pending', appliable, anchor: toAnchor(state, from, to) };
  });
}

// The range still holds exactly `original`, inside one text block, with only text in it.
function stillApplies(state: EditorState, from: number, to: number, original: string): boolean {
  const doc = state.doc;
  if (from < 0 || to > doc.content.size) return false;
  const $from = doc.resolve(from);
  const $to = doc.resolve(to);
  if (!$from.parent.isTextblock || $from.parent !== $to.parent) return false;
  let onlyText = true;
  doc.nodesBetween(from, to, (node) => {
    if (node.isInline && !node.isText) onlyText = false;
    return !node.isInline;
  });
  return onlyText && doc.textBetween(from, to) === original;
}

export interface ApplyOutcome {
  applied: number;
  /** Changes whose text changed since the review began. */
  skipped: number;
  /** Changes that could only be shown (block boundary, non-text node). */
  notApplicable: number;
}

/** The undo manager ends its current step, so the next change is an undo step of its own. */
export function stopUndoCapturing(state: EditorState): void {
  yUndoPluginKey.getState(state)?.undoManager?.stopCapturing();
}

/**
 * applyReviewChanges applies `chosen` in one transaction, later changes first, as one
 * undo step of its own.
 */
export function applyReviewChanges(editor: Editor, chosen: readonly ReviewChange[]): ApplyOutcome {
  const outcome: ApplyOutcome = { applied: 0, skipped: 0, notApplicable: 0 };
  const state = editor.state;
  const ranges: { from: number; to: number; change: ReviewChange }[] = [];
  for (const change of chosen) {
    if (!change.appliable) {
      outcome.notApplicable++;
      continue;
    }
    const range = resolveAnchor(state, change.anchor);
    if (!range || !stillApplies(state, range.from, range.to, change.original)) {
      outcome.skipped++;
      continue;
    }
    ranges.push({ ...range, change });
  }
  if (!ranges.length) return outcome;
  ranges.sort((a, b) => b.from - a.from || b.change.index - a.change.index);
  const tr: Transaction = state.tr;
  for (const { from, to, change } of ranges) {
    if (change.replacement) tr.insertText(change.replacement, from, to);
    else tr.delete(from, to);
    outcome.applied++;
  }
  stopUndoCapturing(state);
  editor.view.dispatch(tr.scrollIntoView());
  stopUndoCapturing(editor.state);
  return outcome;
}

/** selectChange puts the editor's selection on a change's current range. */
export function selectChange(editor: Editor, change: ReviewChange): void {
  const range = resolveAnchor(editor.state, change.anchor);
  if (!range) return;
  editor.commands.setTextSelection(range);
}

/** decide marks one change and gives the index the review moves to. */
export function decide(changes: ReviewChange[], index: number, status: 'accepted' | 'rejected', current: number): { changes: ReviewChange[]; current: number } {
  const next = changes.map((c, i) => (i === index ? { ...c, status } : c));
  if (index !== current) return { changes: next, current };
  const undecided = next.findIndex((c, i) => i > index && c.status === 'pending');
  const moved = undecided >= 0 ? undecided : Math.min(index + 1, next.length - 1);
  return { changes: next, current: moved };
}
