import { describe, expect, it } from 'vitest';
import { MindmapGenerator } from './MindmapGenerator';
import { fencedLineMask, parseHeadingLine } from './headings';
import { mergeCanvasIntoMarkdown } from './merge';
import { link, mind, seeded } from './testing';
import type { CanvasNode } from './types';

/** The canvas the studio builds from a text: one node per heading with its line. */
function canvasOf(markdown: string): CanvasNode[] {
  const outline = new MindmapGenerator().generateFromHeadings(markdown);
  return outline.nodes.map((n) => mind(n.id, n.text, { level: n.level, lineNumber: n.lineNumber }));
}

const relabel = (nodes: CanvasNode[], from: string, to: string) => nodes.map((n) => (n.data.label === from ? { ...n, data: { ...n.data, label: to } } : n));
const without = (nodes: CanvasNode[], label: string) => nodes.filter((n) => n.data.label !== label);

const DOC = ['# Title', '', 'Intro text.', '', '## Setup', '', 'Run this:', '', '```sh', '# install', 'make', '```', '', '## Usage', '', '- item', ''].join('\n');

describe('mergeCanvasIntoMarkdown', () => {
  it.each<[string, (nodes: CanvasNode[]) => CanvasNode[], string, string]>([
    ['unchanged canvas changes nothing', (n) => n, DOC, DOC],
    ['rename rewrites the heading in place and keeps its body', (n) => relabel(n, 'Setup', 'Installation'), DOC, DOC.replace('## Setup', '## Installation')],
    ['deleting a node removes only its heading line', (n) => without(n, 'Usage'), DOC, DOC.replace('## Usage\n', '')],
    ['a new node is appended after a blank line', (n) => [...n, mind('x', 'Next steps', { level: 2 })], DOC, `${DOC}\n## Next steps\n`],
    ['a new node without level becomes a level-1 heading', (n) => [...n, mind('x', 'Extra')], DOC, `${DOC}\n# Extra\n`],
    [
      'headings added meanwhile stay; the rename still finds its line',
      (n) => relabel(n, 'Usage', 'How to use'),
      DOC.replace('## Usage', '## Added later\n\nnew para\n\n## Usage'),
      DOC.replace('## Usage', '## Added later\n\nnew para\n\n## How to use'),
    ],
    [
      'a heading edited in the document meanwhile is left alone',
      (n) => without(n, 'Setup'),
      DOC.replace('## Setup', '## Setup (edited)'),
      DOC.replace('## Setup', '## Setup (edited)'),
    ],
    ['a label that is already a heading is not appended twice', (n) => [...n, mind('x', 'Usage')], DOC, DOC],
  ])('%s', (_name, edit, current, expected) => {
    const result = mergeCanvasIntoMarkdown({ source: DOC, current, nodes: edit(canvasOf(DOC)), edges: [] });
    expect(result.text).toBe(expected);
  });

  it('treats duplicate headings by position', () => {
    const source = '# A\n\n## Notes\n\none\n\n## Notes\n\ntwo\n';
    const nodes = canvasOf(source);
    // The second "Notes" (line 7) is renamed, the first is kept.
    const renamed = nodes.map((n) => (n.data.lineNumber === 7 ? { ...n, data: { ...n.data, label: 'Later notes' } } : n));
    expect(mergeCanvasIntoMarkdown({ source, current: source, nodes: renamed, edges: [] }).text).toBe('# A\n\n## Notes\n\none\n\n## Later notes\n\ntwo\n');
    const deleted = nodes.filter((n) => n.data.lineNumber !== 3);
    expect(mergeCanvasIntoMarkdown({ source, current: source, nodes: deleted, edges: [] }).text).toBe('# A\n\n\none\n\n## Notes\n\ntwo\n');
  });

  it('never touches a fenced "# comment", even with a node of that text gone', () => {
    const source = '# A\n```sh\n# comment\n```\n';
    const nodes = canvasOf(source);
    expect(nodes.map((n) => n.data.label)).toEqual(['A']);
    expect(mergeCanvasIntoMarkdown({ source, current: source, nodes: [], edges: [] }).text).toBe('```sh\n# comment\n```\n');
  });

  it('keeps CRLF line ends on a renamed line', () => {
    const source = '# A\r\nbody\r\n';
    const nodes = relabel(canvasOf(source), 'A', 'B');
    expect(mergeCanvasIntoMarkdown({ source, current: source, nodes, edges: [] }).text).toBe('# B\r\nbody\r\n');
  });

  it.each([
    ['empty document takes the canvas Markdown', '', { kind: 'merged', text: '# R\n\n## C' }],
    ['a document with text is kept', 'typed meanwhile', { kind: 'kept', text: 'typed meanwhile' }],
  ])('without a source: %s', (_name, current, expected) => {
    const result = mergeCanvasIntoMarkdown({ source: '', current, nodes: [mind('r', 'R'), mind('c', 'C')], edges: [link('r', 'c')] });
    expect(result).toMatchObject(expected);
  });
});

// Lines that are not headings, in order: what the merge must never lose.
function bodyLines(markdown: string): string[] {
  const lines = markdown.split('\n');
  const fenced = fencedLineMask(lines);
  return lines.filter((line, i) => line.trim() !== '' && (fenced[i] || !parseHeadingLine(line)));
}

describe('merge property: every non-heading line survives in order', () => {
  const WORDS = ['alpha', 'beta', 'gamma', 'delta', 'omega'];
  function randomDoc(rand: () => number): string {
    const out: string[] = [];
    const count = 5 + Math.floor(rand() * 25);
    for (let i = 0; i < count; i++) {
      const pick = rand();
      const word = WORDS[Math.floor(rand() * WORDS.length)];
      if (pick < 0.3) out.push(`${'#'.repeat(1 + Math.floor(rand() * 4))} ${word}`);
      else if (pick < 0.4) out.push('```sh', `# ${word}`, `echo ${word}`, '```');
      else if (pick < 0.5) out.push('');
      else if (pick < 0.6) out.push(`- ${word} ${i}`);
      else out.push(`${word} paragraph ${i}`);
    }
    return out.join('\n');
  }

  it('holds for 300 seeded cases', () => {
    const rand = seeded(0x5eed);
    for (let run = 0; run < 300; run++) {
      const source = randomDoc(rand);
      let nodes = canvasOf(source);
      // Canvas edits: delete, rename, add.
      nodes = nodes.filter(() => rand() > 0.25);
      nodes = nodes.map((n) => (rand() < 0.3 ? { ...n, data: { ...n.data, label: `renamed ${Math.floor(rand() * 5)}` } } : n));
      if (rand() < 0.5) nodes.push(mind(`new${run}`, `added ${run}`, { level: 2 }));
      // Document edits meanwhile: insert lines anywhere.
      const lines = source.split('\n');
      for (let k = Math.floor(rand() * 4); k > 0; k--) {
        const at = Math.floor(rand() * (lines.length + 1));
        lines.splice(at, 0, rand() < 0.5 ? `## meanwhile ${k}` : `meanwhile text ${k}`);
      }
      const current = lines.join('\n');
      const result = mergeCanvasIntoMarkdown({ source, current, nodes, edges: [] });
      expect(bodyLines(result.text), `case ${run}:\n${current}`).toEqual(bodyLines(current).concat());
    }
  });
});
