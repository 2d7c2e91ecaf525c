// The documentation agent: a planner request turns a description into a plan, the user
// accepts it, and the agent creates its folders and writes each document. The model's text
// decides names and content only; where things go is decided here (the accepted plan's
// paths inside the folder the user chose), and nothing beyond the accepted plan is created.

import type { AIRequestOptions } from '../service/AIService';
import { AIServiceError, isAbortError } from '../service/errors';
import { isRecord } from '../json/jsonInText';
import { htmlToMarkdown } from '../../markdown/htmlToMarkdown';
import { answerToSafeHtml } from '../writing/safeAnswer';
import { parseFunctionCall } from './functionCall';
import { fallbackPlanArguments, plannerPrompt, writerPrompt } from './prompts';
import { LIMITS } from './planItems';
import type { Plan, PlanStorage } from './plans';
import { AgentToolExecutor, OTHER_WORKSPACE, planOperations, type AgentLibrary, type BatchOperation, type OperationResult } from './AgentToolExecutor';

export type AgentRole = 'planner' | 'writer' | 'organizer';
export type AgentStatus = 'idle' | 'planning' | 'executing' | 'complete' | 'error';
export type StepStatus = 'pending' | 'running' | 'done' | 'failed';

export interface AgentStep {
  id: string;
  description: string;
  status: StepStatus;
  result?: string;
  error?: string;
}

export interface AgentProgress {
  agent: AgentRole;
  status: AgentStatus;
  message: string;
  steps: AgentStep[];
  progress: number;
  plan?: Plan;
  error?: string;
}

export interface AgentAI {
  generateContent(prompt: string, options?: AIRequestOptions): Promise<string>;
}

export interface AgentServiceOptions {
  workspaceId: string;
  ai: AgentAI;
  library: AgentLibrary;
  storage?: PlanStorage;
  onProgress?: (progress: AgentProgress) => void;
  // Where "documents:created" is sent (the window).
  events?: EventTarget | null;
  // Turns a writer's Markdown into what is stored; by default through the sanitiser.
  cleanContent?: (markdown: string) => string;
  now?: () => number;
}

export type PlannerResult = { success: true; plan: Plan; content: string } | { success: false; error: string };

export interface ExecuteResult {
  success: boolean;
  results: OperationResult[];
  message: string;
  created: number;
  failed: number;
  error?: string;
}

export const PLAN_CUT_OFF = 'The plan was cut off; ask for fewer documents.';
export const FALLBACK_LABEL = 'The assistant returned no plan; this is a default outline.';
export const CANCELLED = 'Operation cancelled';
export const NO_PLAN_HELP = 'I can help you create a documentation plan. Could you be more specific about what you need?';
export const CREATED_EVENT_DELAYS_MS = [0, 800, 1500] as const;

const REQUEST: AIRequestOptions = { temperature: 0.7, maxTokens: 4000 };
// Longest document a writer may produce, in characters.
const MAX_DOCUMENT_CHARS = 200_000;
const PLAN_ARGUMENT_TEXT = { title: LIMITS.title, name: LIMITS.title, description: LIMITS.description } as const;

function memoryStorage(): PlanStorage {
  const map = new Map<string, string>();
  return { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v) };
}

function defaultStorage(): PlanStorage {
  try {
    if (typeof localStorage !== 'undefined' && localStorage) return localStorage;
  } catch {
    // storage blocked: plans live for this page only
  }
  return memoryStorage();
}

function stepId(now: number): string {
  const bytes = new Uint8Array(9);
  globalThis.crypto.getRandomValues(bytes);
  return `step-${now}-${Array.from(bytes, (b) => (b % 36).toString(36)).join('')}`;
}

// The planner's arguments as a whole: texts bounded, the list a list of objects.
function plannerArgumentsValid(args: Record<string, unknown>): boolean {
  for (const [key, max] of Object.entries(PLAN_ARGUMENT_TEXT)) {
    const v = args[key];
    if (v !== undefined && v !== null && (typeof v !== 'string' || v.length > max)) return false;
  }
  const list = args.structure ?? args.items;
  return Array.isArray(list) && list.every(isRecord);
}

// Stored content reaches the page later through the editor: what is stored is already what
// the sanitiser lets through, with outside pictures turned into links.
function sanitisedMarkdown(markdown: string): string {
  return htmlToMarkdown(answerToSafeHtml(markdown, ''));
}

/** AgentService plans, writes and creates documentation in one workspace. */
export class AgentService {
  readonly workspaceId: string;
  readonly tools: AgentToolExecutor;
  private readonly ai: AgentAI;
  private readonly library: AgentLibrary;
  private readonly onProgress: (progress: AgentProgress) => void;
  private readonly events: EventTarget | null;
  private readonly cleanContent: ((markdown: string) => string) | null;
  private readonly now: () => number;
  private controller = new AbortController();
  private state: AgentProgress = { agent: 'planner', status: 'idle', message: '', steps: [], progress: 0 };
  // Plans this agent showed, frozen as shown: what the user accepts is what runs.
  private readonly shown = new Map<string, Plan>();

  constructor(options: AgentServiceOptions) {
    this.workspaceId = options.workspaceId;
    this.ai = options.ai;
    this.library = options.library;
    this.onProgress = options.onProgress ?? (() => {});
    this.events = options.events === undefined ? (typeof window !== 'undefined' ? window : null) : options.events;
    this.cleanContent = options.cleanContent ?? null;
    this.now = options.now ?? Date.now;
    this.tools = new AgentToolExecutor(this.workspaceId, this.library, options.storage ?? defaultStorage(), () => {}, this.now);
  }

  get progress(): AgentProgress {
    return this.state;
  }

  private report(change: Partial<AgentProgress>): void {
    const steps = change.steps ?? this.state.steps;
    const done = steps.filter((s) => s.status === 'done').length;
    this.state = { ...this.state, ...change, steps, progress: steps.length ? Math.round((done / steps.length) * 100) : 0 };
    this.onProgress(this.state);
  }

  private addStep(description: string, status: StepStatus = 'pending'): AgentStep {
    const step: AgentStep = { id: stepId(this.now()), description, status };
    this.report({ steps: [...this.state.steps, step] });
    return step;
  }

  private setStep(id: string, change: Partial<AgentStep>): void {
    this.report({ steps: this.state.steps.map((s) => (s.id === id ? { ...s, ...change } : s)) });
  }

  private fresh(): AbortSignal {
    this.controller = new AbortController();
    return this.controller.signal;
  }

  /** abort stops the run before its next request or creation; what was created stays. */
  abort(): void {
    this.controller.abort();
    this.report({ status: 'error', message: 'Cancelled by user', error: CANCELLED });
  }

  async runPlanner(request: string): Promise<PlannerResult> {
    const signal = this.fresh();
    this.report({ agent: 'planner', status: 'planning', message: 'Analyzing your request...', steps: [], error: undefined, plan: undefined });
    const analyzing = this.addStep('Analyzing request', 'running');
    try {
      let answer: string;
      try {
        answer = await this.ai.generateContent(plannerPrompt(request), { ...REQUEST, signal });
      } catch (error) {
        if (error instanceof AIServiceError && error.code === 'ai_truncated') throw new Error(PLAN_CUT_OFF);
        throw error;
      }
      if (signal.aborted) return { success: false, error: CANCELLED };
      this.setStep(analyzing.id, { status: 'done' });
      const creating = this.addStep('Creating plan', 'running');
      const { call, displayText } = parseFunctionCall(answer);
      let created;
      if (call?.function === 'create_plan' && plannerArgumentsValid(call.arguments)) {
        created = await this.tools.createPlan(call.arguments);
        if (!created.success) throw new Error(created.message);
      } else {
        console.warn('⚠️ No function call from AI, creating fallback plan from request:', request.slice(0, 200));
        created = await this.tools.createPlan(fallbackPlanArguments(request.slice(0, 1000)), { fallback: true });
        if (!created.success) {
          this.setStep(creating.id, { status: 'failed' });
          this.report({ status: 'complete', message: 'Response generated' });
          return { success: false, error: displayText || NO_PLAN_HELP };
        }
      }
      const { plan, content } = created.data!;
      this.shown.set(plan.id, this.tools.frozenPlan(plan.id) ?? plan);
      this.setStep(creating.id, { status: 'done' });
      this.report({ status: 'complete', message: `Plan created with ${plan.items.length} items`, plan });
      return { success: true, plan: this.shown.get(plan.id)!, content };
    } catch (error) {
      if (isAbortError(error) || signal.aborted) return { success: false, error: CANCELLED };
      this.report({ status: 'error', message: 'Planning failed', error: (error as Error).message });
      return { success: false, error: (error as Error).message };
    }
  }

  /** runWriter asks for one document; the answer gives content only. */
  async runWriter(title: string, description: string, context?: string, signal = this.controller.signal): Promise<{ success: boolean; content: string }> {
    this.report({ agent: 'writer', status: 'executing', message: `Writing "${title}"...` });
    try {
      const answer = await this.ai.generateContent(writerPrompt(title, description, context), { ...REQUEST, signal });
      const { call, displayText } = parseFunctionCall(answer);
      const fromCall = call && typeof call.arguments.content === 'string' ? call.arguments.content : null;
      // Without a call the whole answer is the document (a closing code fence included).
      const text = (fromCall ?? (call ? displayText : answer.trim())).slice(0, MAX_DOCUMENT_CHARS);
      this.report({ message: text ? 'Document written' : 'Content generated' });
      return { success: !!text.trim(), content: text.trim() ? text : `# ${title}\n\n${description}` };
    } catch (error) {
      if (isAbortError(error) || signal.aborted) throw error;
      this.report({ message: 'Writing failed' });
      return { success: false, content: '' };
    }
  }

  private stored(markdown: string): string {
    return this.cleanContent ? this.cleanContent(markdown) : sanitisedMarkdown(markdown);
  }

  /** planFor gives the plan as it was shown (frozen), else the stored one. */
  planFor(planId: string): Plan | null {
    return this.shown.get(planId) ?? this.tools.frozenPlan(planId);
  }

  async executePlan(planId: string, { generateContent = true, targetFolderId = null }: { generateContent?: boolean; targetFolderId?: string | null } = {}): Promise<ExecuteResult> {
    const fail = (error: string): ExecuteResult => ({ success: false, results: [], message: error, created: 0, failed: 0, error });
    const plan = this.planFor(planId);
    if (!plan) return fail(`Plan not found: ${planId}`);
    if (plan.workspaceId !== this.workspaceId) return fail(OTHER_WORKSPACE);
    if (targetFolderId && !(await this.library.getFolders(this.workspaceId)).some((f) => f.id === targetFolderId)) return fail('The chosen folder no longer exists.');
    const signal = this.fresh();
    this.report({ agent: 'organizer', status: 'executing', message: `Executing "${plan.title || 'Plan'}"...`, steps: [], error: undefined, plan });
    console.log('🚀 Executing plan:', plan.id);
    const operations = planOperations(plan);
    const folderCount = operations.filter((o) => o.type === 'folder').length;
    const foldersStep = folderCount ? this.addStep(`Creating ${folderCount} folders`) : null;
    const docSteps = new Map<BatchOperation, AgentStep>();
    for (const op of operations) if (op.type === 'document') docSteps.set(op, this.addStep(`Create: ${op.name}`));

    this.tools.updatePlanStatus(plan.id, 'executing');
    let foldersDone = 0;
    const context = `Part of: ${plan.title || 'Documentation'}`;
    const batch = await this.tools.batchCreate(
      { operations },
      {
        rootFolderId: targetFolderId,
        signal,
        orphansToFirstFolder: true,
        contentFor: async (op) => {
          const step = docSteps.get(op);
          if (step) this.setStep(step.id, { status: 'running' });
          if (!generateContent) return { content: this.stored(`# ${op.name}\n\n${op.description || 'Content coming soon...'}`) };
          let written: { success: boolean; content: string };
          try {
            written = await this.runWriter(op.name, op.description ?? '', context, signal);
          } catch {
            return null;
          }
          const fromDescription = !written.success;
          const markdown = fromDescription ? `# ${op.name}\n\n${op.description || 'Content coming soon...'}` : written.content;
          return { content: this.stored(markdown), fromDescription };
        },
        onResult: (result) => {
          if (result.operation.type === 'folder') {
            foldersDone++;
            if (foldersStep && foldersDone === folderCount) this.setStep(foldersStep.id, { status: 'done' });
            if (!result.success && foldersStep) this.setStep(foldersStep.id, { status: 'failed', error: result.message });
            return;
          }
          const step = docSteps.get(result.operation);
          if (!step) return;
          if (!result.success) this.setStep(step.id, { status: 'failed', error: result.message });
          else this.setStep(step.id, { status: 'done', result: result.fromDescription ? 'Written from its description: the writer gave no content.' : result.message });
        },
      },
    );
    const data = batch.data!;
    this.tools.updatePlanStatus(plan.id, batch.success ? 'completed' : 'failed', data.folders);
    const madeFolders = data.results.filter((r) => r.success && r.operation.type === 'folder').length;
    const madeDocuments = data.created - madeFolders;
    if (data.created) this.announce(madeFolders, madeDocuments);
    if (signal.aborted) {
      const made = data.results.filter((r) => r.success).map((r) => r.operation.name);
      return { success: false, results: data.results, created: data.created, failed: data.failed, message: `Cancelled after creating ${data.created} items${made.length ? `: ${made.join(', ')}` : ''}`, error: CANCELLED };
    }
    if (batch.success) this.report({ status: 'complete', message: `Created ${madeFolders} folders and ${madeDocuments} documents` });
    else this.report({ status: 'error', message: 'Execution failed', error: batch.message });
    return { success: batch.success, results: data.results, created: data.created, failed: data.failed, message: batch.message, ...(batch.success ? {} : { error: batch.message }) };
  }

  // The sidebar reloads on each of these; later ones catch stores that settle late.
  private announce(folders: number, documents: number): void {
    const events = this.events;
    if (!events) return;
    for (const delay of CREATED_EVENT_DELAYS_MS) {
      const send = () => events.dispatchEvent(new CustomEvent('documents:created', { detail: { folders, documents } }));
      if (delay === 0) send();
      else setTimeout(send, delay);
    }
  }
}
