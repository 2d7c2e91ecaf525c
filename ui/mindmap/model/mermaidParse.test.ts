// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import { MindmapGenerator } from './MindmapGenerator';
import { MindmapExporter } from './MindmapExporter';
import type { MindmapStructure } from './types';

// Every Mermaid text written here must read back in Mermaid 11 as the nodes
// written: hostile labels may neither add, drop nor merge nodes.
const HOSTILE = [
  'end',
  'graph',
  '<img src=x onerror=window.__pwned()>',
  'a "quoted" b',
  'x]; click A call alert()',
  '[[x]]',
  '((x))',
  '{{x}}',
  ':::cls',
  '%% comment',
  '`md` **b**',
  '#quot; & C# F#',
  'line1\nline2',
  '|pipe|',
  'A --> B',
  '::icon(fa fa-x)',
  'a;b',
  'back\\slash',
  'emoji 🎉 ünïcödé',
  '   ',
];

type Mermaid = typeof import('mermaid').default;
let mermaid: Mermaid;

beforeAll(async () => {
  mermaid = (await import('mermaid')).default;
  mermaid.initialize({ startOnLoad: false, securityLevel: 'strict' });
});

async function flowVertices(text: string): Promise<Map<string, { text?: string }>> {
  const diagram = await mermaid.mermaidAPI.getDiagramFromText(text);
  return (diagram.db as unknown as { getVertices(): Map<string, { text?: string }> }).getVertices();
}

interface MindNode {
  descr: string;
  children: MindNode[];
}

async function mindmapNodes(text: string): Promise<MindNode[]> {
  const diagram = await mermaid.mermaidAPI.getDiagramFromText(text);
  const root = (diagram.db as unknown as { getMindmap(): MindNode }).getMindmap();
  const out: MindNode[] = [];
  const stack = [root];
  while (stack.length) {
    const node = stack.pop() as MindNode;
    out.push(node);
    stack.push(...node.children);
  }
  return out;
}

/** A root, every hostile label as a child, and a grandchild under each. */
function hostileStructure(): MindmapStructure {
  const nodes: MindmapStructure['nodes'] = [{ id: 'root-1', text: 'Root "R"', level: 1, type: 'concept' }];
  const connections: MindmapStructure['connections'] = [];
  HOSTILE.forEach((label, i) => {
    // Ids that collide once sanitized, and keywords as ids.
    const keywords = ['end', 'style', 'graph', 'click', 'subgraph', 'class', 'default'];
    const id = i % 3 === 0 ? `k-${i}` : i % 3 === 1 ? `k_${i - 1}` : keywords[Math.floor(i / 3) % keywords.length];
    nodes.push({ id, text: label, level: 2, type: 'concept' });
    connections.push({ from: 'root-1', to: id, type: 'hierarchy' });
    nodes.push({ id: `${id}/child`, text: `${label} child`, level: 3, type: 'concept' });
    connections.push({ from: id, to: `${id}/child`, type: 'hierarchy' });
  });
  return { nodes, connections, metadata: { sourceType: 'mermaid', generatedAt: '', nodeCount: nodes.length } };
}

describe('Mermaid 11 reads every output with the same nodes', () => {
  const outline = hostileStructure();
  const unique = new Set(outline.nodes.map((n) => n.id)).size;

  it('uses distinct source ids in the fixture', () => {
    expect(unique).toBe(outline.nodes.length);
  });

  it.each(['flowchart', 'graph'])('generator %s', async (format) => {
    const text = new MindmapGenerator().exportMindmap(outline, format);
    const vertices = await flowVertices(text);
    expect(vertices.size).toBe(outline.nodes.length);
    for (const vertex of vertices.values()) expect((vertex.text ?? '').trim()).not.toBe('');
  });

  it('generator mindmap', async () => {
    const text = new MindmapGenerator().toMermaidMindmap(outline);
    const nodes = await mindmapNodes(text);
    expect(nodes).toHaveLength(outline.nodes.length);
    for (const node of nodes) expect(node.descr.trim()).not.toBe('');
  });

  it('headings with hostile text', async () => {
    const md = ['# Top', ...HOSTILE.filter((l) => l.trim() !== '').map((l) => `## ${l.replace(/\n/g, ' ')}`)].join('\n');
    const g = new MindmapGenerator();
    const s = g.generateFromHeadings(md);
    expect((await flowVertices(g.toMermaidFlowchart(s))).size).toBe(s.nodes.length);
    expect((await flowVertices(g.toMermaidGraph(s))).size).toBe(s.nodes.length);
    expect(await mindmapNodes(g.toMermaidMindmap(s))).toHaveLength(s.nodes.length);
  });

  const record = {
    title: 'T',
    nodes: outline.nodes.map((n, i) => ({ id: n.id, label: n.text, description: '', x: i, y: i })),
    edges: [...outline.connections.map((c) => ({ source: c.from, target: c.to })), { source: 'k-0/child', target: 'root-1' }],
  };

  it.each(['mermaid-flowchart', 'mermaid-graph'])('exporter %s', async (format) => {
    const vertices = await flowVertices(new MindmapExporter().export(record, format));
    expect(vertices.size).toBe(record.nodes.length);
  });

  it('exporter mermaid-mindmap (the cycle back to the root is walked once)', async () => {
    const nodes = await mindmapNodes(new MindmapExporter().export(record, 'mermaid-mindmap'));
    // Every node but the root is some edge's target here, so the first node starts the tree.
    expect(nodes).toHaveLength(record.nodes.length);
  });
});
