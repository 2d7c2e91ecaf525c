/**
 * Walks over nodes and edges that may form cycles or several trees. Every
 * output of a map (Markdown, Mermaid, exports) goes through here: a node is
 * visited once, without recursion, and nodes no root reaches are written as
 * further trees instead of being dropped.
 */

export interface GraphNode {
  id: string;
}

export interface GraphEdge {
  source: string;
  target: string;
}

export interface VisitedNode<N> {
  node: N;
  depth: number;
}

/** The trees of a graph, each a depth-first list of its nodes. */
export function forestOf<N extends GraphNode>(nodes: readonly N[], edges: readonly GraphEdge[]): Array<Array<VisitedNode<N>>> {
  const byId = new Map<string, N>();
  for (const node of nodes) if (!byId.has(node.id)) byId.set(node.id, node);
  const children = new Map<string, string[]>();
  const targets = new Set<string>();
  for (const edge of edges) {
    if (!byId.has(edge.source) || !byId.has(edge.target)) continue;
    targets.add(edge.target);
    const list = children.get(edge.source);
    if (list) list.push(edge.target);
    else children.set(edge.source, [edge.target]);
  }
  const visited = new Set<string>();
  const trees: Array<Array<VisitedNode<N>>> = [];
  const walk = (start: N): void => {
    const tree: Array<VisitedNode<N>> = [];
    const stack: Array<{ id: string; depth: number }> = [{ id: start.id, depth: 0 }];
    while (stack.length > 0) {
      const { id, depth } = stack.pop() as { id: string; depth: number };
      if (visited.has(id)) continue;
      visited.add(id);
      tree.push({ node: byId.get(id) as N, depth });
      const kids = children.get(id) ?? [];
      for (let i = kids.length - 1; i >= 0; i--) if (!visited.has(kids[i])) stack.push({ id: kids[i], depth: depth + 1 });
    }
    trees.push(tree);
  };
  for (const node of byId.values()) if (!targets.has(node.id) && !visited.has(node.id)) walk(node);
  // What is left sits on cycles (or below them): each first unvisited node
  // starts a further tree.
  for (const node of byId.values()) if (!visited.has(node.id)) walk(node);
  return trees;
}
