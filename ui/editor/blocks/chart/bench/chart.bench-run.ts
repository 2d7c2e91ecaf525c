import { performance } from 'node:perf_hooks';
import { it } from 'vitest';
import { setPlatformAPI } from 'echarts/core';
import { readChartConfig, serializeChartConfig, setValue, type ChartConfig, type ChartType } from '../config';
import { buildChartOption } from '../option';
import { init } from '../chartRenderer';

/**
 * What one keystroke in the data editor costs for charts of growing size: reading the stored config, the edit,
 * writing it back and building the option (the work outside the editor and the renderer), then the renderer's
 * redraw of the changed option (merged, as the block does for data edits) and a first draw. Prints milliseconds.
 */

const SIZES = (process.env.BENCH_ROWS ?? '10,100,1000').split(',').map(Number);
const DATASETS = Number(process.env.BENCH_DATASETS ?? 4);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 30);

setPlatformAPI({ measureText: (text = '') => ({ width: text.length * 7 }) });

function bigChart(chartType: ChartType, rows: number): ChartConfig {
  const labels = Array.from({ length: rows }, (_, i) => `Item ${i + 1}`);
  const datasets = Array.from({ length: DATASETS }, (_, d) => ({ name: `Series ${d + 1}`, values: labels.map((_, i) => ((i * 37 + d * 11) % 500) + 1) }));
  return { chartType, title: 'Benchmark', data: { labels, datasets } };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

it('prints the cost of a data edit and of drawing', () => {
  const lines: string[] = [`rows × ${DATASETS} datasets, median of ${ROUNDS} rounds (ms)`, 'type     rows   edit+option   redraw(merge)   first draw'];
  for (const chartType of ['bar', 'line', 'radar'] as ChartType[]) {
    for (const rows of SIZES) {
      let stored = serializeChartConfig(bigChart(chartType, rows));
      const chart = init(null, null, { renderer: 'svg', ssr: true, width: 800, height: 320 });
      const first: number[] = [];
      const edits: number[] = [];
      const redraws: number[] = [];
      for (let round = 0; round < ROUNDS; round++) {
        let t = performance.now();
        const config = readChartConfig(stored);
        const next = setValue(config, round % rows, round % DATASETS, String(round));
        stored = serializeChartConfig(next);
        const option = buildChartOption(next);
        edits.push(performance.now() - t);

        t = performance.now();
        chart.setOption({ ...option, animation: false }, round === 0 ? { notMerge: true } : { replaceMerge: ['series'] });
        chart.renderToSVGString();
        (round === 0 ? first : redraws).push(performance.now() - t);
      }
      chart.dispose();
      lines.push(`${chartType.padEnd(8)} ${String(rows).padStart(5)}   ${median(edits).toFixed(2).padStart(11)}   ${median(redraws).toFixed(2).padStart(13)}   ${first[0].toFixed(2).padStart(10)}`);
    }
  }
  console.log(lines.join('\n'));
});
