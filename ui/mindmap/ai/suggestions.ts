// Proposals for the next useful step on one node ("AI Enhance"). The first rule
// that applies wins; a node gets at most one proposal per 30 seconds, and a
// dismissed proposal stays away from that node until the page reloads.

import type { CanvasEdge, CanvasNode } from '../model/types';
import { labelOf } from './mapText';

export type SuggestionType = 'add-children' | 'enhance' | 'group' | 'fill-branch';

export interface Suggestion {
  id: string;
  type: SuggestionType;
  nodeId: string;
  message: string;
  icon: 'lightbulb' | 'plus' | 'sparkles' | 'branch' | 'alert';
  priority: 'low' | 'medium' | 'high';
  /** The chat message "Yes, do it! ✨" sends. */
  action: string;
}

export const SUGGESTION_THROTTLE_MS = 30_000;

function depthOf(id: string, firstParent: Map<string, string>): number {
  let depth = 0;
  const seen = new Set([id]);
  for (let p = firstParent.get(id); p !== undefined && !seen.has(p); p = firstParent.get(p)) {
    seen.add(p);
    depth++;
  }
  return depth;
}

export class MindmapSuggestionEngine {
  private readonly lastShown = new Map<string, number>();
  private readonly dismissed = new Set<string>();

  constructor(private readonly now: () => number = Date.now) {}

  detectForNode(nodeId: string, nodes: readonly CanvasNode[], edges: readonly CanvasEdge[]): Suggestion | null {
    const node = nodes.find((n) => n.id === nodeId);
    if (!node) return null;
    const last = this.lastShown.get(nodeId);
    const now = this.now();
    if (last !== undefined && now - last < SUGGESTION_THROTTLE_MS) return null;
    const label = labelOf(node);
    const children = edges.filter((e) => e.source === nodeId).length;
    const firstParent = new Map<string, string>();
    for (const e of edges) if (!firstParent.has(e.target)) firstParent.set(e.target, e.source);
    const parentId = firstParent.get(nodeId);
    const parent = parentId === undefined ? undefined : nodes.find((n) => n.id === parentId);
    const siblings = parentId === undefined ? 0 : edges.filter((e) => e.source === parentId && e.target !== nodeId).length;
    const rules: Array<[boolean, SuggestionType, Suggestion['icon'], Suggestion['priority'], string, string]> = [
      [children === 0, 'add-children', 'lightbulb', 'high', '💡 Add sub-topics to this node?', `Add 3 sub-topics to "${label}"`],
      [children === 1 || children === 2, 'add-children', 'plus', 'medium', `🌱 Expand "${label}" with more ideas?`, `Add 2 more to "${label}"`],
      [!node.data.description, 'enhance', 'sparkles', 'medium', '✨ Enhance this node with more detail?', `Enhance "${label}"`],
      [siblings >= 5 && parent !== undefined, 'group', 'alert', 'low', '📦 Too many items here. Group similar ones?', `Organize children of "${parent ? labelOf(parent) : ''}"`],
      [depthOf(nodeId, firstParent) >= 2 && children === 0, 'fill-branch', 'branch', 'low', '🤔 This branch looks empty. Fill it in?', `Add details to "${label}"`],
    ];
    for (const [applies, type, icon, priority, message, action] of rules) {
      if (!applies) continue;
      // Two rules share a type; the message tells them apart for dismissal.
      const key = `${type}-${nodeId}-${message}`;
      if (this.dismissed.has(key)) continue;
      this.lastShown.set(nodeId, now);
      return { id: `${type}-${nodeId}`, type, nodeId, message, icon, priority, action };
    }
    return null;
  }

  dismiss(suggestion: Suggestion) {
    this.dismissed.add(`${suggestion.type}-${suggestion.nodeId}-${suggestion.message}`);
  }
}

/** One per page load: dismissals last until reload. */
export const suggestionEngine = new MindmapSuggestionEngine();
