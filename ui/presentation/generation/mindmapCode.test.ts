// @vitest-environment jsdom
import { beforeAll, expect, it } from 'vitest';
import { ContentAnalyzer } from '../model/ContentAnalyzer';
import { mindmapCode } from './PresentationGenerator';

// Labels that would open a shape, an icon, a class or a directive if written as they are.
const HOSTILE = ['end', '<img src=x onerror=window.__pwned()>', 'a "quoted" b', 'x]; click A call alert()', '((x))', '{{x}}', ':::cls', '%% comment', '::icon(fa fa-x)', 'A --> B', 'line1\nline2', '   '];

type Mermaid = typeof import('mermaid').default;
let mermaid: Mermaid;
beforeAll(async () => {
  mermaid = (await import('mermaid')).default;
  mermaid.initialize({ startOnLoad: false, securityLevel: 'strict' });
});

interface MindNode {
  descr: string;
  children: MindNode[];
}

it('Mermaid 11 reads the slide code of a hostile map with one node per map node', async () => {
  for (const rootLabel of ['Plain root', ...HOSTILE]) {
    const nodes = [{ id: 'root', data: { label: rootLabel } }, ...HOSTILE.map((label, i) => ({ id: `n${i}`, data: { label } }))];
    const edges = HOSTILE.map((_, i) => ({ source: i % 2 ? 'n0' : 'root', target: `n${i}` })).filter((e) => e.target !== 'n0' || e.source === 'root');
    const tree = ContentAnalyzer.analyzeMindmapStructure(nodes, edges).tree!;
    const diagram = await mermaid.mermaidAPI.getDiagramFromText(mindmapCode(tree));
    const root = (diagram.db as unknown as { getMindmap(): MindNode }).getMindmap();
    const all: MindNode[] = [];
    const stack = [root];
    while (stack.length) {
      const node = stack.pop()!;
      all.push(node);
      stack.push(...node.children);
    }
    expect(all).toHaveLength(nodes.length);
    expect(root.children.length).toBe(tree.children.length);
    for (const node of all) expect(node.descr.trim()).not.toBe('');
  }
});
