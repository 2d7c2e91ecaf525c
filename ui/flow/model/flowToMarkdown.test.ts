import { describe, expect, it } from 'vitest';
import { flowToMarkdown } from './flowToMarkdown';
import type { FlowEdge, FlowNode } from './types';

const n = (id: string, data: Record<string, unknown> = {}, type = 'text'): FlowNode => ({ id, type, position: { x: 0, y: 0 }, data });
const e = (source: string, target: string): FlowEdge => ({ id: `${source}-${target}`, source, target });

describe('flow → Markdown', () => {
  it('no nodes', () => {
    expect(flowToMarkdown({ nodes: [], edges: [] })).toBe('# Empty Flow\n\nNo nodes in this flow.');
  });

  it('one node without edges is a bold item under "Flow Nodes"', () => {
    expect(flowToMarkdown({ nodes: [n('a', { label: 'Only' })], edges: [] })).toBe('# Flow Nodes\n\n- **Only**\n\n---\n*Generated from Flow Studio • 1 nodes • 0 connections*');
  });

  it('without edges, several kinds are grouped with their descriptions', () => {
    const md = flowToMarkdown({ nodes: [n('a', { label: 'A', description: 'about A' }, 'task'), n('b', { name: 'B' }, 'note'), n('c', { title: 'C' }, 'task')], edges: [] });
    expect(md).toBe(['# Flow Nodes', '', '## Task Nodes', '', '- **A**', '  about A', '- **C**', '', '## Note Nodes', '', '- **B**', '', '---', '*Generated from Flow Studio • 3 nodes • 0 connections*'].join('\n'));
  });

  it('with edges: roots depth first, descriptions in italics, each node once', () => {
    const nodes = [n('r', { label: 'Root', description: 'top' }), n('a', { label: 'A' }), n('b', { label: 'B', content: 'deep' }), n('c', { label: 'C' }), n('lone')];
    const md = flowToMarkdown({ nodes, edges: [e('r', 'a'), e('a', 'b'), e('r', 'c'), e('c', 'b')] });
    expect(md).toBe(
      ['# Flow Overview', '', '## Root', '*top*', '- A', '  - B', '    *deep*', '- C', '', '## lone', '', '---', '*Generated from Flow Studio • 5 nodes • 4 connections*'].join('\n'),
    );
  });

  it('a cycle without a root lands under "Other Nodes"', () => {
    const md = flowToMarkdown({ nodes: [n('s', { label: 'S' }), n('x', { label: 'X' }), n('y', { label: 'Y' })], edges: [e('x', 'y'), e('y', 'x')] });
    expect(md).toContain('## S\n\n## Other Nodes\n\n- X\n- Y\n');
    expect(md.match(/- X/g)).toHaveLength(1);
  });

  it('a long chain does not exhaust the stack', () => {
    const nodes = Array.from({ length: 12_000 }, (_, i) => n(`n${i}`));
    const edges = nodes.slice(1).map((node, i) => e(`n${i}`, node.id));
    expect(flowToMarkdown({ nodes, edges }).split('\n').filter((l) => l.includes('n11999'))).toHaveLength(1);
  });
});
