import { headingLines, splitLines } from './headings';
import { MermaidIdAllocator, escapeMermaidText, mindmapNodeLine, quotedLabel, sanitizeNodeId } from './mermaidText';
import type { MindmapStructure, OutlineConnection, OutlineNode, OutlineSourceType } from './types';

export type ExportFormat = 'flowchart' | 'mindmap' | 'graph';

// Node shapes of a flowchart line, longest openers first so `((x))` is not
// read as `(` + `(x)` + `)`.
const SHAPES: ReadonlyArray<readonly [string, string]> = [
  ['(((', ')))'],
  ['((', '))'],
  ['([', '])'],
  ['[[', ']]'],
  ['[(', ')]'],
  ['{{', '}}'],
  ['[/', '/]'],
  ['[\\', '\\]'],
  ['[/', '\\]'],
  ['[\\', '/]'],
  ['[', ']'],
  ['(', ')'],
  ['{', '}'],
  ['>', ']'],
];

// Arrows between two nodes, with an optional `|label|` after or `-- text -->` form.
const ARROW = /^\s*(?:--\s[^-]*?\s-->|==\s[^=]*?\s==>|-{1,3}>|-{2,3}|={2,3}>|-\.-+>|-\.-+|<-->|o--o|x--x|--[ox])\s*(?:\|[^|]*\|)?\s*/;
const ID = /^\s*(\w+)/;
const KEYWORD_LINE = /^(graph|flowchart|subgraph|end|style|linkStyle|classDef|class|click|direction|accTitle|accDescr)\b/;

interface ParsedRef {
  id: string;
  text?: string;
}

/**
 * Reads `id`, `id[text]`, `id((text))` and the other shapes at the start of
 * `rest`; returns the node and the unread remainder.
 */
function readNodeRef(rest: string): { ref: ParsedRef; rest: string } | null {
  const idMatch = ID.exec(rest);
  if (!idMatch) return null;
  let after = rest.slice(idMatch[0].length);
  const id = idMatch[1];
  for (const [open, close] of SHAPES) {
    if (!after.startsWith(open)) continue;
    const end = after.indexOf(close, open.length);
    if (end < 0) continue;
    let text = after.slice(open.length, end).trim();
    if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1).trim();
    after = after.slice(end + close.length);
    return { ref: { id, text: text === '' ? undefined : text }, rest: after.replace(/^:::\w+/, '') };
  }
  return { ref: { id }, rest: after.replace(/^:::\w+/, '') };
}

/**
 * Turns document headings and simple flowcharts into an outline and an
 * outline into Mermaid text. A fresh instance per use: ids count from 1.
 */
export class MindmapGenerator {
  private counter = 0;

  generateNodeId(): string {
    this.counter += 1;
    return `node_${this.counter}`;
  }

  sanitizeNodeId(id: string): string {
    return sanitizeNodeId(id);
  }

  escapeMermaidText(text: string): string {
    return escapeMermaidText(text);
  }

  generateFromHeadings(markdown: string): MindmapStructure {
    return this.createMindmapStructure(this.extractHeadings(markdown));
  }

  /** Heading lines outside fenced code: a shell block's `# comment` is no heading. */
  extractHeadings(markdown: unknown): OutlineNode[] {
    if (typeof markdown !== 'string' || markdown === '') return [];
    return headingLines(splitLines(markdown)).map((heading) => ({
      id: this.generateNodeId(),
      text: heading.text,
      level: heading.level,
      lineNumber: heading.index + 1,
      type: 'heading' as const,
    }));
  }

  createMindmapStructure(headings: readonly OutlineNode[]): MindmapStructure {
    if (headings.length === 0) return structure([], [], 'empty');
    const minLevel = Math.min(...headings.map((h) => h.level));
    const nodes: OutlineNode[] = [];
    const connections: OutlineConnection[] = [];
    const stack: OutlineNode[] = [];
    if (headings.filter((h) => h.level === minLevel).length > 1) {
      const root: OutlineNode = { id: this.generateNodeId(), text: 'Document', level: minLevel - 1, type: 'root' };
      nodes.push(root);
      stack.push(root);
    }
    for (const heading of headings) {
      while (stack.length > 0 && stack[stack.length - 1].level >= heading.level) stack.pop();
      nodes.push(heading);
      if (stack.length > 0) connections.push({ from: stack[stack.length - 1].id, to: heading.id, type: 'hierarchy' });
      stack.push(heading);
    }
    return structure(nodes, connections, headings[0].type === 'heading' ? 'heading' : 'unknown');
  }

  /**
   * Reads the nodes and links of a flowchart. A line may define nodes and
   * link them (`A[x] --> B[y]`, `A -->|yes| B`, chains); the first text
   * given for an id wins.
   */
  fromMermaid(text: string): MindmapStructure {
    if (typeof text !== 'string' || text.trim() === '') return structure([], [], 'mermaid');
    const body = text
      .trim()
      .replace(/^```mermaid[^\n]*\n?/i, '')
      .replace(/\n?```\s*$/, '')
      .trim();
    const nodes = new Map<string, OutlineNode>();
    const connections: OutlineConnection[] = [];
    const seenLinks = new Set<string>();
    // A bare reference (`A --> B`) creates a node named by its id; the first
    // text given for that id later still names it.
    const named = new Set<string>();
    const define = (ref: ParsedRef): void => {
      const known = nodes.get(ref.id);
      if (!known) nodes.set(ref.id, { id: ref.id, text: ref.text ?? ref.id, level: 1, type: 'concept' });
      else if (ref.text !== undefined && !named.has(ref.id)) known.text = ref.text;
      if (ref.text !== undefined) named.add(ref.id);
    };
    for (const raw of body.split('\n')) {
      const line = raw.trim().replace(/;\s*$/, '');
      if (line === '' || line.startsWith('%') || KEYWORD_LINE.test(line)) continue;
      const chain: ParsedRef[] = [];
      let rest = line;
      const first = readNodeRef(rest);
      if (!first) continue;
      chain.push(first.ref);
      rest = first.rest;
      let valid = true;
      while (rest.trim() !== '') {
        const arrow = ARROW.exec(rest);
        if (!arrow) {
          valid = false;
          break;
        }
        const next = readNodeRef(rest.slice(arrow[0].length));
        if (!next) {
          valid = false;
          break;
        }
        chain.push(next.ref);
        rest = next.rest;
      }
      if (!valid) continue;
      chain.forEach(define);
      for (let i = 1; i < chain.length; i++) {
        const key = `${chain[i - 1].id}\u0000${chain[i].id}`;
        if (seenLinks.has(key)) continue;
        seenLinks.add(key);
        connections.push({ from: chain[i - 1].id, to: chain[i].id, type: 'hierarchy' });
      }
    }
    const list = [...nodes.values()];
    assignLevels(list, connections);
    return structure(list, connections, 'mermaid');
  }

  exportMindmap(outline: MindmapStructure, format: string): string {
    switch (format) {
      case 'flowchart':
        return this.toMermaidFlowchart(outline);
      case 'mindmap':
        return this.toMermaidMindmap(outline);
      case 'graph':
        return this.toMermaidGraph(outline);
      default:
        throw new Error(`Unsupported export format: ${format}`);
    }
  }

  toMermaidFlowchart(outline: MindmapStructure): string {
    if (outline.nodes.length === 0) return 'flowchart TD\n  A[No data]';
    const ids = new MermaidIdAllocator();
    const lines = ['flowchart TD'];
    for (const node of outline.nodes) lines.push(`  ${ids.idFor(node.id)}["${quotedLabel(node.text)}"]`);
    lines.push(...linkLines(outline, ids));
    return lines.join('\n');
  }

  toMermaidGraph(outline: MindmapStructure): string {
    if (outline.nodes.length === 0) return 'graph TD\n  A[No data]';
    const ids = new MermaidIdAllocator();
    const lines = ['graph TD'];
    for (const node of outline.nodes) {
      const label = `"${quotedLabel(node.text)}"`;
      const id = ids.idFor(node.id);
      if (node.level <= 1) lines.push(`  ${id}((${label}))`);
      else if (node.level === 2) lines.push(`  ${id}[${label}]`);
      else lines.push(`  ${id}(${label})`);
    }
    lines.push(...linkLines(outline, ids));
    return lines.join('\n');
  }

  /**
   * The first node that is nobody's child is the root; its descendants
   * follow depth first in connection order, each once (a cycle ends where
   * it meets a node already written).
   */
  toMermaidMindmap(outline: MindmapStructure): string {
    if (outline.nodes.length === 0) return 'mindmap\n  root((No data))';
    const targets = new Set(outline.connections.filter((c) => c.type === 'hierarchy').map((c) => c.to));
    const byId = new Map(outline.nodes.map((n) => [n.id, n]));
    const root = outline.nodes.find((n) => !targets.has(n.id));
    if (!root) return 'mindmap\n  root((No root))';
    const children = childrenMap(outline.connections);
    const ids = new MermaidIdAllocator(['root']);
    const lines = ['mindmap', `  root(("${quotedLabel(root.text)}"))`];
    const visited = new Set([root.id]);
    const stack: Array<{ id: string; depth: number }> = [];
    const pushChildren = (id: string, depth: number): void => {
      const kids = children.get(id) ?? [];
      for (let i = kids.length - 1; i >= 0; i--) stack.push({ id: kids[i], depth });
    };
    pushChildren(root.id, 1);
    while (stack.length > 0) {
      const { id, depth } = stack.pop() as { id: string; depth: number };
      const node = byId.get(id);
      if (!node || visited.has(id)) continue;
      visited.add(id);
      lines.push(`${' '.repeat(2 + depth * 2)}${mindmapNodeLine(ids.idFor(id), node.text)}`);
      pushChildren(id, depth + 1);
    }
    return lines.join('\n');
  }
}

function structure(nodes: OutlineNode[], connections: OutlineConnection[], sourceType: OutlineSourceType): MindmapStructure {
  return { nodes, connections, metadata: { sourceType, generatedAt: new Date().toISOString(), nodeCount: nodes.length } };
}

function childrenMap(connections: readonly OutlineConnection[]): Map<string, string[]> {
  const children = new Map<string, string[]>();
  for (const c of connections) {
    if (c.type !== 'hierarchy') continue;
    const list = children.get(c.from);
    if (list) list.push(c.to);
    else children.set(c.from, [c.to]);
  }
  return children;
}

function linkLines(outline: MindmapStructure, ids: MermaidIdAllocator): string[] {
  const known = new Set(outline.nodes.map((n) => n.id));
  return outline.connections
    .filter((c) => known.has(c.from) && known.has(c.to))
    .map((c) => `  ${ids.idFor(c.from)} --> ${ids.idFor(c.to)}`);
}

/** Breadth first from every node without a parent; each node keeps its first level. */
function assignLevels(nodes: OutlineNode[], connections: readonly OutlineConnection[]): void {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const hasParent = new Set(connections.map((c) => c.to));
  const children = childrenMap(connections);
  const visited = new Set<string>();
  const queue: OutlineNode[] = [];
  for (const node of nodes) {
    if (hasParent.has(node.id)) continue;
    node.level = 1;
    visited.add(node.id);
    queue.push(node);
  }
  for (let head = 0; head < queue.length; head++) {
    const parent = queue[head];
    for (const childId of children.get(parent.id) ?? []) {
      const child = byId.get(childId);
      if (!child || visited.has(childId)) continue;
      visited.add(childId);
      child.level = parent.level + 1;
      queue.push(child);
    }
  }
}
