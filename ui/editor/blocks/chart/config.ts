/** The chart kinds a chart block can draw. */
export const CHART_TYPES = ['bar', 'line', 'pie', 'area', 'scatter', 'radar'] as const;
export type ChartType = (typeof CHART_TYPES)[number];

export interface ChartDataset {
  name: string;
  values: number[];
}

/** The JSON stored in a chart block's `config` attribute. */
export interface ChartConfig {
  chartType: ChartType;
  title: string;
  data: { labels: string[]; datasets: ChartDataset[] };
}

export const DEFAULT_CHART: ChartConfig = {
  chartType: 'bar',
  title: 'Chart Title',
  data: { labels: ['Jan', 'Feb', 'Mar', 'Apr', 'May'], datasets: [{ name: 'Series 1', values: [120, 200, 150, 80, 240] }] },
};

/** A fresh copy of the default chart, so callers may change it freely. */
export function defaultChart(chartType: ChartType = 'bar'): ChartConfig {
  return {
    chartType,
    title: DEFAULT_CHART.title,
    data: { labels: [...DEFAULT_CHART.data.labels], datasets: DEFAULT_CHART.data.datasets.map((d) => ({ name: d.name, values: [...d.values] })) },
  };
}

export function isChartType(value: unknown): value is ChartType {
  return typeof value === 'string' && (CHART_TYPES as readonly string[]).includes(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Anything that is not a finite number (or a numeric string) counts as 0. */
export function toChartNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/**
 * Reads a stored `config`. Returns null when the text is not a JSON object; the caller then shows the default
 * chart. Fields that are missing or of the wrong kind take the default's value, so a half-written config still
 * draws; every label becomes text and every value a number, one per label.
 */
export function parseChartConfig(text: unknown): ChartConfig | null {
  if (typeof text !== 'string') return null;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(raw)) return null;
  const fallback = defaultChart();
  const data = isRecord(raw.data) ? raw.data : {};
  const labels = Array.isArray(data.labels) ? data.labels.map((l) => (typeof l === 'string' ? l : l === null || l === undefined ? '' : String(l))) : fallback.data.labels;
  const datasets = Array.isArray(data.datasets)
    ? data.datasets.map((d, i) => {
        const record = isRecord(d) ? d : {};
        const values = Array.isArray(record.values) ? record.values : [];
        return {
          name: typeof record.name === 'string' ? record.name : `Series ${i + 1}`,
          values: labels.map((_, j) => toChartNumber(values[j])),
        };
      })
    : fallback.data.datasets.map((d) => ({ name: d.name, values: labels.map((_, j) => d.values[j] ?? 0) }));
  return {
    chartType: isChartType(raw.chartType) ? raw.chartType : fallback.chartType,
    title: typeof raw.title === 'string' ? raw.title : fallback.title,
    data: { labels, datasets },
  };
}

/** The config a block shows: its stored one, or the default when that cannot be read. */
export function readChartConfig(text: unknown): ChartConfig {
  return parseChartConfig(text) ?? defaultChart();
}

export function serializeChartConfig(config: ChartConfig): string {
  return JSON.stringify(config);
}

/** The name shown for a dataset in the table header and the legend. */
export function datasetDisplayName(dataset: ChartDataset, index: number): string {
  return dataset.name || `Series ${index + 1}`;
}

function withData(config: ChartConfig, labels: string[], datasets: ChartDataset[]): ChartConfig {
  return { ...config, data: { labels, datasets } };
}

function mapDataset(config: ChartConfig, index: number, change: (d: ChartDataset) => ChartDataset): ChartConfig {
  return withData(
    config,
    config.data.labels,
    config.data.datasets.map((d, i) => (i === index ? change(d) : d)),
  );
}

/*
 * Edits of a chart's data. Each returns a new config, or the same object when the edit does not apply
 * (an index out of range, removing the last row or dataset), so a caller can skip the write.
 */

export function setChartType(config: ChartConfig, chartType: ChartType): ChartConfig {
  return config.chartType === chartType ? config : { ...config, chartType };
}

export function setChartTitle(config: ChartConfig, title: string): ChartConfig {
  return config.title === title ? config : { ...config, title };
}

export function setDatasetName(config: ChartConfig, index: number, name: string): ChartConfig {
  if (!config.data.datasets[index] || config.data.datasets[index].name === name) return config;
  return mapDataset(config, index, (d) => ({ ...d, name }));
}

export function setLabel(config: ChartConfig, row: number, label: string): ChartConfig {
  if (row < 0 || row >= config.data.labels.length || config.data.labels[row] === label) return config;
  return withData(
    config,
    config.data.labels.map((l, i) => (i === row ? label : l)),
    config.data.datasets,
  );
}

/** Sets one value from the text of its input; unparsable text counts as 0. */
export function setValue(config: ChartConfig, row: number, datasetIndex: number, input: string): ChartConfig {
  if (row < 0 || row >= config.data.labels.length || !config.data.datasets[datasetIndex]) return config;
  const value = toChartNumber(input);
  if (config.data.datasets[datasetIndex].values[row] === value) return config;
  return mapDataset(config, datasetIndex, (d) => ({ ...d, values: config.data.labels.map((_, i) => (i === row ? value : (d.values[i] ?? 0))) }));
}

export function addRow(config: ChartConfig): ChartConfig {
  const labels = [...config.data.labels, `Item ${config.data.labels.length + 1}`];
  return withData(
    config,
    labels,
    config.data.datasets.map((d) => ({ ...d, values: labels.map((_, i) => d.values[i] ?? 0) })),
  );
}

export function removeRow(config: ChartConfig, row: number): ChartConfig {
  if (config.data.labels.length <= 1 || row < 0 || row >= config.data.labels.length) return config;
  return withData(
    config,
    config.data.labels.filter((_, i) => i !== row),
    config.data.datasets.map((d) => ({ ...d, values: d.values.filter((_, i) => i !== row) })),
  );
}

export function addDataset(config: ChartConfig): ChartConfig {
  const dataset = { name: `Series ${config.data.datasets.length + 1}`, values: config.data.labels.map(() => 0) };
  return withData(config, config.data.labels, [...config.data.datasets, dataset]);
}

export function removeDataset(config: ChartConfig, index: number): ChartConfig {
  if (config.data.datasets.length <= 1 || !config.data.datasets[index]) return config;
  return withData(
    config,
    config.data.labels,
    config.data.datasets.filter((_, i) => i !== index),
  );
}

export const CHART_MIN_WIDTH = 240;
export const CHART_MAX_WIDTH = 1200;
export const CHART_MIN_HEIGHT = 160;
export const CHART_MAX_HEIGHT = 900;
export const CHART_DEFAULT_HEIGHT = 320;

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** The size after dragging the corner handle by (dx, dy) from a start size, clamped and rounded. */
export function resizeChart(start: { width: number; height: number }, dx: number, dy: number): { width: number; height: number } {
  return {
    width: Math.round(clamp(start.width + dx, CHART_MIN_WIDTH, CHART_MAX_WIDTH)),
    height: Math.round(clamp(start.height + dy, CHART_MIN_HEIGHT, CHART_MAX_HEIGHT)),
  };
}
