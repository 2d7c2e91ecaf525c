type ChartRenderer = typeof import('./chartRenderer');

let rendererLoad: Promise<ChartRenderer> | null = null;

/** Loads the chart renderer once; a failed load is forgotten so the next block can try again. */
export function loadChartRenderer(): Promise<ChartRenderer> {
  rendererLoad ??= import('./chartRenderer').catch((error: unknown) => {
    rendererLoad = null;
    throw error;
  });
  return rendererLoad;
}
