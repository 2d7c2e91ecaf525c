// The map operations that ask the model: children for a node, a whole map from a
// request, a better label or description, and new cross-links. Each builds its
// prompt from a snapshot, sends it through AIService (whose messages pass through
// unchanged) and reads the answer with the checks of answers.ts.

import { aiService as defaultAiService, INVALID_AI_FORMAT, parseJsonArray, parseJsonObject, type AIService } from '../../ai';
import { readConnections, readEnhancement, readGoalMap, readIdeas, type ConnectionIdea, type EnhanceMode, type GoalMap, type NodeEnhancement, type NodeIdea } from './answers';
import { MapIndex, type MapSnapshot } from './mapText';
import { childNodesPrompt, connectionsPrompt, enhancePrompt, mapFromPromptPrompt } from './prompts';
import { randomBase36 } from '../model/ids';

export interface ChildNodeOptions {
  count?: number;
  style?: string;
  focus?: string;
  signal?: AbortSignal;
}

export interface MapFromPromptOptions {
  depth?: number;
  style?: string;
  signal?: AbortSignal;
}

type AIClient = Pick<AIService, 'generateContent'>;

function parseOrInvalid<T>(read: () => T, log: boolean): T {
  try {
    return read();
  } catch (error) {
    if (log) console.error('❌ Failed to parse AI response:', error);
    throw new Error(INVALID_AI_FORMAT);
  }
}

export class MindmapAIService {
  constructor(private readonly ai: AIClient = defaultAiService) {}

  async generateChildNodes(parentId: string, map: MapSnapshot, { count = 3, style = 'concise', focus, signal }: ChildNodeOptions = {}): Promise<NodeIdea[]> {
    const index = new MapIndex(map);
    if (!index.byId.has(parentId)) throw new Error(`Parent node ${parentId} not found`);
    const prompt = childNodesPrompt(index, parentId, count, style, focus);
    const text = await this.ai.generateContent(prompt, { temperature: style === 'creative' ? 0.8 : 0.5, maxTokens: 500, signal });
    return parseOrInvalid(() => readIdeas(parseJsonArray(text, { notFoundMessage: INVALID_AI_FORMAT }), Math.max(1, count)), true);
  }

  async generateMindmapFromPrompt(request: string, context?: string, { depth = 2, style = 'detailed', signal }: MapFromPromptOptions = {}): Promise<GoalMap> {
    const prompt = mapFromPromptPrompt(request, context, depth, style);
    const text = await this.ai.generateContent(prompt, { temperature: style === 'creative' ? 0.8 : 0.5, maxTokens: 1500, signal });
    const fresh = () => `node-${Date.now()}-${randomBase36(9)}`;
    return parseOrInvalid(() => readGoalMap(parseJsonObject(text, { notFoundMessage: INVALID_AI_FORMAT }), fresh), true);
  }

  async enhanceNode(nodeId: string, map: MapSnapshot, mode: EnhanceMode = 'both', signal?: AbortSignal): Promise<NodeEnhancement> {
    const index = new MapIndex(map);
    if (!index.byId.has(nodeId)) throw new Error(`Node ${nodeId} not found`);
    const text = await this.ai.generateContent(enhancePrompt(index, nodeId, mode), { temperature: 0.3, maxTokens: 200, signal });
    return parseOrInvalid(() => readEnhancement(parseJsonObject(text, { notFoundMessage: INVALID_AI_FORMAT }), mode), false);
  }

  async suggestConnections(map: MapSnapshot, max = 5, signal?: AbortSignal): Promise<ConnectionIdea[]> {
    const index = new MapIndex(map);
    const text = await this.ai.generateContent(connectionsPrompt(index, max), { temperature: 0.4, maxTokens: 600, signal });
    const known = new Set(index.byId.keys());
    return parseOrInvalid(() => readConnections(parseJsonArray(text, { notFoundMessage: INVALID_AI_FORMAT }), known, map.edges, max), false);
  }
}
