// The agent's tools: plan storage and the create operations. The agent can only create:
// there is no update, move or delete here, and every name goes through the library's own
// cleaning and sibling rules, so a plan naming an existing document makes a new sibling.

import { isRecord } from '../json/jsonInText';
import { LIMITS, parentPath, readPlanItems, willCreate, type PlanItem } from './planItems';
import { isPlan, planMarkdown, readStoredPlans, storePlan, type Plan, type PlanStatus, type PlanStorage, type PlanTask } from './plans';

export interface AgentResult<T = unknown> {
  success: boolean;
  message: string;
  data?: T;
}

// The document and folder operations the agent uses (the workspace service has them).
export interface AgentLibrary {
  getFolders(workspaceId: string): Promise<readonly { id: string; name: string; parentId?: string | null }[]>;
  createFolder(input: { workspaceId: string; name: string; icon?: string; parentId?: string | null }): Promise<{ id: string; name: string; icon?: string }>;
  createDocument(input: { workspaceId: string; folderId?: string | null; title: string; type: 'markdown'; content?: string }): Promise<{ id: string; title: string }>;
  // Workspaces that still exist; stored plans of others are dropped.
  getAllWorkspaces?(): Promise<readonly { id: string }[]>;
}

export interface BatchOperation {
  type: 'folder' | 'document';
  path: string;
  name: string;
  icon?: string;
  content?: string;
  description?: string;
}

export interface OperationResult {
  operation: BatchOperation;
  success: boolean;
  message: string;
  id?: string;
  // The document was written from its description because the writer gave nothing.
  fromDescription?: boolean;
}

export interface BatchData {
  results: OperationResult[];
  created: number;
  failed: number;
  folders: Record<string, string>;
}

export interface BatchOptions {
  // Everything is created inside this folder instead of the workspace root.
  rootFolderId?: string | null;
  signal?: AbortSignal;
  // Documents without a created ancestor go into the first created folder.
  orphansToFirstFolder?: boolean;
  // Supplies a document's content just before it is created (the writer).
  contentFor?: (operation: BatchOperation) => Promise<{ content: string; fromDescription?: boolean } | null>;
  onResult?: (result: OperationResult, index: number) => void;
}

export type ProgressReport = (message: string, percent: number) => void;

export const INVALID_WORKSPACE = 'Invalid workspace ID. Please ensure you have a workspace selected.';
export const NO_ITEMS = 'No items in plan structure. Please try again with a more specific request.';
export const OTHER_WORKSPACE = 'This plan belongs to another workspace.';
const PLACEHOLDER = 'Content coming soon...';

export const wordCount = (text: string) => text.split(/\s+/).filter(Boolean).length;

function frozenCopy<T>(value: T): T {
  const copy = structuredClone(value);
  const freeze = (v: unknown) => {
    if (v && typeof v === 'object') {
      Object.freeze(v);
      for (const child of Object.values(v)) freeze(child);
    }
  };
  freeze(copy);
  return copy;
}

function readTasks(raw: unknown): PlanTask[] {
  if (!Array.isArray(raw)) return [];
  const tasks: PlanTask[] = [];
  for (const entry of raw.slice(0, 20)) {
    const task = typeof entry === 'string' ? entry : isRecord(entry) && typeof entry.task === 'string' ? entry.task : null;
    if (task === null || task.length > 500) continue;
    const status = isRecord(entry) && (entry.status === 'in-progress' || entry.status === 'done') ? entry.status : 'pending';
    tasks.push({ id: `task-${tasks.length}`, task, status });
  }
  return tasks;
}

/** AgentToolExecutor stores plans and creates folders and documents in one workspace. */
export class AgentToolExecutor {
  constructor(
    readonly workspaceId: string,
    private readonly library: AgentLibrary,
    private readonly storage: PlanStorage,
    private readonly onProgress: ProgressReport = () => {},
    private readonly now: () => number = Date.now,
  ) {}

  private validWorkspace(): boolean {
    return !!this.workspaceId && this.workspaceId !== 'default';
  }

  async createPlan(args: Record<string, unknown>, options: { fallback?: boolean } = {}): Promise<AgentResult<{ plan: Plan; content: string; planId: string }>> {
    try {
      const title = [args.title, args.name].find((v) => typeof v === 'string' && v.trim()) as string | undefined;
      const list = Array.isArray(args.structure) ? args.structure : Array.isArray(args.items) ? args.items : [];
      if (!list.length) return { success: false, message: NO_ITEMS };
      const read = readPlanItems(list);
      if (!read.ok) return { success: false, message: read.error };
      const stored = readStoredPlans(this.storage);
      const ms = this.now();
      let id = `plan-${ms}`;
      for (let n = 2; id in stored; n++) id = `plan-${ms}-${n}`;
      const plan: Plan = {
        id,
        title: (title ?? 'Documentation Plan').slice(0, LIMITS.title),
        description: typeof args.description === 'string' ? args.description.slice(0, LIMITS.description) : '',
        items: read.items,
        tasks: readTasks(args.tasks),
        createdAt: new Date(ms).toISOString(),
        status: 'ready',
        workspaceId: this.workspaceId,
        createdFolders: {},
        ...(options.fallback ? { fallback: true } : {}),
      };
      const live = this.library.getAllWorkspaces ? new Set((await this.library.getAllWorkspaces()).map((w) => w.id)) : undefined;
      live?.add(this.workspaceId);
      storePlan(this.storage, plan, live);
      this.onProgress('Plan created!', 100);
      return { success: true, message: `Created plan "${plan.title}" with ${plan.items.length} items`, data: { plan, content: planMarkdown(plan), planId: id } };
    } catch (error) {
      return { success: false, message: `Failed to create plan: ${(error as Error).message}` };
    }
  }

  getPlan(id: string): AgentResult<Plan> {
    const plan = readStoredPlans(this.storage)[id];
    return plan ? { success: true, message: 'Plan found', data: plan } : { success: false, message: `Plan not found: ${id}` };
  }

  getAllPlans(): AgentResult<Plan[]> {
    const plans = Object.values(readStoredPlans(this.storage));
    return { success: true, message: `Found ${plans.length} plans`, data: plans };
  }

  /** frozen reads a stored plan as an immutable copy: what was shown is what runs. */
  frozenPlan(id: string): Plan | null {
    const plan = readStoredPlans(this.storage)[id];
    return plan && isPlan(plan) ? frozenCopy(plan) : null;
  }

  updatePlanStatus(id: string, status: PlanStatus, createdFolders?: Record<string, string>): void {
    const plan = readStoredPlans(this.storage)[id];
    if (!plan) return;
    try {
      storePlan(this.storage, { ...plan, status, createdFolders: { ...(createdFolders ?? plan.createdFolders) } });
    } catch (error) {
      console.warn('⚠️ [Agent] Plan status not stored:', (error as Error).message);
    }
  }

  async createFolder({ name, parentId, icon }: { name: string; parentId?: string | null; icon?: string }): Promise<AgentResult<{ id: string; name: string; icon?: string }>> {
    if (!this.validWorkspace()) return { success: false, message: INVALID_WORKSPACE };
    this.onProgress(`Creating folder "${name}"...`, 0);
    try {
      const folder = await this.library.createFolder({ workspaceId: this.workspaceId, name, icon, parentId: parentId ?? null });
      if (!folder?.id) return { success: false, message: `Failed to create folder "${name}"` };
      return { success: true, message: `Created folder "${folder.name}"`, data: { id: folder.id, name: folder.name, icon: folder.icon } };
    } catch (error) {
      return { success: false, message: `Failed to create folder "${name}": ${(error as Error).message}` };
    }
  }

  async createDocument({ title, content, folderId }: { title: string; content?: string; folderId?: string | null }): Promise<AgentResult<{ id: string; title: string; wordCount: number }>> {
    if (!this.validWorkspace()) return { success: false, message: INVALID_WORKSPACE };
    this.onProgress(`Creating document "${title}"...`, 0);
    try {
      const doc = await this.library.createDocument({ workspaceId: this.workspaceId, folderId: folderId ?? null, title, type: 'markdown', content: content ?? '' });
      if (!doc?.id) return { success: false, message: `Failed to create document "${title}"` };
      return { success: true, message: `Created document "${doc.title}"`, data: { id: doc.id, title: doc.title, wordCount: wordCount(content ?? '') } };
    } catch (error) {
      return { success: false, message: `Failed to create document "${title}": ${(error as Error).message}` };
    }
  }

  /**
   * batchCreate creates folders before documents, shallow paths before deep ones; each item's
   * parent is the nearest folder of its path created in this run, else the root folder given.
   * A failure does not stop the rest; an abort stops before the next creation.
   */
  async batchCreate({ operations }: { operations: readonly BatchOperation[] }, options: BatchOptions = {}): Promise<AgentResult<BatchData>> {
    const depth = (op: BatchOperation) => (op.path.match(/\//g) ?? []).length;
    const ordered = operations
      .map((op, i) => ({ op, i }))
      .sort((a, b) => (a.op.type === b.op.type ? 0 : a.op.type === 'folder' ? -1 : 1) || depth(a.op) - depth(b.op) || a.i - b.i)
      .map((e) => e.op);
    const folders = Object.create(null) as Record<string, string>;
    let firstFolder: string | null = null;
    const results: OperationResult[] = [];
    const root = options.rootFolderId ?? null;
    const parentOf = (op: BatchOperation) => {
      for (let p = parentPath(op.path); p !== null; p = parentPath(p)) if (p in folders) return folders[p]!;
      if (op.type === 'document' && options.orphansToFirstFolder && firstFolder) return firstFolder;
      return root;
    };
    for (const [i, op] of ordered.entries()) {
      if (options.signal?.aborted) break;
      let result: OperationResult;
      if (op.type === 'folder') {
        const made = await this.createFolder({ name: op.name, icon: op.icon, parentId: parentOf(op) });
        result = { operation: op, success: made.success, message: made.message, id: made.data?.id };
        if (made.data) {
          folders[op.path] = made.data.id;
          firstFolder ??= made.data.id;
        }
      } else {
        let content = op.content ?? `# ${op.name}\n\n${PLACEHOLDER}`;
        let fromDescription = false;
        if (options.contentFor) {
          const written = await options.contentFor(op);
          // A late answer after an abort is dropped with the rest of the run.
          if (options.signal?.aborted) break;
          if (written) ({ content, fromDescription = false } = written);
        }
        const made = await this.createDocument({ title: op.name, content, folderId: parentOf(op) });
        result = { operation: op, success: made.success, message: made.message, id: made.data?.id, ...(fromDescription ? { fromDescription } : {}) };
      }
      results.push(result);
      options.onResult?.(result, i);
      const ok = results.filter((r) => r.success).length;
      this.onProgress(`Created ${ok} of ${ordered.length} items`, Math.round(((i + 1) / ordered.length) * 100));
    }
    const created = results.filter((r) => r.success).length;
    const failed = results.length - created;
    const failedNames = results.filter((r) => !r.success).map((r) => r.operation.name);
    const message = failed ? `Created ${created} items, ${failed} failed: ${failedNames.join(', ')}` : `Created ${created} items`;
    return { success: failed === 0 && !options.signal?.aborted, message, data: { results, created, failed, folders: { ...folders } } };
  }

  /** executePlan runs a stored plan without the writer: documents hold their descriptions. */
  async executePlan({ planId }: { planId: string }, options: Omit<BatchOptions, 'contentFor'> = {}): Promise<AgentResult<BatchData>> {
    const plan = this.frozenPlan(planId);
    if (!plan) return { success: false, message: `Plan not found: ${planId}` };
    if (plan.workspaceId !== this.workspaceId) return { success: false, message: OTHER_WORKSPACE };
    this.onProgress(`Executing plan "${plan.title}"...`, 5);
    this.updatePlanStatus(planId, 'executing');
    const operations = planOperations(plan, (item) => `# ${item.name}\n\n${item.description || PLACEHOLDER}`);
    const batch = await this.batchCreate({ operations }, options);
    this.updatePlanStatus(planId, batch.success ? 'completed' : 'failed', batch.data?.folders);
    return { ...batch, message: `Executed plan "${plan.title}": ${batch.message}` };
  }
}

/** planOperations lists what accepting a plan creates: valid items not marked skip. */
export function planOperations(plan: Plan, content?: (item: PlanItem) => string): BatchOperation[] {
  return plan.items.filter(willCreate).map((item) => ({
    type: item.type,
    path: item.path,
    name: item.name,
    icon: item.icon,
    description: item.description,
    ...(item.type === 'document' && content ? { content: content(item) } : {}),
  }));
}
