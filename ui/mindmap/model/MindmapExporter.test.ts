import { describe, expect, it } from 'vitest';
import { MindmapExporter, exportFileName, sanitizeMermaidLabel, toExportRecord } from './MindmapExporter';
import { readMindmap } from './reader';
import { link, mind } from './testing';

const nodes = [mind('r', 'Root', { description: 'About' }), mind('a', 'A [x]'), mind('b', 'B "q"'), mind('lone', 'Lone')];
const edges = [link('r', 'a'), link('a', 'b'), link('b', 'a')];
const record = toExportRecord('My Project Plan', nodes, edges);
const exporter = new MindmapExporter();

describe('MindmapExporter', () => {
  it.each([
    ['mermaid-mindmap', 'mindmap\n  root(("Root"))\n    a["A (x)"]\n      B \'q\''],
    ['mermaid-flowchart', 'flowchart TD\n    r["Root"]\n    a["A (x)"]\n    b["B \'q\'"]\n    lone["Lone"]\n    r --> a\n    a --> b\n    b --> a'],
    ['mermaid-graph', 'graph LR\n    r["Root"]\n    a["A (x)"]\n    b["B \'q\'"]\n    lone["Lone"]\n    r --- a\n    a --- b\n    b --- a'],
    ['markdown', '# My Project Plan\n\n## Root\n- A [x]\n  - B "q"\n\n## Lone\n'],
  ])('%s (the cycle a ⇄ b is written once)', (format, expected) => {
    expect(exporter.export(record, format)).toBe(expected);
  });

  it('writes an empty mind map', () => {
    expect(exporter.export({ title: '', nodes: [], edges: [] }, 'mermaid-mindmap')).toBe('mindmap\n  root((Empty))');
    expect(exporter.export({ title: '', nodes: [], edges: [] }, 'markdown')).toBe('# Mindmap\n');
  });

  it('writes JSON that the map reader takes back whole', () => {
    const json = exporter.export(record, 'json', { nodes, edges });
    const parsed = JSON.parse(json);
    expect(parsed).toMatchObject({ version: 1, title: 'My Project Plan', nodes: record.nodes, edges: record.edges });
    const read = readMindmap(json);
    expect(read.ok && read.map.nodes.map((n) => n.data.label)).toEqual(['Root', 'A [x]', 'B "q"', 'Lone']);
    expect(read.ok && read.map.edges).toHaveLength(3);
  });

  it('refuses an unknown format', () => {
    expect(() => exporter.export(record, 'pdf')).toThrow('Unsupported export format: pdf');
  });

  it.each([
    ['My Project Plan', 'mermaid-mindmap', 'My_Project_Plan.mmd'],
    ['notes', 'markdown', 'notes.md'],
    ['a/b:c*?', 'json', 'abc.json'],
    ['   ', 'json', 'Mindmap.json'],
    ['CON', 'markdown', 'CON_.md'],
  ] as const)('file name of %j', (title, format, expected) => {
    expect(exportFileName(title, format)).toBe(expected);
  });

  it('cleans Mermaid labels', () => {
    expect(sanitizeMermaidLabel(' a "b" [c] {d}\ne ')).toBe("a 'b' (c) (d) e");
  });
});
