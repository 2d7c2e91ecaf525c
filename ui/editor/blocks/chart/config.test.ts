import { describe, expect, it } from 'vitest';
import {
  DEFAULT_CHART,
  addDataset,
  addRow,
  datasetDisplayName,
  defaultChart,
  parseChartConfig,
  readChartConfig,
  removeDataset,
  removeRow,
  resizeChart,
  serializeChartConfig,
  setChartTitle,
  setChartType,
  setDatasetName,
  setLabel,
  setValue,
  type ChartConfig,
} from './config';

function chart(labels: string[], ...datasets: [string, number[]][]): ChartConfig {
  return { chartType: 'bar', title: 'T', data: { labels, datasets: datasets.map(([name, values]) => ({ name, values })) } };
}

describe('reading a stored config', () => {
  it('the default is the five-month bar chart', () => {
    expect(DEFAULT_CHART).toEqual({
      chartType: 'bar',
      title: 'Chart Title',
      data: { labels: ['Jan', 'Feb', 'Mar', 'Apr', 'May'], datasets: [{ name: 'Series 1', values: [120, 200, 150, 80, 240] }] },
    });
    expect(defaultChart('pie').chartType).toBe('pie');
    const copy = defaultChart();
    copy.data.labels.push('x');
    expect(DEFAULT_CHART.data.labels).toHaveLength(5);
  });

  it('round-trips a well-formed config', () => {
    const config: ChartConfig = { chartType: 'radar', title: 'Skills', data: { labels: ['a', 'b'], datasets: [{ name: 'x', values: [1, 2.5] }, { name: 'y', values: [-3, 0] }] } };
    expect(parseChartConfig(serializeChartConfig(config))).toEqual(config);
  });

  it.each([['not json'], ['{"title":'], ['[]'], ['null'], ['"text"'], ['42'], [''], [undefined], [null]])('%j cannot be read and shows the default chart', (text) => {
    expect(parseChartConfig(text)).toBeNull();
    expect(readChartConfig(text)).toEqual(DEFAULT_CHART);
  });

  it.each<[string, string, Partial<ChartConfig> & { labels?: string[]; datasets?: ChartConfig['data']['datasets'] }]>([
    ['missing fields take the default', '{"title":"Only a title"}', { chartType: 'bar', title: 'Only a title', labels: DEFAULT_CHART.data.labels, datasets: DEFAULT_CHART.data.datasets }],
    ['an unknown kind is a bar chart', '{"chartType":"donut","title":"x","data":{"labels":["a"],"datasets":[{"name":"s","values":[1]}]}}', { chartType: 'bar', labels: ['a'], datasets: [{ name: 's', values: [1] }] }],
    ['values are numbers, one per label', '{"data":{"labels":["a","b","c"],"datasets":[{"name":"s","values":["4","x",null,9]}]}}', { labels: ['a', 'b', 'c'], datasets: [{ name: 's', values: [4, 0, 0] }] }],
    ['labels become text', '{"data":{"labels":[1,null,"c"],"datasets":[]}}', { labels: ['1', '', 'c'], datasets: [] }],
    ['a nameless dataset is named by its place', '{"data":{"labels":["a"],"datasets":[{"values":[1]},7]}}', { datasets: [{ name: 'Series 1', values: [1] }, { name: 'Series 2', values: [0] }] }],
    ['a title that is not text is the default title', '{"title":{"x":1}}', { title: 'Chart Title' }],
  ])('%s', (_name, text, expected) => {
    const config = parseChartConfig(text)!;
    const { labels, datasets, ...rest } = expected;
    expect(config).toMatchObject(rest);
    if (labels) expect(config.data.labels).toEqual(labels);
    if (datasets) expect(config.data.datasets).toEqual(datasets);
  });
});

describe('editing chart data', () => {
  const base = chart(['Jan', 'Feb'], ['Sales', [1, 2]], ['', [3, 4]]);

  it('adds a row labelled by its number with 0 in every dataset', () => {
    const next = addRow(base);
    expect(next.data.labels).toEqual(['Jan', 'Feb', 'Item 3']);
    expect(next.data.datasets.map((d) => d.values)).toEqual([
      [1, 2, 0],
      [3, 4, 0],
    ]);
    expect(base.data.labels).toEqual(['Jan', 'Feb']);
  });

  it('adds a dataset named by its number, all zeros', () => {
    const next = addDataset(base);
    expect(next.data.datasets[2]).toEqual({ name: 'Series 3', values: [0, 0] });
  });

  it('removes a row from the labels and from every dataset', () => {
    const next = removeRow(base, 0);
    expect(next.data.labels).toEqual(['Feb']);
    expect(next.data.datasets.map((d) => d.values)).toEqual([[2], [4]]);
  });

  const single = chart(['a'], ['s', [1]]);
  it.each<[string, ChartConfig, (c: ChartConfig) => ChartConfig]>([
    ['the only row', single, (c) => removeRow(c, 0)],
    ['a row out of range', base, (c) => removeRow(c, 5)],
    ['the only dataset', single, (c) => removeDataset(c, 0)],
    ['a dataset out of range', base, (c) => removeDataset(c, 2)],
    ['the same chart type', base, (c) => setChartType(c, 'bar')],
    ['the same title', base, (c) => setChartTitle(c, 'T')],
    ['the same value', base, (c) => setValue(c, 0, 0, '1')],
    ['a value out of range', base, (c) => setValue(c, 2, 0, '1')],
    ['the same label', base, (c) => setLabel(c, 1, 'Feb')],
    ['the same dataset name', base, (c) => setDatasetName(c, 0, 'Sales')],
  ])('removing or setting %s returns the same config, so nothing is written', (_name, config, edit) => {
    const snapshot = JSON.stringify(config);
    expect(edit(config)).toBe(config);
    expect(JSON.stringify(config)).toBe(snapshot);
  });

  it('removes a dataset when there is more than one', () => {
    expect(removeDataset(base, 0).data.datasets).toEqual([{ name: '', values: [3, 4] }]);
  });

  it.each([
    ['12.5', 12.5],
    [' 7 ', 7],
    ['-3', -3],
    ['1e3', 1000],
    ['abc', 0],
    ['12abc', 0],
    ['', 0],
    ['Infinity', 0],
    ['NaN', 0],
  ])('value input %j counts as %d', (input, value) => {
    expect(setValue(chart(['a'], ['s', [99]]), 0, 0, input).data.datasets[0].values).toEqual([value]);
  });

  it('sets labels, names, title and type', () => {
    expect(setLabel(base, 1, 'March').data.labels).toEqual(['Jan', 'March']);
    expect(setDatasetName(base, 1, 'Costs').data.datasets[1].name).toBe('Costs');
    expect(setChartTitle(base, 'New').title).toBe('New');
    expect(setChartType(base, 'radar').chartType).toBe('radar');
  });

  it('shows a nameless dataset as "Series <n>"', () => {
    expect(datasetDisplayName({ name: '', values: [] }, 1)).toBe('Series 2');
    expect(datasetDisplayName({ name: 'Sales', values: [] }, 0)).toBe('Sales');
  });
});

describe('resizing', () => {
  it.each([
    [{ width: 600, height: 320 }, 100, 50, { width: 700, height: 370 }],
    [{ width: 600, height: 320 }, -1000, -1000, { width: 240, height: 160 }],
    [{ width: 600, height: 320 }, 5000, 5000, { width: 1200, height: 900 }],
    [{ width: 600, height: 320 }, 10.4, -0.6, { width: 610, height: 319 }],
    [{ width: 0, height: 320 }, 0, 0, { width: 240, height: 320 }],
  ])('from %j by (%d, %d) gives %j', (start, dx, dy, size) => {
    expect(resizeChart(start, dx, dy)).toEqual(size);
  });
});
