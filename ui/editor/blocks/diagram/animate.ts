/** Length used when a path cannot be measured (detached, or no layout engine). */
export const UNMEASURED_PATH_LENGTH = 300;
export const PATH_DELAY_STEP_S = 0.08;
export const NODE_DELAY_STEP_S = 0.1;
/** How far above the pointer the node tooltip sits. */
export const TOOLTIP_OFFSET_PX = 36;

function pathLength(element: Element): number {
  const measurable = element as SVGGeometryElement;
  if (typeof measurable.getTotalLength !== 'function') return UNMEASURED_PATH_LENGTH;
  try {
    const length = measurable.getTotalLength();
    return Number.isFinite(length) && length > 0 ? length : UNMEASURED_PATH_LENGTH;
  } catch {
    return UNMEASURED_PATH_LENGTH;
  }
}

/**
 * animateDiagram marks a freshly drawn diagram for the style sheet's entry
 * animation: lines draw themselves in order (each knows its own length so the
 * dash animation fits it), then nodes and clusters appear, then edge labels.
 */
export function animateDiagram(svg: SVGSVGElement): void {
  svg.classList.add('mermaid-animated', 'mermaid-interactive');
  svg.querySelectorAll('path, line').forEach((element, index) => {
    const el = element as SVGElement;
    el.style.setProperty('--path-length', String(pathLength(el)));
    el.classList.add('mermaid-anim-path');
    el.style.animationDelay = `${round(index * PATH_DELAY_STEP_S)}s`;
  });
  const nodes = Array.from(svg.querySelectorAll('.node, .cluster'));
  const labels = Array.from(svg.querySelectorAll('.edgeLabel'));
  [...nodes, ...labels].forEach((element, index) => {
    const el = element as SVGElement;
    el.classList.add('mermaid-anim-node');
    el.style.animationDelay = `${round(index * NODE_DELAY_STEP_S)}s`;
  });
}

function round(seconds: number): number {
  return Math.round(seconds * 1000) / 1000;
}

/**
 * attachNodeTooltip shows a node's label text while the pointer is over the
 * node, following the pointer. Returns the function that removes it again.
 */
export function attachNodeTooltip(svg: SVGSVGElement, host: HTMLElement): () => void {
  const tooltip = document.createElement('div');
  tooltip.className = 'mermaid-tooltip';
  tooltip.setAttribute('role', 'tooltip');
  host.append(tooltip);
  let over: Element | null = null;

  const move = (event: PointerEvent | MouseEvent) => {
    tooltip.style.left = `${event.clientX}px`;
    tooltip.style.top = `${event.clientY - TOOLTIP_OFFSET_PX}px`;
  };
  const onOver = (event: MouseEvent) => {
    const node = (event.target as Element | null)?.closest?.('.node') ?? null;
    if (!node || !svg.contains(node)) return;
    over = node;
    const text = (node.textContent ?? '').replace(/\s+/g, ' ').trim();
    if (!text) return;
    tooltip.textContent = text;
    tooltip.classList.add('visible');
    move(event);
  };
  const onOut = (event: MouseEvent) => {
    const to = event.relatedTarget as Node | null;
    if (over && to && over.contains(to)) return;
    over = null;
    tooltip.classList.remove('visible');
  };
  const onMove = (event: MouseEvent) => {
    if (over) move(event);
  };
  svg.addEventListener('mouseover', onOver);
  svg.addEventListener('mouseout', onOut);
  svg.addEventListener('mousemove', onMove);
  return () => {
    svg.removeEventListener('mouseover', onOver);
    svg.removeEventListener('mouseout', onOut);
    svg.removeEventListener('mousemove', onMove);
    tooltip.remove();
  };
}
