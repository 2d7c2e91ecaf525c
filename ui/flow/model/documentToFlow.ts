import { blocksFromEditorJson, blocksFromMarkdown, type DocBlock, type EditorJsonNode } from './blocks';
import { createKindNode } from './kinds';
import { layoutFlow } from './layout';
import type { FlowEdge, FlowNode, FlowNodeData } from './types';

export const MAX_FLOW_BLOCKS = 500;
export const BLOCK_CAP_NOTICE = 'Flow limited to the first 500 blocks of the document';
export const GENERATED_COLORS = ['#6366F1', '#8B5CF6', '#EC4899', '#10B981', '#F59E0B', '#EF4444', '#3B82F6', '#14B8A6'] as const;

/** Paragraph words and the kind each suggests, in the order they are tried. */
export const KEYWORD_KINDS: ReadonlyArray<[string, readonly string[]]> = [
  ['component', ['react', 'vue', 'angular', 'svelte']],
  ['api', ['api', 'endpoint', 'rest', 'graphql']],
  ['database', ['database', 'db', 'sql', 'postgres', 'mysql', 'mongo']],
  ['cloud', ['docker', 'container', 'kubernetes', 'k8s', 'aws', 'gcp', 'azure', 'cloud']],
  ['git', ['git', 'github', 'gitlab', 'branch', 'commit']],
  ['test', ['test', 'testing', 'jest', 'cypress']],
  ['pipeline', ['ci', 'cd', 'pipeline', 'deploy', 'github actions']],
  ['service', ['service', 'microservice', 'backend']],
  ['store', ['store', 'state', 'redux', 'zustand']],
  ['milestone', ['milestone', 'deadline', 'due date', 'launch']],
  ['feature', ['feature', 'epic', 'story', 'requirement']],
  ['user', ['user', 'persona', 'customer', 'stakeholder']],
  ['statusBadge', ['todo', 'in progress', 'done', 'status']],
  ['progress', ['progress', 'completion', 'percent', '%']],
];

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// Whole words: no letter or digit may touch the keyword on either side ("rest" is not in "restore").
const wordPattern = (word: string) => new RegExp(`(?<![\\p{L}\\p{N}])${escape(word).replace(/ /g, '\\s+')}(?![\\p{L}\\p{N}])`, 'iu');
const PHRASES = KEYWORD_KINDS.flatMap(([kind, words]) => words.filter((w) => w.includes(' ')).map((w) => [kind, wordPattern(w)] as const));
const WORDS = KEYWORD_KINDS.flatMap(([kind, words]) => words.filter((w) => !w.includes(' ')).map((w) => [kind, wordPattern(w)] as const));

/**
 * The kind a paragraph's words suggest, or undefined. Phrases are tried
 * before single words, so "github actions" is a pipeline rather than the
 * git repository its first word names.
 */
export function keywordKind(text: string): string | undefined {
  for (const [kind, pattern] of PHRASES) if (pattern.test(text)) return kind;
  for (const [kind, pattern] of WORDS) if (pattern.test(text)) return kind;
  return undefined;
}

export interface GeneratedFlow {
  nodes: FlowNode[];
  edges: FlowEdge[];
  notice?: string;
}

export interface GenerateOptions {
  /** Source of the random edge and bubble colours; injectable so tests are repeatable. */
  random?: () => number;
  direction?: 'TB' | 'LR';
}

const chars = (s: string) => Array.from(s);
const clip = (s: string, n: number) => chars(s).slice(0, n).join('');

function placeholderFlow(): GeneratedFlow {
  return {
    nodes: [
      { id: 'placeholder-header', type: 'header', position: { x: 300, y: 100 }, data: { label: '🚀 Your Document', level: 1 } },
      { id: 'placeholder-start', type: 'input', position: { x: 300, y: 200 }, data: { label: 'Start', inputType: 'start' } },
      { id: 'placeholder-note', type: 'note', position: { x: 300, y: 300 }, data: { label: 'Add your content to the editor to generate a diagram!', color: 'yellow' } },
    ],
    edges: [{ id: 'e-placeholder-header-placeholder-start', source: 'placeholder-header', target: 'placeholder-start', type: 'smoothstep', animated: true }],
  };
}

function blockNode(block: DocBlock, id: string, pick: () => string): FlowNode {
  const at = { x: 0, y: 0 };
  switch (block.kind) {
    case 'heading':
      return createKindNode('header', id, at, { label: block.text, level: block.level });
    case 'task':
      return createKindNode('task', id, at, { label: block.text, completed: block.checked });
    case 'code':
      return createKindNode('code', id, at, { label: block.language, language: block.language, code: clip(block.code, 200) });
    case 'quote':
      return createKindNode('quote', id, at, { quote: block.text });
    case 'list':
      return createKindNode('timeline', id, at, { items: block.items.slice(0, 5).map((item) => ({ label: clip(item, 40), completed: false })) });
    case 'paragraph': {
      const kind = keywordKind(block.text);
      if (kind) {
        const data: FlowNodeData = { label: clip(block.text, 30) };
        if (kind === 'progress') data.value = 50;
        if (kind === 'pipeline')
          data.stages = [
            { name: 'Build', status: 'pending' },
            { name: 'Deploy', status: 'pending' },
          ];
        return createKindNode(kind, id, at, data);
      }
      const long = chars(block.text).length > 80;
      return createKindNode('bubble', id, at, { label: clip(block.text, 80) + (long ? '...' : ''), color: pick() });
    }
  }
}

/** Nodes and edges for the blocks, laid out; the three-node placeholder when there are none. */
export function blocksToFlow(allBlocks: readonly DocBlock[], options: GenerateOptions = {}): GeneratedFlow {
  if (allBlocks.length === 0) return placeholderFlow();
  const random = options.random ?? Math.random;
  const pick = () => GENERATED_COLORS[Math.min(GENERATED_COLORS.length - 1, Math.floor(random() * GENERATED_COLORS.length))];
  const blocks = allBlocks.length > MAX_FLOW_BLOCKS ? allBlocks.slice(0, MAX_FLOW_BLOCKS) : allBlocks;
  const nodes: FlowNode[] = [];
  const edges: FlowEdge[] = [];
  const headings: Array<{ id: string; level: number }> = [];
  blocks.forEach((block, i) => {
    const id = `node-${i}`;
    nodes.push(blockNode(block, id, pick));
    if (block.kind === 'heading') {
      let parent: { id: string; level: number } | undefined;
      for (let h = headings.length - 1; h >= 0; h--) {
        if (headings[h].level < block.level) {
          parent = headings[h];
          break;
        }
      }
      if (parent) edges.push({ id: `e-${parent.id}-${id}`, source: parent.id, target: id, type: 'smoothstep', style: { stroke: pick(), strokeWidth: 2 } });
      headings.push({ id, level: block.level });
    } else if (headings.length > 0) {
      const heading = headings[headings.length - 1].id;
      edges.push({ id: `e-${heading}-${id}`, source: heading, target: id, type: 'smoothstep' });
    }
  });
  const first = nodes[0].id;
  const last = nodes[nodes.length - 1].id;
  nodes.unshift({ id: 'start-node', type: 'input', position: { x: 0, y: 0 }, data: { label: '📄 Document', inputType: 'start' } });
  edges.unshift({ id: 'e-start-first', source: 'start-node', target: first, type: 'smoothstep', animated: true, style: { stroke: '#6366F1', strokeWidth: 3 } });
  if (nodes.length >= 2) {
    nodes.push({ id: 'end-node', type: 'output', position: { x: 0, y: 0 }, data: { label: '✅ Complete', outputType: 'end' } });
    edges.push({ id: 'e-last-end', source: last, target: 'end-node', type: 'smoothstep', animated: true, style: { stroke: '#10B981', strokeWidth: 3 } });
  }
  return {
    nodes: layoutFlow(nodes, edges, options.direction ?? 'TB'),
    edges,
    ...(allBlocks.length > MAX_FLOW_BLOCKS && { notice: BLOCK_CAP_NOTICE }),
  };
}

export function markdownToFlow(markdown: string, options?: GenerateOptions): GeneratedFlow {
  return blocksToFlow(blocksFromMarkdown(markdown), options);
}

export function editorJsonToFlow(doc: EditorJsonNode, options?: GenerateOptions): GeneratedFlow {
  return blocksToFlow(blocksFromEditorJson(doc), options);
}
