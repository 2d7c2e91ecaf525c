// Stored agent plans: one JSON object under "ai-agent-plans" mapping plan id → plan.
// Local storage is shared with preferences and tabs, so the store keeps it small (plans of
// deleted workspaces dropped, the newest fifty kept), and every plan read back is checked
// as strictly as a planner's answer: an invalid one counts as absent.

import { isRecord, safeReviver } from '../json/jsonInText';
import { LIMITS, normalisePath, type PlanItem } from './planItems';

export const PLANS_KEY = 'ai-agent-plans';
export const MAX_STORED_PLANS = 50;

export type PlanStatus = 'ready' | 'executing' | 'completed' | 'failed';
export type TaskStatus = 'pending' | 'in-progress' | 'done';

export interface PlanTask {
  id: string;
  task: string;
  status: TaskStatus;
}

export interface Plan {
  id: string;
  title: string;
  description: string;
  items: PlanItem[];
  tasks: PlanTask[];
  createdAt: string;
  status: PlanStatus;
  workspaceId: string;
  createdFolders: Record<string, string>;
  // The planner gave no usable plan; this one was built from the request.
  fallback?: boolean;
}

// What the store writes to: local storage, whose writes throw when it is full.
export interface PlanStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

const STATUSES: readonly string[] = ['ready', 'executing', 'completed', 'failed'];
const TASK_STATUSES: readonly string[] = ['pending', 'in-progress', 'done'];

const str = (v: unknown, max: number) => typeof v === 'string' && v.length <= max;

function isItem(v: unknown): v is PlanItem {
  if (!isRecord(v)) return false;
  if (!str(v.id, 20) || (v.type !== 'folder' && v.type !== 'document')) return false;
  if (!str(v.path, LIMITS.path) || !str(v.name, LIMITS.name) || !str(v.description, LIMITS.itemDescription) || !str(v.icon, LIMITS.icon)) return false;
  if (v.action !== 'create' && v.action !== 'update' && v.action !== 'skip') return false;
  if (v.problem !== undefined && !str(v.problem, 200)) return false;
  // A stored item marked valid must still hold a valid path.
  return v.problem !== undefined || normalisePath(v.path as string) === v.path;
}

function isTask(v: unknown): v is PlanTask {
  return isRecord(v) && str(v.id, 20) && str(v.task, LIMITS.description) && typeof v.status === 'string' && TASK_STATUSES.includes(v.status);
}

/** isPlan checks a stored plan's shape; every field a plan needs, no more than a plan may hold. */
export function isPlan(v: unknown): v is Plan {
  if (!isRecord(v)) return false;
  if (!str(v.id, 40) || !/^plan-\d+(?:-[a-z0-9]+)?$/.test(v.id as string)) return false;
  if (!str(v.title, LIMITS.title) || !str(v.description, LIMITS.description) || !str(v.createdAt, 40) || !str(v.workspaceId, 100)) return false;
  if (typeof v.status !== 'string' || !STATUSES.includes(v.status)) return false;
  if (!Array.isArray(v.items) || v.items.length > 60 || !v.items.every(isItem)) return false;
  if (!Array.isArray(v.tasks) || v.tasks.length > 60 || !v.tasks.every(isTask)) return false;
  if (!isRecord(v.createdFolders) || !Object.values(v.createdFolders).every((id) => str(id, 100))) return false;
  return v.fallback === undefined || typeof v.fallback === 'boolean';
}

function withoutPrototype(plan: Plan): Plan {
  const folders = Object.assign(Object.create(null) as Record<string, string>, plan.createdFolders);
  return { ...plan, createdFolders: folders };
}

/** readStoredPlans reads every valid stored plan into a map without a prototype; unreadable JSON is no plans. */
export function readStoredPlans(storage: PlanStorage): Record<string, Plan> {
  const plans = Object.create(null) as Record<string, Plan>;
  let raw: unknown;
  try {
    raw = JSON.parse(storage.getItem(PLANS_KEY) ?? '{}', safeReviver);
  } catch {
    return plans;
  }
  if (!isRecord(raw)) return plans;
  for (const [id, plan] of Object.entries(raw)) {
    if (isPlan(plan) && plan.id === id) plans[id] = withoutPrototype(plan);
  }
  return plans;
}

/**
 * storePlan writes one plan beside the others, dropping plans of workspaces that no longer
 * exist and all but the newest fifty. Throws when local storage refuses the write.
 */
export function storePlan(storage: PlanStorage, plan: Plan, liveWorkspaces?: ReadonlySet<string>): void {
  const plans = readStoredPlans(storage);
  plans[plan.id] = plan;
  const kept = Object.values(plans)
    .filter((p) => p.id === plan.id || !liveWorkspaces || liveWorkspaces.has(p.workspaceId))
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0))
    .slice(0, MAX_STORED_PLANS);
  if (!kept.includes(plan)) kept[kept.length - 1] = plan;
  const out: Record<string, Plan> = {};
  for (const p of kept) out[p.id] = p;
  storage.setItem(PLANS_KEY, JSON.stringify(out));
}

/** planMarkdown is the plan as the panel and the answer show it. */
export function planMarkdown(plan: Plan): string {
  const lines = [`# 📋 ${plan.title}`, ''];
  if (plan.description) lines.push(plan.description, '');
  lines.push('## 📁 Structure', '');
  const line = (item: PlanItem, icon: string, name: string) => {
    const depth = (item.path.match(/\//g) ?? []).length;
    return `${'  '.repeat(depth)}- ${icon} ${name}${item.description ? ` - ${item.description}` : ''}`;
  };
  const folders = plan.items.filter((i) => i.type === 'folder');
  const documents = plan.items.filter((i) => i.type === 'document');
  for (const f of folders) lines.push(line(f, f.icon || '📁', `**${f.name}**`));
  for (const d of documents) lines.push(line(d, '📄', d.name));
  lines.push('', '## ✅ Tasks', '');
  if (plan.tasks.length) for (const t of plan.tasks) lines.push(`- [${t.status === 'done' ? 'x' : ' '}] ${t.task}`);
  else lines.push(`- [ ] Create ${folders.length} folders`, `- [ ] Create ${documents.length} documents`);
  return lines.join('\n');
}
