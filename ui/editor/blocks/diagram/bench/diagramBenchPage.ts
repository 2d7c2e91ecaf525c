// Benchmark page: times the renderer and the diagram SVG gate separately on
// flowcharts of growing size, in the browser where they run.
import { sanitizeDiagramSvg } from '../../../../markdown/sanitize';
import { loadDiagramEngine } from '../renderer';
import { newRenderId } from '../renderQueue';

export interface DiagramFigures {
  nodes: number;
  svgBytes: number;
  renderMs: number[];
  gateMs: number[];
}

/** A flowchart of `nodes` nodes in a chain with branches, every label written as HTML. */
export function flowchart(nodes: number): string {
  const lines = ['flowchart TD'];
  for (let i = 1; i < nodes; i++) {
    const parent = i % 3 === 0 ? Math.floor(i / 3) : i - 1;
    lines.push(`  N${parent}["Step <b>${parent}</b>"] --> N${i}["Step <b>${i}</b>"]`);
  }
  return lines.join('\n');
}

async function measure(nodes: number, rounds: number): Promise<DiagramFigures> {
  const engine = await loadDiagramEngine();
  const code = flowchart(nodes);
  const figures: DiagramFigures = { nodes, svgBytes: 0, renderMs: [], gateMs: [] };
  for (let round = 0; round < rounds; round++) {
    const start = performance.now();
    const { svg } = await engine.render(newRenderId('bench'), code);
    const drawn = performance.now();
    sanitizeDiagramSvg(svg);
    figures.gateMs.push(performance.now() - drawn);
    figures.renderMs.push(drawn - start);
    figures.svgBytes = svg.length;
  }
  return figures;
}

Object.assign(window, { diagramBench: { measure } });
document.body.dataset.ready = 'true';
