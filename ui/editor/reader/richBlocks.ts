import { cleanDiagramCode } from '../blocks/diagram/cleanDiagramCode';
import { newRenderId, renderDiagram } from '../blocks/diagram/renderQueue';
import { buildChartOption } from '../blocks/chart/option';
import { parseChartConfig } from '../blocks/chart/config';
import { loadChartRenderer } from '../blocks/chart/load';
import { typeset } from '../core/mathView';

const FAILED = 'reader-block-failed';

function showSource(el: Element, code: string): void {
  const pre = el.ownerDocument.createElement('pre');
  pre.className = FAILED;
  pre.textContent = code;
  el.replaceChildren(pre);
}

/**
 * Draws the diagrams, formulas and charts of the reader's content with the editor's own
 * renderers (diagrams drawn strict and purified, formulas typeset without trust); a block
 * that cannot be drawn shows its source as text. Returns a function that stops drawing
 * what has not been drawn yet (the reader closed or its content changed).
 */
export function drawRichBlocks(root: Element): () => void {
  let live = true;
  const pictures = new Set<string>();
  root.querySelectorAll('img[src]').forEach((img) => pictures.add((img.getAttribute('src') ?? '').trim()));

  root.querySelectorAll('div[data-type="mermaid"]').forEach((el) => {
    const code = el.getAttribute('data-code') ?? '';
    if (!code.trim()) return;
    el.classList.add('reader-diagram');
    renderDiagram(newRenderId('reader-mermaid'), cleanDiagramCode(code), pictures).then(
      (svg) => {
        // Already purified by the diagram queue.
        if (live) el.innerHTML = svg;
      },
      () => {
        if (live) showSource(el, code);
      },
    );
  });

  root.querySelectorAll('[data-type="inline-math"], [data-type="block-math"]').forEach((el) => {
    const latex = el.getAttribute('data-latex') ?? '';
    const target = el as HTMLElement;
    void typeset(target, latex, el.getAttribute('data-type') === 'block-math', FAILED);
  });

  const charts = root.querySelectorAll('div[data-type="chart-block"]');
  if (charts.length > 0) {
    loadChartRenderer().then(
      ({ init }) => {
        charts.forEach((el) => {
          if (!live) return;
          const config = parseChartConfig(el.getAttribute('data-config'));
          if (!config) return showSource(el, el.getAttribute('data-config') ?? '');
          const height = parseInt(el.getAttribute('data-height') ?? '', 10) || 320;
          const canvas = el.ownerDocument.createElement('div');
          canvas.className = 'reader-chart';
          canvas.style.height = `${height}px`;
          el.replaceChildren(canvas);
          try {
            init(canvas, undefined, { renderer: 'svg', height }).setOption(buildChartOption(config));
          } catch {
            showSource(el, el.getAttribute('data-config') ?? '');
          }
        });
      },
      () => charts.forEach((el) => live && showSource(el, el.getAttribute('data-config') ?? '')),
    );
  }
  return () => {
    live = false;
  };
}
