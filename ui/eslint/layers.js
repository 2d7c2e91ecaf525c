// The interface's folders stand in floors: a module may import from its own
// folder and from any floor below it, never from one above. Keeping the arrows
// one-way is what lets a lower floor (the Markdown dialect, the library) be used
// by every subsystem above it without dragging the editor or the shell along.
import path from 'node:path';

export const FLOORS = [
  ['platform'],
  ['markdown'],
  ['data', 'cloud'],
  ['editor'],
  ['mindmap', 'flow', 'ai', 'presentation'],
  ['shell'],
];

const floorOf = new Map(FLOORS.flatMap((names, floor) => names.map((name) => [name, floor])));

// Test harnesses, benchmarks and tests may reach any floor: they set up the
// whole page around the module they exercise.
function isExempt(relativeFile) {
  const parts = relativeFile.split(path.sep);
  return (
    parts[0] === 'e2e' ||
    parts.includes('bench') ||
    parts.includes('testing') ||
    /\.test\.tsx?$/.test(relativeFile) ||
    parts.length === 1
  );
}

function topFolder(root, file) {
  const relative = path.relative(root, file);
  if (relative.startsWith('..') || path.isAbsolute(relative)) return undefined;
  return relative.split(path.sep)[0];
}

export function createLayerPlugin(root) {
  const rule = {
    meta: {
      type: 'problem',
      docs: { description: 'Imports point down the floors of the interface, never up.' },
      messages: {
        upward: "'{{from}}' (floor {{fromFloor}}) must not import from '{{to}}' (floor {{toFloor}}): move the shared code down instead.",
      },
      schema: [],
    },
    create(context) {
      const file = context.filename ?? context.getFilename();
      const relativeFile = path.relative(root, file);
      if (relativeFile.startsWith('..') || isExempt(relativeFile)) return {};
      const from = topFolder(root, file);
      const fromFloor = floorOf.get(from);
      if (fromFloor === undefined) return {};
      const check = (node, source) => {
        if (typeof source !== 'string' || !source.startsWith('.')) return;
        const to = topFolder(root, path.resolve(path.dirname(file), source));
        const toFloor = floorOf.get(to);
        if (toFloor === undefined || to === from || toFloor <= fromFloor) return;
        context.report({ node, messageId: 'upward', data: { from, fromFloor, to, toFloor } });
      };
      return {
        ImportDeclaration: (node) => check(node.source, node.source.value),
        ExportNamedDeclaration: (node) => node.source && check(node.source, node.source.value),
        ExportAllDeclaration: (node) => check(node.source, node.source.value),
        ImportExpression: (node) => node.source.type === 'Literal' && check(node.source, node.source.value),
      };
    },
  };
  return { rules: { 'one-way-imports': rule } };
}
