import type { Flow, FlowNode } from './types';

type MarkdownFlow = Pick<Flow, 'nodes' | 'edges'>;

const str = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
const line = (s: string) => s.replace(/\s*[\r\n]+\s*/g, ' ').trim();

/** What a node is called in text: its label, else its name, else its title, else its id. */
export function nodeText(node: FlowNode): string {
  return line(str(node.data.label) ?? str(node.data.name) ?? str(node.data.title) ?? node.id);
}

function nodeDescription(node: FlowNode): string | undefined {
  const text = str(node.data.description) ?? str(node.data.content);
  return text === undefined ? undefined : line(text);
}

function footer(flow: MarkdownFlow): string[] {
  return ['---', `*Generated from Flow Studio • ${flow.nodes.length} nodes • ${flow.edges.length} connections*`];
}

const capitalise = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/**
 * The flow as Markdown: with edges, each root and what it leads to depth
 * first (each node once, a cycle's remaining nodes under "Other Nodes");
 * without, the nodes grouped by kind.
 */
export function flowToMarkdown(flow: MarkdownFlow): string {
  if (flow.nodes.length === 0) return ['# Empty Flow', '', 'No nodes in this flow.'].join('\n');
  const out: string[] = [];
  if (flow.edges.length === 0) {
    out.push('# Flow Nodes', '');
    const kinds = new Map<string, FlowNode[]>();
    for (const node of flow.nodes) {
      const list = kinds.get(node.type);
      if (list) list.push(node);
      else kinds.set(node.type, [node]);
    }
    for (const [kind, nodes] of kinds) {
      if (kinds.size > 1) out.push(`## ${capitalise(kind)} Nodes`, '');
      for (const node of nodes) {
        out.push(`- **${nodeText(node)}**`);
        const description = nodeDescription(node);
        if (description) out.push(`  ${description}`);
      }
      out.push('');
    }
    return [...out, ...footer(flow)].join('\n');
  }
  const ids = new Set(flow.nodes.map((n) => n.id));
  const children = new Map<string, string[]>();
  const targets = new Set<string>();
  for (const edge of flow.edges) {
    if (!ids.has(edge.source) || !ids.has(edge.target)) continue;
    const list = children.get(edge.source);
    if (list) list.push(edge.target);
    else children.set(edge.source, [edge.target]);
    targets.add(edge.target);
  }
  const byId = new Map(flow.nodes.map((n) => [n.id, n]));
  const visited = new Set<string>();
  out.push('# Flow Overview', '');
  const walk = (root: string) => {
    // An explicit stack: a long chain must not exhaust the call stack.
    const stack: Array<{ id: string; depth: number }> = [{ id: root, depth: 0 }];
    while (stack.length > 0) {
      const { id, depth } = stack.pop()!;
      if (visited.has(id)) continue;
      visited.add(id);
      const node = byId.get(id)!;
      const indent = '  '.repeat(Math.max(0, depth - 1));
      out.push(depth === 0 ? `## ${nodeText(node)}` : `${indent}- ${nodeText(node)}`);
      const description = nodeDescription(node);
      if (description) out.push(`${depth === 0 ? '' : `${indent}  `}*${description}*`);
      const next = (children.get(id) ?? []).filter((child) => !visited.has(child));
      for (let i = next.length - 1; i >= 0; i--) stack.push({ id: next[i], depth: depth + 1 });
    }
    out.push('');
  };
  for (const node of flow.nodes) if (!targets.has(node.id) && !visited.has(node.id)) walk(node.id);
  const others = flow.nodes.filter((n) => !visited.has(n.id));
  if (others.length > 0) {
    out.push('## Other Nodes', '');
    for (const node of others) out.push(`- ${nodeText(node)}`);
    out.push('');
  }
  return [...out, ...footer(flow)].join('\n');
}
