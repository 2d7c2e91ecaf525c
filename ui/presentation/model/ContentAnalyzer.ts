// What a generator needs to know of its sources: the outline, sections and diagrams
// of the Markdown, and the tree, tasks and dates of the map.

export type DiagramKind = 'flowchart' | 'mindmap' | 'timeline' | 'gantt' | 'sequence' | 'class' | 'state' | 'er' | 'pie' | 'unknown';

export interface HeadingInfo {
  level: number;
  text: string;
  /** 0-based line index. */
  line: number;
}

export interface SectionInfo {
  heading: HeadingInfo;
  content: string;
}

export interface EditorAnalysis {
  headings: HeadingInfo[];
  sections: SectionInfo[];
  diagrams: { type: DiagramKind; code: string; line: number }[];
  codeBlocks: { language: string; code: string; line: number }[];
  images: string[];
  lists: string[][];
  tables: string[][];
  keyPoints: string[];
  wordCount: number;
  estimatedReadTime: number;
}

export interface MapTreeNode {
  id: string;
  label: string;
  description?: string;
  status?: string;
  priority?: string;
  startDate?: string;
  endDate?: string;
  assignee?: string;
  estimate?: string | number;
  progress?: number;
  tags?: string[];
  children: MapTreeNode[];
  level: number;
}

export interface MapTask {
  id: string;
  label: string;
  status: string;
  progress: number;
  assignee?: string;
  priority?: string;
}

export interface MapAnalysis {
  rootNode: { id: string; label: string } | null;
  tree: MapTreeNode | null;
  depth: number;
  branches: MapTreeNode[];
  totalNodes: number;
  tasks: MapTask[];
  timeline: { start: string; end: string; days: number } | null;
  insights: string;
}

/** The parts of a canvas node and edge the analysis reads. */
export interface MapNodeInput {
  id: string;
  data?: Record<string, unknown> | object;
}
export interface MapEdgeInput {
  source: string;
  target: string;
}

const MAX_KEY_POINTS = 10;
const FENCE = /^\s{0,3}(`{3,}|~{3,})\s*([^\s`]*)/;
const HEADING = /^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$/;
const LIST_LINE = /^\s*(?:[-*+]|\d+[.)])\s+/;
const TABLE_SEPARATOR = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const IMAGE = /!\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g;

export function diagramKind(code: string): DiagramKind {
  const first = code.trim().split('\n')[0]?.trim() ?? '';
  const word = first.split(/[\s-]/)[0] ?? '';
  if (word === 'graph' || word === 'flowchart') return 'flowchart';
  if (word === 'mindmap' || word === 'timeline' || word === 'gantt' || word === 'pie') return word;
  if (word === 'sequenceDiagram') return 'sequence';
  if (word === 'classDiagram') return 'class';
  if (word.startsWith('stateDiagram')) return 'state';
  if (word === 'erDiagram') return 'er';
  return 'unknown';
}

/** The first sentence of a text: up to `.`, `!` or `?` followed by white space, or all of it. */
export function firstSentence(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const match = /^(.*?[.!?])(?=\s)/.exec(flat);
  return match ? match[1] : flat;
}

/** Words of Markdown prose (fenced code already left out): images, links and marks do not count. */
export function countWords(markdown: string): number {
  const text = markdown
    .replace(/!\[[^\]]*\]\([^)]*\)/g, ' ')
    .replace(/\[[^\]]*\]\([^)]*\)/g, ' ')
    .replace(/[#*_~`]/g, ' ');
  return text.split(/\s+/).filter((w) => w !== '').length;
}

function analyzeEditorContent(markdown: string): EditorAnalysis {
  const lines = String(markdown ?? '').split(/\r?\n/);
  const headings: HeadingInfo[] = [];
  const diagrams: EditorAnalysis['diagrams'] = [];
  const codeBlocks: EditorAnalysis['codeBlocks'] = [];
  const lists: string[][] = [];
  const tables: string[][] = [];
  // Lines outside fences, by index; fenced lines never count as headings, lists or tables.
  const prose: boolean[] = [];
  let fence: { marker: string; language: string; start: number; body: string[] } | null = null;
  lines.forEach((line, index) => {
    if (fence) {
      const close = FENCE.exec(line);
      if (close && close[1][0] === fence.marker[0] && close[1].length >= fence.marker.length && close[2] === '') {
        const code = fence.body.join('\n');
        if (fence.language === 'mermaid') diagrams.push({ type: diagramKind(code), code, line: fence.start });
        else codeBlocks.push({ language: fence.language || 'text', code, line: fence.start });
        fence = null;
      } else fence.body.push(line);
      prose.push(false);
      return;
    }
    const open = FENCE.exec(line);
    if (open) {
      fence = { marker: open[1], language: open[2].toLowerCase(), start: index, body: [] };
      prose.push(false);
      return;
    }
    prose.push(true);
    const heading = HEADING.exec(line);
    if (heading) headings.push({ level: heading[1].length, text: heading[2].trim(), line: index });
  });
  // A fence left open runs to the end, as the Markdown renderer reads it.
  if (fence !== null) {
    const open: { language: string; start: number; body: string[] } = fence;
    const code = open.body.join('\n');
    if (open.language === 'mermaid') diagrams.push({ type: diagramKind(code), code, line: open.start });
    else codeBlocks.push({ language: open.language || 'text', code, line: open.start });
  }

  let list: string[] | null = null;
  let table: string[] | null = null;
  lines.forEach((line, index) => {
    const isList = prose[index] && LIST_LINE.test(line);
    if (isList) (list ??= []).push(line.trim());
    else if (list) {
      lists.push(list);
      list = null;
    }
    const isTable = prose[index] && line.includes('|');
    if (isTable) {
      table ??= [];
      if (!TABLE_SEPARATOR.test(line)) table.push(line.trim());
    } else if (table) {
      if (table.length > 0) tables.push(table);
      table = null;
    }
  });
  if (list) lists.push(list);
  if (table && (table as string[]).length > 0) tables.push(table);

  const sections: SectionInfo[] = headings.map((heading, i) => {
    const end = i + 1 < headings.length ? headings[i + 1].line : lines.length;
    return { heading, content: lines.slice(heading.line + 1, end).join('\n').trim() };
  });
  const keyPoints: string[] = [];
  for (const section of sections) {
    if (keyPoints.length >= MAX_KEY_POINTS) break;
    const sentence = firstSentence(section.content);
    if (sentence.length > 20) keyPoints.push(sentence);
  }
  const images = Array.from(String(markdown ?? '').matchAll(IMAGE), (m) => m[1]);
  const wordCount = countWords(lines.filter((_, i) => prose[i]).join('\n'));
  return { headings, sections, diagrams, codeBlocks, images, lists, tables, keyPoints, wordCount, estimatedReadTime: Math.ceil(wordCount / 200) };
}

const text = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() !== '' ? v.trim() : undefined);
const DAY_MS = 86_400_000;

function normalStatus(status: string): string {
  return status.trim().toLowerCase().replace(/[\s_]+/g, '-');
}
const DONE = new Set(['done', 'completed', 'complete']);
const IN_PROGRESS = new Set(['in-progress', 'doing', 'active', 'started']);

function treeNode(node: MapNodeInput, level: number): MapTreeNode {
  const data = (node.data ?? {}) as Record<string, unknown>;
  const out: MapTreeNode = { id: String(node.id), label: text(data.label) ?? text(data.title) ?? 'Untitled', children: [], level };
  const description = text(data.description);
  if (description) out.description = description;
  for (const field of ['status', 'priority', 'startDate', 'endDate', 'assignee'] as const) {
    const value = text(data[field]);
    if (value) out[field] = value;
  }
  if (typeof data.estimate === 'number' || text(data.estimate)) out.estimate = data.estimate as string | number;
  if (typeof data.progress === 'number' && Number.isFinite(data.progress)) out.progress = data.progress;
  if (Array.isArray(data.tags)) out.tags = data.tags.filter((t): t is string => typeof t === 'string');
  return out;
}

function analyzeMindmapStructure(nodes: readonly MapNodeInput[] = [], edges: readonly MapEdgeInput[] = []): MapAnalysis {
  const list = Array.isArray(nodes) ? nodes.filter((n) => n && typeof n.id === 'string') : [];
  if (list.length === 0) return { rootNode: null, tree: null, depth: 0, branches: [], totalNodes: 0, tasks: [], timeline: null, insights: 'Empty mindmap' };
  const byId = new Map(list.map((n) => [n.id, n]));
  const childIds = new Map<string, string[]>();
  const targets = new Set<string>();
  for (const edge of Array.isArray(edges) ? edges : []) {
    if (!edge || !byId.has(edge.source) || !byId.has(edge.target)) continue;
    targets.add(edge.target);
    const kids = childIds.get(edge.source) ?? [];
    kids.push(edge.target);
    childIds.set(edge.source, kids);
  }
  const root = list.find((n) => !targets.has(n.id)) ?? list[0];

  // Each node is expanded once, breadth first: shared children and cycles then give
  // a tree no larger than the map, and a deep ladder cannot exhaust the stack.
  const expanded = new Set<string>([root.id]);
  const tree = treeNode(root, 0);
  let depth = 1;
  const queue: MapTreeNode[] = [tree];
  for (let head = 0; head < queue.length; head++) {
    const parent = queue[head];
    for (const childId of childIds.get(parent.id) ?? []) {
      if (expanded.has(childId)) continue;
      expanded.add(childId);
      const child = treeNode(byId.get(childId)!, parent.level + 1);
      parent.children.push(child);
      queue.push(child);
      depth = Math.max(depth, child.level + 1);
    }
  }

  const all = list.map((n) => treeNode(n, 0));
  const tasks: MapTask[] = all
    .filter((n) => n.status !== undefined || n.assignee !== undefined)
    .map((n) => ({ id: n.id, label: n.label, status: n.status ? normalStatus(n.status) : 'todo', progress: n.progress ?? 0, assignee: n.assignee, priority: n.priority }));

  let start = Infinity;
  let end = -Infinity;
  for (const n of all) {
    for (const date of [n.startDate, n.endDate]) {
      const ms = date ? Date.parse(date) : NaN;
      if (!Number.isFinite(ms)) continue;
      start = Math.min(start, ms);
      end = Math.max(end, ms);
    }
  }
  const timeline = Number.isFinite(start) ? { start: new Date(start).toISOString(), end: new Date(end).toISOString(), days: Math.ceil((end - start) / DAY_MS) } : null;

  const insights: string[] = [];
  if (tasks.length > 0) {
    const done = tasks.filter((t) => DONE.has(t.status)).length;
    insights.push(`${Math.round((done / tasks.length) * 100)}% tasks complete (${done}/${tasks.length})`);
    const active = tasks.filter((t) => IN_PROGRESS.has(t.status)).length;
    if (active > 0) insights.push(`${active} tasks in progress`);
    const blocked = tasks.filter((t) => t.status === 'blocked').length;
    if (blocked > 0) insights.push(`⚠️ ${blocked} tasks blocked`);
  }
  if (timeline) insights.push(`Timeline: ${timeline.days} days`);
  if (tree.children.length > 0) insights.push(`${tree.children.length} main branches`);

  return {
    rootNode: { id: tree.id, label: tree.label },
    tree,
    depth,
    branches: tree.children,
    totalNodes: list.length,
    tasks,
    timeline,
    insights: insights.join(' • '),
  };
}

/** Both analyses: of the Markdown and of the map. */
export const ContentAnalyzer = { analyzeEditorContent, analyzeMindmapStructure };
