// The studio's AI operations on the live canvas. Each one asks with a snapshot,
// then applies its result with a functional update of the map as it is by then:
// nodes deleted meanwhile are skipped, edits made meanwhile stay, and a studio
// that closed (another document opened) drops the result. Every change the
// assistant makes to the map is recorded in the history.

import { parseJsonObject, type AIService } from '../../ai';
import { styledEdge } from '../studio/canvasOps';
import type { StudioCanvas } from '../studio/StudioContext';
import type { CanvasEdge, CanvasNode } from '../model/types';
import { randomBase36 } from '../model/ids';
import { cleanText, LIMITS, readNumber, readStrings, type EnhanceMode, type NodeEnhancement, type NodeIdea } from './answers';
import { emptyChange, type MapChange, type MindmapHistory } from './history';
import { labelOf, snapshotOf, structureCounts, type MapSnapshot } from './mapText';
import type { MindmapAIService } from './MindmapAIService';
import { auditPrompt, reorganisePrompt } from './prompts';

export interface ToolDeps {
  canvas: StudioCanvas;
  mm: MindmapAIService;
  ai: Pick<AIService, 'generateContent'>;
  history: MindmapHistory;
  now?: () => number;
}

export const ENHANCE_CONCURRENCY = 4;
export const AI_EDGE_COLOR = '#3b82f6';

export function snapshotNow(canvas: StudioCanvas): MapSnapshot {
  const map = canvas.read();
  return snapshotOf(map.title, map.nodes, map.edges);
}

function uniqueId(base: string, taken: Set<string>): string {
  let id = base;
  for (let n = 2; taken.has(id); n++) id = `${base}-${n}`;
  taken.add(id);
  return id;
}

export interface ChildBatch {
  /** Null places unlinked nodes around (400, 300) (a map without nodes). */
  parentId: string | null;
  ideas: NodeIdea[];
  /** Horizontal offset of child i is (i − centre) × 250. */
  centre: number;
  /** Id of child i before it is made unique. */
  idFor: (i: number) => string;
}

/**
 * Adds children under their parents on the live map in one update and records
 * it; parents gone by then are skipped. Returns the ids created per parent.
 */
export function addChildren(deps: ToolDeps, batches: ChildBatch[], action: string, describe: (created: number, parents: number) => string): { created: string[]; parents: string[] } {
  const created: string[] = [];
  const parents: string[] = [];
  let change: MapChange | null = null;
  deps.canvas.update((map) => {
    const byId = new Map(map.nodes.map((n) => [n.id, n]));
    const taken = new Set(byId.keys());
    const takenEdges = new Set(map.edges.map((e) => e.id));
    const nodes: CanvasNode[] = [];
    const edges: CanvasEdge[] = [];
    const type = deps.canvas.edgeType();
    for (const batch of batches) {
      const parent = batch.parentId === null ? null : byId.get(batch.parentId);
      if (parent === undefined) continue;
      const origin = parent?.position ?? { x: 400, y: 300 };
      if (parent) parents.push(parent.id);
      batch.ideas.forEach((idea, i) => {
        const id = uniqueId(batch.idFor(i), taken);
        nodes.push({
          id,
          type: 'mindNode',
          position: { x: origin.x + (i - batch.centre) * 250, y: origin.y + 150 },
          data: { label: idea.label, ...(idea.description && { description: idea.description }) },
          ...(parent?.parentId && { parentId: parent.parentId, extent: 'parent' as const, expandParent: true }),
        });
        created.push(id);
        if (!parent) return;
        const edgeId = uniqueId(`edge-${parent.id}-${id}`, takenEdges);
        edges.push(styledEdge({ id: edgeId, source: parent.id, target: id, sourceHandle: 'source-bottom', targetHandle: 'target-top', animated: false }, { type, style: 'solid' }));
      });
    }
    if (nodes.length === 0) return map;
    change = { ...emptyChange(), added: { nodes, edges } };
    return { ...map, nodes: [...map.nodes, ...nodes], edges: [...map.edges, ...edges] };
  });
  if (change) deps.history.record(action, describe(created.length, parents.length), change, created);
  return { created, parents };
}

export interface ExpandResult {
  expanded: number;
  created: number;
  failed: number;
  stopped: boolean;
}

/** Children for every node with fewer than three, one request at a time; Stop keeps what came back. */
export async function expandAll(deps: ToolDeps, signal?: AbortSignal): Promise<ExpandResult> {
  const now = deps.now ?? Date.now;
  const snapshot = snapshotNow(deps.canvas);
  const outgoing = new Map<string, number>();
  for (const e of snapshot.edges) outgoing.set(e.source, (outgoing.get(e.source) ?? 0) + 1);
  const batches: ChildBatch[] = [];
  let failed = 0;
  let firstError: unknown = null;
  let stopped = false;
  for (const node of snapshot.nodes) {
    const k = outgoing.get(node.id) ?? 0;
    if (k >= 3) continue;
    if (signal?.aborted || deps.canvas.signal.aborted) {
      stopped = true;
      break;
    }
    try {
      const ideas = await deps.mm.generateChildNodes(node.id, snapshot, { count: 3 - k, style: 'concise', signal });
      const ms = now();
      batches.push({ parentId: node.id, ideas: ideas.slice(0, 3 - k), centre: 1, idFor: (i) => `node-${ms}-${node.id}-${i}` });
    } catch (error) {
      if (signal?.aborted) {
        stopped = true;
        break;
      }
      console.error(`❌ Failed to expand "${node.label}":`, error);
      failed++;
      firstError ??= error;
    }
  }
  if (batches.length === 0) {
    if (failed > 0) throw firstError;
    if (!stopped) console.log('All nodes already have sufficient children! 🎯');
    return { expanded: 0, created: 0, failed, stopped };
  }
  const { created, parents } = addChildren(deps, batches, 'expand', (n, p) => `Expanded ${p} nodes with ${n} new nodes`);
  return { expanded: parents.length, created: created.length, failed, stopped };
}

function firstWords(text: string, n: number): string {
  return text.split(/\s+/).filter(Boolean).slice(0, n).join(' ');
}

export type ConnectResult = { added: number; message?: string };

export async function autoConnect(deps: ToolDeps, signal?: AbortSignal): Promise<ConnectResult> {
  const snapshot = snapshotNow(deps.canvas);
  if (snapshot.nodes.length < 3) throw new Error('Need at least 3 nodes to suggest connections');
  let ideas;
  try {
    ideas = await deps.mm.suggestConnections(snapshot, 5, signal);
  } catch (error) {
    console.error('❌ Auto-connect failed:', error);
    throw error;
  }
  if (ideas.length === 0) return { added: 0, message: 'Your mindmap is already well-connected' };
  const ms = (deps.now ?? Date.now)();
  let change: MapChange | null = null;
  let added = 0;
  deps.canvas.update((map) => {
    const alive = new Set(map.nodes.map((n) => n.id));
    const pairs = new Set(map.edges.map((e) => `${e.source}\u0000${e.target}`));
    const ids = new Set(map.edges.map((e) => e.id));
    const edges: CanvasEdge[] = [];
    for (const idea of ideas) {
      const key = `${idea.source}\u0000${idea.target}`;
      if (!alive.has(idea.source) || !alive.has(idea.target) || pairs.has(key)) continue;
      pairs.add(key);
      const edge = {
        id: uniqueId(`edge-${idea.source}-${idea.target}-${ms}`, ids),
        source: idea.source,
        target: idea.target,
        type: 'default',
        label: firstWords(idea.reason, 3),
        labelStyle: { fill: AI_EDGE_COLOR, fontSize: 10, fontWeight: 600 },
        style: { stroke: AI_EDGE_COLOR, strokeWidth: 2, strokeDasharray: '5,5' },
        markerEnd: { type: 'arrowclosed', color: AI_EDGE_COLOR },
        animated: true,
        data: { aiGenerated: true, reason: idea.reason },
      } as CanvasEdge;
      edges.push(edge);
    }
    added = edges.length;
    if (edges.length === 0) return map;
    change = { ...emptyChange(), added: { nodes: [], edges } };
    return { ...map, edges: [...map.edges, ...edges] };
  });
  if (change) deps.history.record('connect', `Added ${added} AI connections`, change);
  return { added };
}

const RULE = '='.repeat(50);

function readObjectOrEmpty(text: string): Record<string, unknown> {
  try {
    return parseJsonObject(text);
  } catch {
    return {};
  }
}

export async function qualityAudit(deps: ToolDeps, signal?: AbortSignal): Promise<string> {
  const snapshot = snapshotNow(deps.canvas);
  if (snapshot.nodes.length === 0) throw new Error('No nodes to analyze');
  const counts = structureCounts(snapshot);
  try {
    const text = await deps.ai.generateContent(auditPrompt(snapshot), { temperature: 0.3, signal });
    return auditReport(readObjectOrEmpty(text), counts);
  } catch (error) {
    console.error('❌ Quality audit failed:', error);
    throw error;
  }
}

const SEVERITIES = new Set(['low', 'medium', 'high']);

export function auditReport(answer: Record<string, unknown>, counts: ReturnType<typeof structureCounts>): string {
  const score = readNumber(answer.score);
  const summary = cleanText(answer.summary, LIMITS.text);
  const strengths = readStrings(answer.strengths);
  const suggestions = readStrings(answer.suggestions);
  const issues: string[] = [];
  if (Array.isArray(answer.issues)) {
    for (const item of answer.issues.slice(0, LIMITS.listItems)) {
      if (!item || typeof item !== 'object') continue;
      const { severity, description } = item as Record<string, unknown>;
      const text = cleanText(description, LIMITS.text);
      if (!text) continue;
      const level = typeof severity === 'string' && SEVERITIES.has(severity.toLowerCase()) ? severity.toUpperCase() : 'LOW';
      issues.push(`  • [${level}] ${text}`);
    }
  }
  const lines = ['📊 QUALITY AUDIT REPORT', RULE, '', `SCORE: ${score ?? 'N/A'}/100`, '', 'SUMMARY:', summary || 'No summary available', ''];
  if (counts.roots) lines.push(`ROOT NODES: ${counts.roots}`);
  if (counts.leaves) lines.push(`LEAF NODES: ${counts.leaves}`);
  if (counts.orphans) lines.push(`⚠️ ORPHANED NODES: ${counts.orphans}`);
  if (counts.overloaded) lines.push(`⚠️ OVERLOADED NODES: ${counts.overloaded} (10+ children)`);
  if (counts.roots || counts.leaves || counts.orphans || counts.overloaded) lines.push('');
  lines.push('✅ STRENGTHS:', ...(strengths.length ? strengths.map((s) => `  • ${s}`) : ['  • Well-structured']), '');
  lines.push('⚠️ ISSUES:', ...(issues.length ? issues : ['  • None detected']), '');
  lines.push('💡 SUGGESTIONS:', ...(suggestions.length ? suggestions.map((s) => `  • ${s}`) : ['  • Keep up the good work!']));
  return lines.join('\n');
}

export const REORGANISE_FAILED = '❌ Failed to analyze structure. Please try again.';

export async function reorganise(deps: ToolDeps, signal?: AbortSignal): Promise<string> {
  const snapshot = snapshotNow(deps.canvas);
  if (snapshot.nodes.length < 5) throw new Error('Need at least 5 nodes to reorganize');
  const counts = structureCounts(snapshot);
  let text: string;
  try {
    text = await deps.ai.generateContent(reorganisePrompt(snapshot, counts), { temperature: 0.4, signal });
  } catch (error) {
    console.error('AI Action failed:', error);
    throw new Error(REORGANISE_FAILED);
  }
  let answer: Record<string, unknown>;
  try {
    answer = parseJsonObject(text);
  } catch {
    throw new Error(REORGANISE_FAILED);
  }
  return reorganiseReport(answer);
}

const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => !!x && typeof x === 'object' && !Array.isArray(x)).slice(0, LIMITS.listItems) : []);
const countOf = (v: unknown) => (Array.isArray(v) ? v.length : 0);

export function reorganiseReport(answer: Record<string, unknown>): string {
  const score = readNumber(answer.score);
  const groupings = list(answer.groupings);
  const merges = list(answer.merges);
  const moves = list(answer.moves);
  const section = (title: string, items: string[]) => [`${title} (${items.length}):`, ...(items.length ? items : ['  None suggested']), ''];
  return [
    '✨ REORGANIZATION SUGGESTIONS',
    RULE,
    '',
    `IMPROVEMENT SCORE: ${score ?? 'N/A'}/100`,
    '',
    'SUMMARY:',
    cleanText(answer.summary, LIMITS.text) || 'No major issues found',
    '',
    ...section('📊 GROUPINGS', groupings.map((g) => `  • "${cleanText(g.milestone, LIMITS.label) ?? ''}" - ${countOf(g.nodeIds)} nodes`)),
    ...section('🔗 MERGES', merges.map((m) => `  • Merge ${countOf(m.nodeIds)} nodes → "${cleanText(m.newLabel, LIMITS.label) ?? ''}"`)),
    ...section('↔️ MOVES', moves.map((m) => `  • Move node to different parent - ${cleanText(m.reason, LIMITS.reason) ?? ''}`)),
    'Note: Auto-apply coming soon! For now, use these suggestions manually.',
  ].join('\n');
}

export interface GoalResult {
  title: string;
  nodes: CanvasNode[];
  edges: CanvasEdge[];
}

export const GOAL_TOO_SHORT = 'Please provide a more detailed goal description';

export async function generateGoalMap(deps: ToolDeps, goal: string, signal?: AbortSignal): Promise<GoalResult> {
  if (goal.trim().length < 10) throw new Error(GOAL_TOO_SHORT);
  let map;
  try {
    map = await deps.mm.generateMindmapFromPrompt(goal, undefined, { depth: 3, style: 'detailed', signal });
  } catch (error) {
    console.error('❌ Goal generation failed:', error);
    throw error;
  }
  if (map.nodes.length === 0) throw new Error('Failed to generate mindmap. Please try a different goal');
  const type = deps.canvas.edgeType();
  return {
    title: map.title,
    nodes: map.nodes.map((n) => ({ id: n.id, type: 'mindNode', position: { x: 0, y: 0 }, data: { label: n.label, ...(n.description && { description: n.description }), level: n.level } })),
    edges: map.edges.map((e) => styledEdge({ id: `edge-${e.source}-${e.target}`, source: e.source, target: e.target, animated: false }, { type, style: 'solid' })),
  };
}

export const goalConfirmText = (result: GoalResult) => `🎯 AI generated a mindmap with ${result.nodes.length} nodes!\n\nTitle: ${result.title}\n\nThis will REPLACE your current mindmap. Continue?`;

/** Lays the generated map out as a tree and puts it in place of the map; undoable. */
export async function applyGoalMap(deps: ToolDeps, result: GoalResult): Promise<boolean> {
  const laid = await deps.canvas.layoutTree(result.nodes, result.edges);
  if (laid === null || deps.canvas.signal.aborted) return false;
  let change: MapChange | null = null;
  deps.canvas.update((map) => {
    change = { added: { nodes: laid, edges: result.edges }, removed: { nodes: map.nodes, edges: map.edges }, changed: [], title: { before: map.title, after: result.title } };
    return { title: result.title, nodes: laid, edges: result.edges };
  });
  if (!change) return false;
  deps.history.record('generate', `Generated "${result.title}" (${laid.length} nodes)`, change, laid.map((n) => n.id));
  deps.canvas.setLayoutMode('tree');
  return true;
}

/** Runs `task` over `items` with at most `limit` in flight; results in input order. */
export async function pool<T, R>(items: readonly T[], limit: number, task: (item: T) => Promise<R>): Promise<PromiseSettledResult<R>[]> {
  const out: PromiseSettledResult<R>[] = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      try {
        out[i] = { status: 'fulfilled', value: await task(items[i]) };
      } catch (reason) {
        out[i] = { status: 'rejected', reason };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return out;
}

export interface EnhanceOutcome {
  ok: number;
  total: number;
  enhanced: Array<{ id: string; label: string; description?: string }>;
  firstError: unknown;
}

/**
 * Enhances several nodes, four requests at a time, and merges the successful
 * answers (label and description only) into the live nodes in one update.
 */
export async function enhanceMany(deps: ToolDeps, ids: readonly string[], mode: EnhanceMode, action: string, describe: (n: number) => string, signal?: AbortSignal): Promise<EnhanceOutcome> {
  const snapshot = snapshotNow(deps.canvas);
  const settled = await pool(ids, ENHANCE_CONCURRENCY, (id) => deps.mm.enhanceNode(id, snapshot, mode, signal));
  const answers = new Map<string, NodeEnhancement>();
  let firstError: unknown = null;
  settled.forEach((r, i) => {
    if (r.status === 'fulfilled') answers.set(ids[i], r.value);
    else firstError ??= r.reason;
  });
  const enhanced: EnhanceOutcome['enhanced'] = [];
  let change: MapChange | null = null;
  if (answers.size > 0) {
    deps.canvas.update((map) => {
      const changed: MapChange['changed'] = [];
      const nodes = map.nodes.map((node) => {
        const answer = answers.get(node.id);
        if (!answer) return node;
        const before: Record<string, unknown> = {};
        const after: Record<string, unknown> = {};
        if (answer.label !== undefined) {
          before.label = node.data.label;
          after.label = answer.label;
        }
        if (answer.description !== undefined) {
          before.description = node.data.description;
          after.description = answer.description;
        }
        changed.push({ id: node.id, before, after });
        const data = { ...node.data, ...after };
        enhanced.push({ id: node.id, label: labelOf({ ...node, data }), description: data.description });
        return { ...node, data };
      });
      if (changed.length === 0) return map;
      change = { ...emptyChange(), changed };
      return { ...map, nodes };
    });
  }
  if (change) deps.history.record(action, describe(enhanced.length), change, enhanced.map((e) => e.id));
  return { ok: enhanced.length, total: ids.length, enhanced, firstError };
}

export const newId = (prefix: string, now: () => number = Date.now) => `${prefix}-${now()}-${randomBase36(9)}`;
