// The map chat: a brainstorming conversation that can turn its ideas into nodes,
// and a command mode that asks the model to read a typed command as one action.
// Replies are plain text; the panel draws them as text.

import { isRecord, NO_JSON_FOUND, parseJsonObject } from '../../ai';
import { cleanText, LIMITS, readStrings, type EnhanceMode } from './answers';
import { addChildren, enhanceMany, qualityAudit, reorganise, snapshotNow, type ToolDeps } from './ops';
import { labelOf } from './mapText';
import type { CanvasNode } from '../model/types';

export type ChatMode = 'brainstorm' | 'command';

export interface ChatMessage {
  role: 'user' | 'ai';
  content: string;
}

export const BRAINSTORM_TRIGGERS = ['add them', 'add these', 'add it', 'create nodes', 'make the mindmap', "let's do it", 'sounds good', 'yes add', 'add to mindmap', 'create it'];

const PLURAL = /\b(them|these|those|they)\b/i;
const SINGULAR = /\b(it|that|this)\b/i;

export interface ActionRecord {
  timestamp: number;
  action: string;
  targetNodes: string[];
  description: string;
}

/** What the conversation has been about: the nodes last added, changed or deleted, and the focus. */
export class MindmapChatContext {
  lastAddedNodes: string[] = [];
  lastModifiedNodes: string[] = [];
  lastDeletedNodes: string[] = [];
  lastSelectedNode: string | null = null;
  actionHistory: ActionRecord[] = [];
  activeFocus: { nodeIds: string[]; topic: string; timestamp: number } | null = null;

  record(action: 'add' | 'modify' | 'delete' | string, nodeIds: string[], description: string, topic?: string) {
    const timestamp = Date.now();
    this.actionHistory.unshift({ timestamp, action, targetNodes: nodeIds, description });
    this.actionHistory.length = Math.min(this.actionHistory.length, 10);
    if (action === 'add') this.lastAddedNodes = nodeIds;
    if (action === 'modify') this.lastModifiedNodes = nodeIds;
    if (action === 'delete') this.lastDeletedNodes = nodeIds;
    if (action === 'add' || action === 'modify') this.activeFocus = { nodeIds, topic: topic ?? description, timestamp };
  }

  /** The nodes a pronoun in the message points at; none without a pronoun. */
  resolve(message: string): string[] {
    if (PLURAL.test(message)) return this.lastModifiedNodes.length ? this.lastModifiedNodes : this.lastAddedNodes;
    if (SINGULAR.test(message)) {
      if (this.lastSelectedNode) return [this.lastSelectedNode];
      if (this.lastModifiedNodes.length === 1) return this.lastModifiedNodes;
      if (this.lastAddedNodes.length) return [this.lastAddedNodes[0]];
    }
    return [];
  }

  summary(labelFor: (id: string) => string): string {
    const labels = (ids: string[]) => ids.map(labelFor).join(', ');
    const parts: string[] = [];
    if (this.activeFocus) parts.push(`🎯 Active Focus: ${this.activeFocus.topic} (${labels(this.activeFocus.nodeIds)})`);
    if (this.lastAddedNodes.length) parts.push(`➕ Last Added: ${labels(this.lastAddedNodes)} (${this.lastAddedNodes.length} nodes)`);
    if (this.lastModifiedNodes.length) parts.push(`✏️ Last Modified: ${labels(this.lastModifiedNodes)} (${this.lastModifiedNodes.length} nodes)`);
    if (this.actionHistory.length) parts.push('📜 Recent Actions:', ...this.actionHistory.slice(0, 3).map((a) => `- ${a.action}: ${a.description}`));
    return parts.length ? parts.join('\n') : 'No active context';
  }
}

/** One per page load. */
export const chatContext = new MindmapChatContext();

export interface BrainstormState {
  memory: string[];
  target: string | null;
}

export interface ChatDeps extends ToolDeps {
  context: MindmapChatContext;
  post(text: string): void;
}

function labelMap(nodes: readonly CanvasNode[]) {
  return new Map(nodes.map((n) => [n.id, labelOf(n)]));
}

function firstRoot(nodes: readonly CanvasNode[], edges: ReadonlyArray<{ target: string }>): CanvasNode | undefined {
  const targets = new Set(edges.map((e) => e.target));
  return nodes.find((n) => !targets.has(n.id)) ?? nodes[0];
}

export function brainstormPrompt(title: string, labels: string[], target: string | null, memory: string[], message: string): string {
  return [
    'You are a brainstorming partner for mindmap creation. Have a natural conversation like ChatGPT.',
    '',
    `Mindmap: "${title}" (${labels.length} nodes)`,
    `Existing nodes: ${labels.join(', ')}`,
    ...(target ? [`🎯 Currently discussing: "${target}"`] : []),
    '',
    'Conversation so far:',
    ...memory.slice(-5),
    '',
    `User: "${message}"`,
    '',
    'YOUR ROLE:',
    '- Ask clarifying questions to understand what they want',
    '- Suggest 5-7 specific, actionable ideas',
    '- Discuss and refine ideas together',
    '- Be conversational and friendly',
    '- DO NOT add nodes yet - just brainstorm',
    '- If the user mentions a node name, remember it for later',
    '',
    'HOW TO SUGGEST IDEAS:',
    '- Number the ideas so they are easy to refer to',
    '- Keep each idea short and specific',
    '- Ask which ones they like',
    '',
    'Keep responses concise (3-5 sentences) unless providing a list of ideas.',
    '',
    'IMPORTANT: Do NOT include JSON or commands. Just have a natural conversation.',
  ].join('\n');
}

export function extractionPrompt(memory: string[], message: string, target: string | null): string {
  return [
    'Based on our conversation, extract the key ideas that should be added to the mindmap.',
    '',
    'Conversation:',
    ...memory.slice(-5),
    '',
    `User: "${message}"`,
    ...(target ? ['', `🎯 IMPORTANT: We were discussing the "${target}" node. Add ideas UNDER this node!`] : []),
    '',
    'Respond with JSON only:',
    '{',
    '  "action": "add",',
    `  "target": "${target ?? 'root'}",`,
    '  "details": {"count": 5, "topics": ["idea 1", "idea 2"], "topic": "overall theme"},',
    '  "response": "Short confirmation"',
    '}',
  ].join('\n');
}

/** One brainstorm turn; the reply is posted. */
export async function brainstorm(deps: ChatDeps, state: BrainstormState, message: string, signal?: AbortSignal): Promise<void> {
  try {
    const lower = message.toLowerCase();
    if (BRAINSTORM_TRIGGERS.some((t) => lower.includes(t))) {
      const text = await deps.ai.generateContent(extractionPrompt(state.memory, message, state.target), { temperature: 0.3, signal });
      let answer: Record<string, unknown>;
      try {
        answer = parseJsonObject(text, { stripFences: true });
      } catch {
        return;
      }
      const details = isRecord(answer.details) ? answer.details : {};
      const topics = readStrings(details.topics, LIMITS.topics, LIMITS.label);
      if (topics.length === 0) return;
      const target = (cleanText(answer.target, LIMITS.label) || state.target || 'root').toLowerCase();
      const map = deps.canvas.read();
      const parent = map.nodes.find((n) => labelOf(n).toLowerCase() === target) ?? firstRoot(map.nodes, map.edges);
      const ms = (deps.now ?? Date.now)();
      const n = topics.length;
      const { created } = addChildren(deps, [{ parentId: parent?.id ?? null, ideas: topics.map((t) => ({ label: t, description: '' })), centre: Math.floor(n / 2), idFor: (i) => `node-${ms}-${i}` }], 'add', (c) => `Added ${c} nodes to "${parent ? labelOf(parent) : 'map'}"`);
      if (created.length === 0) return;
      deps.context.record('add', created, `Added ${created.length} nodes to "${parent ? labelOf(parent) : 'map'}"`, cleanText(details.topic, LIMITS.label));
      deps.post([`✅ Great! I've added ${created.length} nodes under "${parent ? labelOf(parent) : 'the map'}":`, '', ...topics.slice(0, created.length).map((t) => `• ${t}`), '', 'What would you like to explore next?'].join('\n'));
      state.memory = [];
      state.target = null;
      return;
    }
    const map = deps.canvas.read();
    const labels = map.nodes.map(labelOf).filter(Boolean);
    const mentioned = labels.find((l) => lower.includes(l.toLowerCase()));
    if (mentioned) state.target = mentioned;
    const prompt = brainstormPrompt(map.title, labels, state.target, state.memory, message);
    const reply = await deps.ai.generateContent(prompt, { systemPrompt: prompt, temperature: 0.7, signal });
    deps.post(reply);
    state.memory.push(`User: ${message}`, `AI: ${reply}`);
  } catch (error) {
    deps.post(`❌ Sorry, I encountered an error: ${error instanceof Error ? error.message : String(error)}`);
  }
}

export function commandPrompt(message: string, title: string, labels: string[], edgeCount: number, contextSummary: string): string {
  const pronoun = PLURAL.test(message) || SINGULAR.test(message);
  return [
    'Parse this mindmap command and determine the action. BE ACTION-ORIENTED! Support MULTI-NODE operations and CONTEXT-AWARE pronouns.',
    '',
    `Command: "${message}"`,
    '',
    `Mindmap: "${title}"`,
    `Nodes: ${labels.length}`,
    `Connections: ${edgeCount}`,
    '',
    'EXISTING NODE LABELS:',
    labels.join(', '),
    '',
    'CONVERSATION CONTEXT:',
    contextSummary,
    ...(pronoun ? ['', '⚠️ PRONOUN DETECTED: User is referring to previous nodes. Use conversation context to resolve "them", "it", "these".'] : []),
    '',
    'Respond with JSON:',
    '{',
    '  "action": "add|modify|analyze|organize|query",',
    '  "target": "exact node label | root | none | all | pattern:<keyword> | context",',
    '  "isMultiNode": false,',
    '  "useContext": false,',
    '  "details": {"count": 3, "topic": "", "newLabel": "", "changes": "", "pattern": "", "reason": ""},',
    '  "response": "Short confirmation for the user"',
    '}',
    '',
    'RULES:',
    '1. Use EXACT node labels from the list above as target',
    '2. "enhance", "improve", "enrich", "make better" → action "modify"',
    '3. "add", "create", "insert" → action "add"',
    '4. Analysis or questions → action "analyze" or "query"',
    '5. Keep the response short',
    '6. No node named → target "root"',
    '7. "all X nodes", "each X", "every X" → target "pattern:X", isMultiNode true',
    '8. "all nodes" → target "all", isMultiNode true',
    '9. "them", "these", "those" → target "context", isMultiNode true, useContext true',
    '10. "it", "this", "that" → target "context", isMultiNode false, useContext true',
    '',
    'EXAMPLES:',
    '"Add 3 ideas to Marketing" → {"action": "add", "target": "Marketing", "details": {"count": 3}}',
    '"Enhance all research nodes" → {"action": "modify", "target": "pattern:research", "isMultiNode": true}',
    '"Improve all nodes" → {"action": "modify", "target": "all", "isMultiNode": true}',
    '"Make them more creative" → {"action": "modify", "target": "context", "isMultiNode": true, "useContext": true, "details": {"changes": "more creative"}}',
    '"Enhance it" → {"action": "modify", "target": "context", "isMultiNode": false, "useContext": true}',
    '"How balanced is my map?" → {"action": "analyze", "target": "none"}',
  ].join('\n');
}

interface Command {
  action: string;
  target: string;
  isMultiNode: boolean;
  useContext: boolean;
  count: number;
  topic?: string;
  pattern?: string;
  changes: string;
  response: string;
}

function readCommand(value: Record<string, unknown>): Command {
  const details = isRecord(value.details) ? value.details : {};
  const count = typeof details.count === 'number' && Number.isFinite(details.count) ? Math.max(1, Math.min(LIMITS.children, Math.floor(details.count))) : 3;
  return {
    action: cleanText(value.action, 20) ?? '',
    target: cleanText(value.target, LIMITS.label) ?? '',
    isMultiNode: value.isMultiNode === true,
    useContext: value.useContext === true,
    count,
    topic: cleanText(details.topic, LIMITS.label) || undefined,
    pattern: cleanText(details.pattern, LIMITS.label) || undefined,
    changes: cleanText(details.changes, LIMITS.label) ?? '',
    response: cleanText(value.response, LIMITS.text) ?? '',
  };
}

const QUOTED = /"([^"]+)"/;

/** The node a command names: the picked node first, then the first quoted label, then a label containing the target. */
function findNode(nodes: readonly CanvasNode[], message: string, target: string, pickedId: string | undefined): CanvasNode | undefined {
  if (pickedId) {
    const picked = nodes.find((n) => n.id === pickedId);
    if (picked) return picked;
  }
  const quoted = QUOTED.exec(message)?.[1];
  if (quoted) {
    const exact = nodes.find((n) => labelOf(n) === quoted);
    if (exact) return exact;
  }
  const t = target.toLowerCase();
  return t ? nodes.find((n) => labelOf(n).toLowerCase().includes(t)) : undefined;
}

const firstThree = (labels: string[]) => labels.slice(0, 3).join(', ');

/** One command turn: the model reads the command, then the action runs and posts its replies. */
export async function runCommand(deps: ChatDeps, message: string, pickedId?: string, signal?: AbortSignal): Promise<void> {
  try {
    const map = deps.canvas.read();
    const labels = labelMap(map.nodes);
    const text = await deps.ai.generateContent(commandPrompt(message, map.title, map.nodes.map(labelOf), map.edges.length, deps.context.summary((id) => labels.get(id) ?? id)), { temperature: 0.3, signal });
    const command = readCommand(parseJsonObject(text, { stripFences: true, notFoundMessage: NO_JSON_FOUND }));
    const live = () => deps.canvas.read();
    const enhanceMode: EnhanceMode = /creativ/i.test(command.changes) ? 'description' : 'both';
    switch (command.action) {
      case 'add': {
        const nodes = live().nodes;
        let node = findNode(nodes, message, command.target, pickedId);
        if (!node && ['all', 'none', 'root', ''].includes(command.target.toLowerCase())) node = firstRoot(nodes, live().edges);
        if (!node) return deps.post(`❌ Couldn't find node "${command.target}". Try using / to select a node precisely.`);
        const ideas = await deps.mm.generateChildNodes(node.id, snapshotNow(deps.canvas), { count: command.count, focus: command.topic, signal });
        const ms = (deps.now ?? Date.now)();
        const label = labelOf(node);
        const { created } = addChildren(deps, [{ parentId: node.id, ideas, centre: 1, idFor: (i) => `node-${ms}-${i}` }], 'add', (n) => `Added ${n} nodes to "${label}"`);
        deps.context.record('add', created, `Added ${created.length} nodes to "${label}"`, command.topic);
        return deps.post(`✅ ${command.response}\n\nAdded ${created.length} new nodes!`);
      }
      case 'modify': {
        if (command.useContext) {
          const ids = deps.context.resolve(message);
          if (ids.length === 0) return deps.post("❌ I don't have any recent context to work with. Try being more specific or adding/modifying nodes first.");
          const present = new Map(live().nodes.map((n) => [n.id, n]));
          const alive = ids.filter((id) => present.has(id));
          if (alive.length === 0) return deps.post('❌ The nodes I was working with seem to have been deleted.');
          deps.post(`🔄 ${command.response}\n\nWorking on: ${firstThree(alive.map((id) => labelOf(present.get(id)!)))}...`);
          const out = await enhanceMany(deps, alive, enhanceMode, 'modify', (n) => `Enhanced ${n} nodes (context)`, signal);
          deps.context.record('modify', out.enhanced.map((e) => e.id), `Enhanced ${out.ok} nodes (context)`);
          return deps.post(`✅ Enhanced ${out.ok}/${alive.length} nodes!`);
        }
        if (command.isMultiNode) {
          const nodes = live().nodes;
          const pattern = command.target.toLowerCase() === 'all' ? null : command.target.startsWith('pattern:') ? command.target.slice('pattern:'.length) : (command.pattern ?? command.target);
          const chosen = pattern === null ? nodes : nodes.filter((n) => labelOf(n).toLowerCase().includes(pattern.toLowerCase()));
          if (chosen.length === 0) return deps.post(`❌ No nodes found matching "${pattern}".`);
          deps.post(`🔄 ${command.response}\n\nEnhancing ${chosen.length} nodes...`);
          const out = await enhanceMany(deps, chosen.map((n) => n.id), enhanceMode, 'modify', (n) => `Enhanced ${n} nodes (multi)`, signal);
          deps.context.record('modify', out.enhanced.map((e) => e.id), `Enhanced ${out.ok} nodes (multi)`);
          return deps.post(`✅ Enhanced ${out.ok}/${chosen.length} nodes!\n\n📊 Updated: ${firstThree(out.enhanced.map((e) => e.label))}...`);
        }
        const node = findNode(live().nodes, message, command.target, pickedId);
        if (!node) return deps.post(`❌ Couldn't find node "${command.target}". Try using / to select a node precisely.`);
        deps.post(`🔄 ${command.response}`);
        const out = await enhanceMany(deps, [node.id], enhanceMode, 'modify', () => `Enhanced "${labelOf(node)}"`, signal);
        if (out.ok === 0) throw out.firstError ?? new Error(`Node ${node.id} not found`);
        deps.context.record('modify', [node.id], `Enhanced "${labelOf(node)}"`);
        const result = out.enhanced[0];
        return deps.post(`✅ Enhanced "${result.label}"!\n\n📝 ${result.description || 'Updated with richer content.'}`);
      }
      case 'analyze':
        deps.post('📊 Running quality audit...');
        return deps.post(await qualityAudit(deps, signal));
      case 'organize':
        deps.post('✨ Analyzing structure for reorganization...');
        return deps.post(await reorganise(deps, signal));
      case 'query':
        return deps.post(command.response);
      default:
        return deps.post(command.response || 'Command received, but not yet implemented!');
    }
  } catch (error) {
    console.error('Chat command failed:', error);
    const text = error instanceof Error ? error.message : String(error);
    deps.post(['❌ Failed to understand command.', '', `Error: ${text}`, '', 'Please try:', '• Using / to select a node', '• Being more specific', '• Check console for details'].join('\n'));
  }
}
