import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { Editor } from '@tiptap/core';
import { Check, ChevronLeft, ChevronRight, Sparkles, X } from 'lucide-react';
import { editorJsonToMarkdown } from '../../markdown';
import type { AIService } from '../service/AIService';
import { isAbortError } from '../service/errors';
import { QUICK_ACTIONS, NO_CORRECTIONS_NEEDED, type QuickAction } from '../writing/quickActions';
import { MODES, correctionsPrompt, readSuggestions, suggestionsPrompt, type PanelMode, type Suggestion } from '../writing/modes';
import { applyReviewChanges, decide, selectChange, stopUndoCapturing, type ReviewChange } from '../writing/review';
import { applyPreview, runQuickAction, type QuickOutcome } from '../writing/runQuickAction';
import { answerToSafeHtml } from '../writing/safeAnswer';
import { correctionsRefusal, lossWarning, richCounts } from '../writing/wholeDocument';
import type { EditorNode } from '../../markdown';
import { AgentService } from '../agent/AgentService';
import type { AgentLibrary } from '../agent/AgentToolExecutor';
import type { Plan } from '../agent/plans';
import { PlanReady } from '../agent/PlanReady';
import { willCreate } from '../agent/planItems';
import { mentionedContext } from '../agent/prompts';
import { resolveMentions, type MentionLibrary } from '../mentions/mentions';
import { useMentionPicker } from '../mentions/MentionPicker';
import './panel.css';

export interface ModeResult {
  success: boolean;
  mode: PanelMode;
  message: string;
  suggestions?: Suggestion[];
  changes?: { type: string; action: string; target: string; content: string }[];
}

// The workspace's folders and documents: what mentions resolve against and where the agent creates.
export interface PanelLibrary extends AgentLibrary {
  getDocuments(workspaceId: string): Promise<readonly { id: string; title: string; folderId?: string | null; content?: string }[]>;
}

export interface AIAssistantPanelProps {
  editor: Editor;
  service: AIService;
  onSignIn(): void;
  // Asks before a whole-document Apply removes rich blocks; the platform's box by default.
  confirm?: (text: string) => boolean;
  // The current workspace and its library; the agent exists only for a real workspace.
  workspaceId?: string | null;
  library?: PanelLibrary;
}

type Preview = Extract<QuickOutcome, { kind: 'preview' }>;

const isMac = typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform);
export const PANEL_SHORTCUT = isMac ? '⌘J' : 'Ctrl+J';

function markdownOf(editor: Editor): string {
  return editorJsonToMarkdown(editor.getJSON() as EditorNode);
}

/** AIAssistantPanel is the bar under the editor: typed requests, quick actions, review and preview. */
export function AIAssistantPanel({ editor, service, onSignIn, confirm = (t) => window.confirm(t), workspaceId, library }: AIAssistantPanelProps) {
  const [open, setOpen] = useState(false);
  const [mode, setModeState] = useState<PanelMode>('corrections');
  const [input, setInput] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<ModeResult | null>(null);
  const [reviewState, setReview] = useState<{ action: QuickAction; changes: ReviewChange[]; current: number } | null>(null);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [hasSelection, setHasSelection] = useState(!editor.state.selection.empty);
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const running = useRef<AbortController | null>(null);
  const [pending, setPending] = useState<{ plan: Plan; targetId: string | null; targetName: string | null } | null>(null);
  const [executing, setExecuting] = useState(false);
  const agent = useMemo(
    () => (workspaceId && workspaceId !== 'default' && library ? new AgentService({ workspaceId, ai: service, library }) : null),
    [workspaceId, library, service],
  );
  const loadLibrary = useCallback(async (): Promise<MentionLibrary> => {
    if (!library || !workspaceId) return { folders: [], documents: [] };
    const [folders, documents] = await Promise.all([library.getFolders(workspaceId), library.getDocuments(workspaceId)]);
    return { folders, documents };
  }, [library, workspaceId]);
  const mentions = useMentionPicker({ value: input, setValue: setInput, load: loadLibrary }, inputRef);

  // A plan belongs to the workspace it was made in: switching drops it and its target.
  useEffect(() => {
    const drop = () => {
      agent?.abort();
      setPending(null);
    };
    window.addEventListener('workspace:switched', drop);
    return () => window.removeEventListener('workspace:switched', drop);
  }, [agent]);

  useEffect(() => {
    const onSelection = () => setHasSelection(!editor.state.selection.empty);
    editor.on('selectionUpdate', onSelection);
    return () => void editor.off('selectionUpdate', onSelection);
  }, [editor]);

  // Mod+J opens the panel from anywhere on the page.
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      // An open editor menu takes the key first and marks it handled.
      if (event.defaultPrevented) return;
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'j') {
        event.preventDefault();
        setOpen(true);
        requestAnimationFrame(() => inputRef.current?.focus());
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => () => running.current?.abort(), []);

  // While a request runs, Escape cancels it wherever the focus is (a pressed button is
  // disabled while it runs and lets the focus go).
  useEffect(() => {
    if (!busy) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape' && running.current) {
        event.preventDefault();
        running.current.abort();
        running.current = null;
        setBusy(false);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [busy]);

  const begin = () => {
    const ctl = new AbortController();
    running.current = ctl;
    setBusy(true);
    setNotice(null);
    return ctl;
  };
  const end = (ctl: AbortController) => {
    if (running.current === ctl) {
      running.current = null;
      setBusy(false);
    }
  };

  const cancelOperation = useCallback(() => {
    running.current?.abort();
    running.current = null;
    setBusy(false);
  }, []);

  const setMode = (next: PanelMode) => {
    setModeState(next);
    setResult(null);
  };

  const runYolo = async (text: string, signal: AbortSignal): Promise<ModeResult> => {
    if (!agent) return { success: false, mode, message: 'Agent service not initialized. Please log in and select a workspace.' };
    const stop = () => agent.abort();
    signal.addEventListener('abort', stop);
    try {
      let resolved = { folders: [], files: [], ambiguous: [] } as ReturnType<typeof resolveMentions>;
      try {
        resolved = resolveMentions(text, mentions.picked, await loadLibrary());
      } catch {
        // Mentions that cannot be read add nothing.
      }
      const planned = await agent.runPlanner(`${text}${resolved.folders.length || resolved.files.length ? '\n' : ''}${mentionedContext(resolved.folders, resolved.files)}`);
      if (signal.aborted) throw new DOMException('Cancelled', 'AbortError');
      const ambiguity = resolved.ambiguous.length ? ` (${resolved.ambiguous.map((n) => `"@${n}"`).join(', ')} matches more than one file or folder; pick it from the list.)` : '';
      if (!planned.success) return { success: false, mode, message: (planned.error || 'Failed to create plan') + ambiguity };
      const target = resolved.folders[0] ?? null;
      setPending({ plan: planned.plan, targetId: target?.id ?? null, targetName: target?.title ?? null });
      const made = planned.plan.items.filter(willCreate);
      return {
        success: true,
        mode,
        message: `Plan ready with ${made.length} items${ambiguity}`,
        changes: made.map((item) => ({ type: item.type, action: 'create', target: item.name, content: item.description })),
      };
    } catch (error) {
      if (isAbortError(error)) throw error;
      return { success: false, mode, message: `YOLO mode failed: ${(error as Error).message}` };
    } finally {
      signal.removeEventListener('abort', stop);
    }
  };

  const executePending = async () => {
    if (!pending) return setResult({ success: false, mode, message: 'No plan to execute' });
    if (!agent) return setResult({ success: false, mode, message: 'Agent service not initialized' });
    setExecuting(true);
    try {
      const outcome = await agent.executePlan(pending.plan.id, { generateContent: true, targetFolderId: pending.targetId });
      if (outcome.success) {
        setPending(null);
        mentions.reset();
        setResult({ success: true, mode, message: `✅ Plan executed! Created ${outcome.created} items.` });
      } else setResult({ success: false, mode, message: outcome.error || 'Plan execution failed' });
    } catch (error) {
      setResult({ success: false, mode, message: `Execution failed: ${(error as Error).message}` });
    } finally {
      setExecuting(false);
    }
  };

  const cancelPending = () => {
    agent?.abort();
    setPending(null);
  };

  const processPrompt = async (text: string): Promise<ModeResult> => {
    if (running.current) return { success: false, mode, message: 'Already processing a request' };
    const ctl = begin();
    try {
      if (mode === 'corrections') {
        const sent = markdownOf(editor);
        try {
          const answer = (await service.generateContent(correctionsPrompt(sent, text), { signal: ctl.signal })).trim();
          if (answer === sent.trim()) return { success: true, mode, message: 'No corrections needed!' };
          const refusal = correctionsRefusal(sent, markdownOf(editor), answer);
          if (refusal) return { success: false, mode, message: `Correction failed: ${refusal}` };
          stopUndoCapturing(editor.state);
          editor.commands.setContent(answerToSafeHtml(answer, sent));
          stopUndoCapturing(editor.state);
          return { success: true, mode, message: 'Applied corrections to document' };
        } catch (error) {
          if (isAbortError(error)) throw error;
          return { success: false, mode, message: `Correction failed: ${(error as Error).message}` };
        }
      }
      if (mode === 'suggestions') {
        const plain = editor.state.doc.textBetween(0, editor.state.doc.content.size, '\n\n');
        try {
          const answer = await service.generateContent(suggestionsPrompt(plain, text), { signal: ctl.signal });
          const suggestions = readSuggestions(answer);
          return { success: true, mode, message: `Found ${suggestions.length} suggestions`, suggestions };
        } catch (error) {
          if (isAbortError(error)) throw error;
          return { success: false, mode, message: `Suggestions failed: ${(error as Error).message}` };
        }
      }
      if (mode === 'yolo') return await runYolo(text, ctl.signal);
      return { success: false, mode, message: `Unknown mode: ${String(mode)}` };
    } catch (error) {
      if (isAbortError(error)) throw error;
      return { success: false, mode, message: `Processing failed: ${(error as Error).message}` };
    } finally {
      end(ctl);
    }
  };

  const submit = async () => {
    if (running.current) {
      setResult({ success: false, mode, message: 'Already processing a request' });
      return;
    }
    try {
      const outcome = await processPrompt(input);
      setResult(outcome);
      setOpen(true);
    } catch {
      // Cancelled: the answer is ignored.
    }
  };

  const runAction = async (action: QuickAction) => {
    if (running.current) return;
    const ctl = begin();
    setPreview(null);
    setReview(null);
    try {
      const outcome = await runQuickAction(editor, service, action, ctl.signal);
      if (ctl.signal.aborted || !outcome) return;
      if (outcome.kind === 'no-changes') setNotice(NO_CORRECTIONS_NEEDED);
      else if (outcome.kind === 'preview') setPreview(outcome);
      else {
        setReview({ action, changes: outcome.changes, current: 0 });
        selectChange(editor, outcome.changes[0]!);
      }
    } catch (error) {
      if (!isAbortError(error)) {
        console.error('Quick action failed:', error);
        setNotice((error as Error).message);
      }
    } finally {
      end(ctl);
    }
  };

  const move = (to: number) => {
    if (!reviewState) return;
    const current = Math.max(0, Math.min(reviewState.changes.length - 1, to));
    setReview({ ...reviewState, current });
    selectChange(editor, reviewState.changes[current]!);
  };
  const mark = (index: number, status: 'accepted' | 'rejected') => {
    if (!reviewState) return;
    const next = decide(reviewState.changes, index, status, reviewState.current);
    setReview({ ...reviewState, ...next });
    if (next.current !== reviewState.current) selectChange(editor, next.changes[next.current]!);
  };
  const finish = (all: boolean) => {
    if (!reviewState) return;
    const chosen = all ? reviewState.changes : reviewState.changes.filter((c) => c.status === 'accepted');
    const outcome = chosen.length ? applyReviewChanges(editor, chosen) : { applied: 0, skipped: 0, notApplicable: 0 };
    setReview(null);
    const left = outcome.skipped + outcome.notApplicable;
    setNotice(left ? `Applied ${outcome.applied} changes; ${left} could not be applied because the text there changed or spans more than one block.` : null);
  };

  const apply = () => {
    if (!preview) return;
    if (!preview.range) {
      const html = answerToSafeHtml(preview.answer, preview.sent);
      const probe = document.createElement('div');
      probe.innerHTML = html;
      const after = {
        diagrams: probe.querySelectorAll('[data-type="mermaid"], pre code.language-mermaid, [data-type="chart"]').length,
        images: probe.querySelectorAll('img').length,
        tables: probe.querySelectorAll('table').length,
        code: probe.querySelectorAll('pre').length - probe.querySelectorAll('pre code.language-mermaid').length,
      };
      const warning = lossWarning(richCounts(editor.state.doc), after);
      if (warning && !confirm(warning)) return;
    }
    const refusal = applyPreview(editor, preview);
    setPreview(null);
    setNotice(refusal);
  };

  const onInputKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (mentions.onKeyDown(event)) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void submit();
    }
  };

  // Escape cancels a running request, or closes the panel.
  const onPanelKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    if (running.current) cancelOperation();
    else setOpen(false);
  };

  const modeInfo = MODES.find((m) => m.id === mode)!;
  const change = reviewState?.changes[reviewState.current];

  if (!open && !reviewState && !preview) {
    return (
      <div className="ai-panel ai-panel--collapsed">
        <button type="button" className="ai-panel-open" onClick={() => setOpen(true)}>
          <Sparkles /> Ask AI to edit... <kbd>{PANEL_SHORTCUT}</kbd>
        </button>
      </div>
    );
  }

  if (!service.isConfigured()) {
    return (
      <div className="ai-panel" role="region" aria-label="AI assistant" onKeyDown={onPanelKey}>
        <p>Sign in to use Quorvel AI</p>
        <button type="button" className="btn btn-primary btn-sm" onClick={onSignIn}>
          Sign in
        </button>
      </div>
    );
  }

  return (
    <div className="ai-panel" role="region" aria-label="AI assistant" onKeyDown={onPanelKey}>
      <div className="ai-panel-head">
        <div role="tablist" aria-label="AI mode" className="ai-panel-modes">
          {MODES.map((m) => (
            <button key={m.id} type="button" role="tab" aria-selected={m.id === mode} title={m.description} onClick={() => setMode(m.id)}>
              {m.label}
            </button>
          ))}
        </div>
        {hasSelection && <span className="badge">Selection active</span>}
        <button type="button" className="btn btn-ghost btn-sm" aria-label="Close AI assistant" onClick={() => (running.current ? cancelOperation() : setOpen(false))}>
          <X />
        </button>
      </div>
      <textarea
        ref={inputRef}
        className="input ai-panel-input"
        aria-label="AI request"
        rows={2}
        placeholder={busy ? 'Processing...' : modeInfo.placeholder}
        readOnly={busy}
        aria-busy={busy}
        value={input}
        onChange={(e) => {
          setInput(e.target.value);
          if (library) mentions.update(e.target.value, e.target.selectionStart ?? e.target.value.length);
        }}
        onKeyDown={onInputKey}
      />
      {mentions.picker}
      {modeInfo.chips.length > 0 && (
        <div className="ai-panel-chips">
          {modeInfo.chips.map((chip) => (
            <button key={chip} type="button" className="chip" onClick={() => setInput(chip)}>
              {chip}
            </button>
          ))}
        </div>
      )}
      <div className="ai-panel-actions" aria-label="Quick actions">
        {QUICK_ACTIONS.map((a) => (
          <button key={a.id} type="button" className="btn btn-ghost btn-sm" title={a.description} disabled={busy} onClick={() => void runAction(a)}>
            {a.label}
          </button>
        ))}
      </div>
      {busy && (
        <p className="muted" role="status">
          Processing...
        </p>
      )}
      {notice && <p className="ai-panel-notice">{notice}</p>}
      {result && (
        <div className={`ai-panel-result${result.success ? '' : ' ai-panel-result--error'}`} role="status">
          <p>{result.message}</p>
          {result.suggestions?.slice(0, 3).map((s, i) => (
            <div key={i} className="ai-suggestion">
              {s.original && <p className="ai-suggestion-original">{s.original}</p>}
              <p>{s.suggestion}</p>
              <p className="muted">{s.reason}</p>
            </div>
          ))}
        </div>
      )}
      {pending && mode === 'yolo' && (
        <PlanReady plan={pending.plan} targetName={pending.targetName} executing={executing} onCancel={cancelPending} onAccept={() => void executePending()} />
      )}
      {reviewState && change && (
        <div className="ai-review" aria-label="Review changes">
          <div className="ai-review-head">
            <span>
              Change {reviewState.current + 1} of {reviewState.changes.length}
            </span>
            {change.status !== 'pending' && <span className="badge">{change.status === 'accepted' ? 'Accepted' : 'Rejected'}</span>}
            {!change.appliable && <span className="badge">Shown only</span>}
          </div>
          <p className="ai-review-change">
            <del>{change.original}</del> <ins>{change.replacement}</ins>
          </p>
          <div className="ai-review-buttons">
            <button type="button" className="btn btn-ghost btn-sm" aria-label="Previous change" onClick={() => move(reviewState.current - 1)}>
              <ChevronLeft />
            </button>
            <button type="button" className="btn btn-ghost btn-sm" aria-label="Next change" onClick={() => move(reviewState.current + 1)}>
              <ChevronRight />
            </button>
            <button type="button" className="btn btn-sm" onClick={() => mark(reviewState.current, 'accepted')}>
              <Check /> Accept
            </button>
            <button type="button" className="btn btn-sm" onClick={() => mark(reviewState.current, 'rejected')}>
              <X /> Reject
            </button>
            <button type="button" className="btn btn-primary btn-sm" onClick={() => finish(false)}>
              Done
            </button>
            <button type="button" className="btn btn-sm" onClick={() => finish(true)}>
              Accept All
            </button>
          </div>
        </div>
      )}
      {preview && (
        <div className="ai-preview" aria-label={`${preview.action.label} Preview`}>
          <p className="option-title">{preview.action.label} Preview</p>
          {/* The answer is converted and sanitised before it reaches the page. */}
          <div className="ai-preview-body prose" dangerouslySetInnerHTML={{ __html: answerToSafeHtml(preview.answer, preview.sent) }} />
          <div className="ai-review-buttons">
            <button type="button" className="btn btn-primary btn-sm" onClick={apply}>
              Apply
            </button>
            <button type="button" className="btn btn-sm" onClick={() => setPreview(null)}>
              Discard
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
