// One quick action from request to review or preview, without any view code.

import type { Editor } from '@tiptap/core';
import type { AIService } from '../service/AIService';
import { AIServiceError } from '../service/errors';
import { computeChanges } from './changes';
import type { QuickAction } from './quickActions';
import { resolveAnchor, startReview, stopUndoCapturing, toAnchor, type Anchor, type ReviewChange } from './review';
import { answerToSafeHtml } from './safeAnswer';
import { workingText, type WorkingText } from './workingText';
import type { EditorState } from '@tiptap/pm/state';

export type QuickOutcome =
  | { kind: 'review'; action: QuickAction; changes: ReviewChange[] }
  | { kind: 'no-changes'; action: QuickAction }
  | { kind: 'preview'; action: QuickAction; answer: string; sent: string; range: StoredRange | null };

export const DOCUMENT_CHANGED = 'The text changed while the AI was working. Run the action again.';
export const EMPTY_ANSWER = 'The AI answer was empty.';

// A selection's ends, kept so that later edits move them.
export interface StoredRange {
  anchor: Anchor;
  text: string;
}

function storeRange(state: EditorState, from: number, to: number, text: string): StoredRange {
  return { anchor: toAnchor(state, from, to), text };
}

/** The working text of the selection, or of the whole document without one. */
export function readWorkingText(state: EditorState): { w: WorkingText; selection: boolean } {
  const { from, to, empty } = state.selection;
  if (!empty) return { w: workingText(state.doc, from, to, '\n'), selection: true };
  return { w: workingText(state.doc, 0, state.doc.content.size, '\n\n'), selection: false };
}

// The model trims what it returns; the input's own outer white space is not a correction.
function keepOuterSpace(input: string, answer: string): string {
  const lead = /^\s*/.exec(input)![0];
  const trail = /\s*$/.exec(input)![0];
  return lead + answer.trim() + trail;
}

/** runQuickAction asks the model and returns a review of changes or a preview; null for blank text. */
export async function runQuickAction(editor: Editor, service: AIService, action: QuickAction, signal?: AbortSignal): Promise<QuickOutcome | null> {
  const { w, selection } = readWorkingText(editor.state);
  if (!w.text.trim()) return null;
  const stored = storeRange(editor.state, w.from, w.to, w.text);
  const answer = await service.generateContent(action.userPromptPrefix + w.text, { systemPrompt: action.systemPrompt, temperature: 0.3, signal });
  if (!answer.trim()) throw new AIServiceError(EMPTY_ANSWER);

  if (!action.isCorrection) return { kind: 'preview', action, answer, sent: w.text, range: selection ? stored : null };

  // The changes are placed on the text as it is now, which must still be the text sent.
  const range = resolveAnchor(editor.state, stored.anchor);
  if (!range) throw new AIServiceError(DOCUMENT_CHANGED);
  const now = selection ? workingText(editor.state.doc, range.from, range.to, '\n') : workingText(editor.state.doc, 0, editor.state.doc.content.size, '\n\n');
  if (now.text !== w.text) throw new AIServiceError(DOCUMENT_CHANGED);
  const changes = computeChanges(now.text, keepOuterSpace(now.text, answer));
  if (!changes.length) return { kind: 'no-changes', action };
  return { kind: 'review', action, changes: startReview(editor.state, now, changes) };
}

/**
 * applyPreview puts a preview's answer into the document: in place of the stored selection,
 * or as the whole document. Returns a reason when nothing was applied.
 */
export function applyPreview(editor: Editor, preview: Extract<QuickOutcome, { kind: 'preview' }>): string | null {
  if (!preview.answer.trim()) return EMPTY_ANSWER;
  const html = answerToSafeHtml(preview.answer, preview.sent);
  stopUndoCapturing(editor.state);
  if (preview.range) {
    const range = resolveAnchor(editor.state, preview.range.anchor);
    if (!range || workingText(editor.state.doc, range.from, range.to, '\n').text !== preview.range.text) return DOCUMENT_CHANGED;
    editor.chain().insertContentAt(range, html).run();
  } else {
    editor.commands.setContent(html);
  }
  stopUndoCapturing(editor.state);
  return null;
}
