import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeAiService, type FakeAiReply, type FakeAiRequest } from '../../ai/testing/fakeAi';
import { brainstorm, MindmapChatContext, runCommand, type BrainstormState, type ChatDeps } from './chat';
import { MindmapHistory, revertChange } from './history';
import { MindmapAIService } from './MindmapAIService';
import { edge, memoryCanvas, node } from './testing';
import { MindmapSuggestionEngine, SUGGESTION_THROTTLE_MS } from './suggestions';
import type { LiveMap } from '../studio/StudioContext';

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

const MAP: LiveMap = {
  title: 'Launch',
  nodes: [node('root', 'Launch', {}, 0, 0), node('mp', 'Marketing Phase', {}, 500, 0), node('mpx', 'Marketing Phase Extras', {}, 900, 0), node('q', 'Say "hi"', {}, 0, 500)],
  edges: [edge('root', 'mp'), edge('root', 'mpx')],
};

type Route = (req: FakeAiRequest) => FakeAiReply;

function setup(route: Route, map: LiveMap = MAP) {
  const fake = fakeAiService(route);
  const mem = memoryCanvas(map);
  const history = new MindmapHistory();
  const posts: string[] = [];
  let ms = 5000;
  const deps: ChatDeps = { canvas: mem.canvas, ai: fake.service, mm: new MindmapAIService(fake.service), history, context: new MindmapChatContext(), post: (t) => posts.push(t), now: () => ms++ };
  return { ...fake, mem, history, posts, deps };
}

const isCommand = (r: FakeAiRequest) => r.prompt.startsWith('Parse this mindmap command');
const isChildren = (r: FakeAiRequest) => r.prompt.startsWith('You are a mindmap expansion expert');
const isEnhance = (r: FakeAiRequest) => r.prompt.startsWith('You are a mindmap refinement expert');
const kids = (n: number, tag: string) => JSON.stringify(Array.from({ length: n }, (_, i) => ({ label: `${tag} ${i}` })));

describe('command mode', () => {
  it('a quoted label targets exactly that node even when another label contains it', async () => {
    const { deps, mem, posts, requests } = setup((r) => (isCommand(r) ? '```json\n{"action":"add","target":"Marketing Phase Extras","details":{"count":2},"response":"On it"}\n```' : kids(2, 'Idea')));
    await runCommand(deps, 'Add 2 ideas to "Marketing Phase"');
    expect(mem.map.edges.filter((e) => e.source === 'mp')).toHaveLength(2);
    expect(mem.map.edges.filter((e) => e.source === 'mpx')).toHaveLength(0);
    expect(posts).toEqual(['✅ On it\n\nAdded 2 new nodes!']);
    expect(requests.filter(isChildren)[0].prompt).toContain('for "Marketing Phase" that:');
    const cmd = requests[0];
    expect(cmd.temperature).toBe(0.3);
    expect(cmd.prompt).toContain('EXISTING NODE LABELS:\nLaunch, Marketing Phase, Marketing Phase Extras, Say "hi"\n\nCONVERSATION CONTEXT:\nNo active context');
    expect(cmd.prompt).not.toContain('PRONOUN DETECTED');
  });

  it('a picked node is found by id, whatever quotes its label holds', async () => {
    const { deps, mem } = setup((r) => (isCommand(r) ? '{"action":"add","target":"Say","details":{"count":1},"response":"ok"}' : kids(1, 'Kid')));
    await runCommand(deps, 'Add 1 idea to "Say "hi""', 'q');
    expect(mem.map.edges.filter((e) => e.source === 'q')).toHaveLength(1);
  });

  it('"Enhance them" right after an add enhances the nodes just added; undo of the add then removes only them', async () => {
    const { deps, mem, posts, requests, history } = setup((r) => {
      if (isCommand(r)) return r.prompt.includes('Enhance them') ? '{"action":"modify","target":"context","isMultiNode":true,"useContext":true,"details":{"changes":"richer"},"response":"Sure"}' : '{"action":"add","target":"Launch","details":{"count":2},"response":"Added"}';
      if (isChildren(r)) return kids(2, 'New');
      return '{"label":"Better","description":"Richer"}';
    });
    await runCommand(deps, 'Add two ideas to Launch');
    const added = deps.context.lastAddedNodes;
    expect(added).toHaveLength(2);
    await runCommand(deps, 'Enhance them please');
    expect(requests.find((r) => isCommand(r) && r.prompt.includes('Enhance them'))!.prompt).toContain('⚠️ PRONOUN DETECTED');
    expect(requests.find((r) => isCommand(r) && r.prompt.includes('Enhance them'))!.prompt).toContain('➕ Last Added: New 0, New 1 (2 nodes)');
    expect(requests.filter(isEnhance)).toHaveLength(2);
    expect(mem.map.nodes.filter((n) => added.includes(n.id)).map((n) => n.data.label)).toEqual(['Better', 'Better']);
    expect(posts.slice(-2)).toEqual(['🔄 Sure\n\nWorking on: New 0, New 1...', '✅ Enhanced 2/2 nodes!']);
    // A manual node, then undo twice: the enhancement, then the add; the manual node stays.
    mem.canvas.update((m) => ({ ...m, nodes: [...m.nodes, node('manual', 'Manual')] }));
    mem.canvas.update((m) => revertChange(m, history.undo()!.change));
    mem.canvas.update((m) => revertChange(m, history.undo()!.change));
    expect(mem.map.nodes.map((n) => n.id)).toEqual(['root', 'mp', 'mpx', 'q', 'manual']);
    expect(mem.map.edges).toEqual(MAP.edges);
  });

  it('two commands in flight both land', async () => {
    let open!: () => void;
    const gate = new Promise<void>((r) => (open = r));
    const { deps, mem } = setup(async (r) => {
      if (isCommand(r)) return r.prompt.includes('Launch') && r.prompt.includes('Command: "Add to Launch') ? '{"action":"add","target":"Launch","details":{"count":1},"response":"a"}' : '{"action":"add","target":"Marketing Phase Extras","details":{"count":1},"response":"b"}';
      if (r.prompt.includes('for "Launch"')) await gate;
      return kids(1, 'K');
    });
    const first = runCommand(deps, 'Add to Launch now');
    const second = runCommand(deps, 'Add to extras now');
    await second;
    open();
    await first;
    expect(mem.map.edges.filter((e) => e.source === 'root')).toHaveLength(3);
    expect(mem.map.edges.filter((e) => e.source === 'mpx')).toHaveLength(1);
    expect(new Set(mem.map.nodes.map((n) => n.id)).size).toBe(6);
  });

  it.each<[string, string, string]>([
    ['no JSON', 'I am not sure.', '❌ Failed to understand command.\n\nError: No JSON found in AI response\n\nPlease try:\n• Using / to select a node\n• Being more specific\n• Check console for details'],
    ['no context', '{"action":"modify","target":"context","useContext":true,"response":"x"}', "❌ I don't have any recent context to work with. Try being more specific or adding/modifying nodes first."],
    ['no pattern match', '{"action":"modify","target":"pattern:finance","isMultiNode":true,"response":"x"}', '❌ No nodes found matching "finance".'],
    ['unknown node', '{"action":"add","target":"Nowhere","response":"x"}', '❌ Couldn\'t find node "Nowhere". Try using / to select a node precisely.'],
    ['query', '{"action":"query","target":"none","response":"You have 4 nodes."}', 'You have 4 nodes.'],
    ['unknown action', '{"action":"delete","target":"none"}', 'Command received, but not yet implemented!'],
  ])('replies: %s', async (_name, answer, reply) => {
    const { deps, posts } = setup((r) => (isCommand(r) ? answer : '[]'));
    await runCommand(deps, 'Do something with it');
    expect(posts).toEqual([reply]);
  });
});

describe('brainstorm mode', () => {
  it('talks with the prompt as system prompt, remembers the target, then adds the extracted ideas under it', async () => {
    const { deps, posts, requests, mem } = setup((r) => {
      if (r.prompt.startsWith('Based on our conversation')) return 'Here:\n```json\n{"action":"add","target":"Marketing Phase","details":{"topics":["Ads","PR","<b>Events</b>"]},"response":"ok"}\n```';
      return 'How about ads, PR and events?';
    });
    const state: BrainstormState = { memory: [], target: null };
    await brainstorm(deps, state, 'Ideas for the marketing phase?');
    const talk = requests[0];
    expect(talk.system).toBe(talk.prompt);
    expect(talk.temperature).toBe(0.7);
    expect(talk.prompt).toContain('🎯 Currently discussing: "Marketing Phase"');
    expect(talk.prompt).toContain('User: "Ideas for the marketing phase?"');
    expect(state.memory).toEqual(['User: Ideas for the marketing phase?', 'AI: How about ads, PR and events?']);
    await brainstorm(deps, state, 'Sounds good, add them');
    const extract = requests[1];
    expect(extract.temperature).toBe(0.3);
    expect(extract.prompt).toContain('🎯 IMPORTANT: We were discussing the "Marketing Phase" node. Add ideas UNDER this node!');
    const kidsOf = mem.map.edges.filter((e) => e.source === 'mp').map((e) => mem.map.nodes.find((n) => n.id === e.target)!);
    expect(kidsOf.map((n) => [n.data.label, n.position])).toEqual([
      ['Ads', { x: 250, y: 150 }],
      ['PR', { x: 500, y: 150 }],
      ['<b>Events</b>', { x: 750, y: 150 }],
    ]);
    expect(posts[1]).toBe('✅ Great! I\'ve added 3 nodes under "Marketing Phase":\n\n• Ads\n• PR\n• <b>Events</b>\n\nWhat would you like to explore next?');
    expect(state).toEqual({ memory: [], target: null });
  });

  it('reports errors with the client message', async () => {
    const { deps, posts } = setup(() => ({ status: 429, body: {} }));
    await brainstorm(deps, { memory: [], target: null }, 'Tell me more');
    expect(posts).toEqual(['❌ Sorry, I encountered an error: You are sending requests too quickly. Please wait a moment and try again.']);
  });
});

describe('suggestions', () => {
  it('first rule that applies; 30-second throttle; a dismissed proposal stays away for that node', () => {
    let now = 0;
    const engine = new MindmapSuggestionEngine(() => now);
    const nodes = [node('r', 'Root', { description: 'd' }), node('a', 'A'), node('b', 'B')];
    const edges = [edge('r', 'a')];
    const first = engine.detectForNode('r', nodes, edges)!;
    expect([first.id, first.message, first.action]).toEqual(['add-children-r', '🌱 Expand "Root" with more ideas?', 'Add 2 more to "Root"']);
    expect(engine.detectForNode('r', nodes, edges)).toBeNull();
    engine.dismiss(first);
    now += SUGGESTION_THROTTLE_MS - 1;
    expect(engine.detectForNode('r', nodes, edges)).toBeNull();
    now += 1;
    // The dismissed proposal is skipped; the node has a description, so nothing else applies.
    expect(engine.detectForNode('r', nodes, edges)).toBeNull();
    expect(engine.detectForNode('a', nodes, edges)!.action).toBe('Add 3 sub-topics to "A"');
  });
});
