// Reading a planner's answer into plan items. The answer is model text, partly built from
// documents the user mentioned, so nothing in it is trusted: every field is bounded, every
// path must be a short slug path, every name is cleaned like a typed title, and a plan
// larger than the agent will ever create is refused whole.

import { isRecord } from '../json/jsonInText';
import { sanitizeEntryName } from '../../data/names';

export type PlanItemType = 'folder' | 'document';
export type PlanItemAction = 'create' | 'update' | 'skip';

export interface PlanItem {
  id: string;
  type: PlanItemType;
  path: string;
  name: string;
  description: string;
  icon: string;
  action: PlanItemAction;
  // Why the item is shown but will not be created; absent for a valid item.
  problem?: string;
}

export const MAX_PLAN_FOLDERS = 10;
export const MAX_PLAN_DOCUMENTS = 25;
export const MAX_PATH_DEPTH = 4;

// Longest accepted texts, in characters.
export const LIMITS = { title: 200, description: 2000, itemDescription: 1000, name: 200, path: 300, icon: 16, reason: 500 } as const;

const SEGMENT = /^[a-z0-9][a-z0-9-]{0,63}$/;
const TYPES: readonly string[] = ['folder', 'document'];
const ACTIONS: readonly string[] = ['create', 'update', 'skip'];

export const tooManyItems = (n: number) => `This plan has too many items (${n}); ask for a smaller set.`;

/** normalisePath lower-cases a path and turns spaces into hyphens; null when a segment is not a plain slug. */
export function normalisePath(raw: string): string | null {
  const path = raw.trim().toLowerCase().replace(/\s+/g, '-');
  if (!path || path.startsWith('/')) return null;
  const segments = path.split('/');
  if (segments.length > MAX_PATH_DEPTH) return null;
  return segments.every((s) => SEGMENT.test(s)) ? path : null;
}

const slugOf = (name: string) =>
  name
    .toLowerCase()
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9-]/g, '')
    .replace(/^-+/, '')
    .slice(0, 64);

/** parentPath is the path without its last segment; null for a single segment. */
export function parentPath(path: string): string | null {
  const cut = path.lastIndexOf('/');
  return cut < 0 ? null : path.slice(0, cut);
}

const text = (v: unknown, max: number): string | false => (v === undefined || v === null ? '' : typeof v === 'string' && v.length <= max ? v : false);

/** readPlanItem checks one entry of a planner's list; invalid fields make it a shown, uncreated item. */
export function readPlanItem(raw: unknown, index: number): PlanItem {
  const id = `item-${index}`;
  const invalid = (problem: string): PlanItem => ({ id, type: 'document', path: '', name: `Item ${index + 1}`, description: '', icon: '📄', action: 'create', problem });
  if (!isRecord(raw)) return invalid('not an object');
  const type = raw.type;
  if (typeof type !== 'string' || !TYPES.includes(type)) return invalid('unknown type');
  const action = raw.action === undefined ? 'create' : raw.action;
  if (typeof action !== 'string' || !ACTIONS.includes(action)) return invalid('unknown action');
  const name = text(raw.name ?? raw.title, LIMITS.name);
  const path = text(raw.path, LIMITS.path);
  const description = text(raw.description ?? raw.reason, LIMITS.itemDescription);
  const icon = text(raw.icon, LIMITS.icon);
  if (name === false || path === false || description === false || icon === false) return invalid('a field is too long or not text');

  const cleanName = sanitizeEntryName(name);
  const wantedPath = path || slugOf(cleanName);
  const normal = normalisePath(wantedPath);
  const item: PlanItem = {
    id,
    type: type as PlanItemType,
    path: normal ?? wantedPath.slice(0, 80),
    name: cleanName || sanitizeEntryName(normal?.split('/').pop() ?? '') || `Item ${index + 1}`,
    description,
    icon: icon || (type === 'folder' ? '📁' : '📄'),
    action: action as PlanItemAction,
  };
  if (normal === null) item.problem = 'path is not a plain folder path';
  else if (!cleanName && !path) item.problem = 'no name';
  return item;
}

export type PlanItemsResult = { ok: true; items: PlanItem[] } | { ok: false; error: string };

/**
 * readPlanItems reads a planner's list: refused whole when it names more folders or documents
 * than a plan may hold; a folder path given twice keeps its first item.
 */
export function readPlanItems(list: readonly unknown[]): PlanItemsResult {
  const folders = list.filter((r) => isRecord(r) && r.type === 'folder').length;
  const documents = list.length - folders;
  if (folders > MAX_PLAN_FOLDERS || documents > MAX_PLAN_DOCUMENTS) return { ok: false, error: tooManyItems(list.length) };
  const items = list.map(readPlanItem);
  const folderPaths = new Set<string>();
  for (const item of items) {
    if (item.type !== 'folder' || item.problem) continue;
    if (folderPaths.has(item.path)) item.problem = 'folder path given twice';
    folderPaths.add(item.path);
  }
  return { ok: true, items };
}

/** willCreate says whether accepting the plan creates this item: valid and not skipped. */
export const willCreate = (item: PlanItem) => !item.problem && item.action !== 'skip';
