import { afterEach, describe, expect, it } from 'vitest';
import { setPlatformAPI, type ECharts } from 'echarts/core';
import { CHART_TYPES, defaultChart, type ChartConfig, type ChartType } from './config';
import { CHART_COLORS, CHART_FONT, buildChartOption, radarMax } from './option';
import { init } from './chartRenderer';

// Node has no canvas to measure text with; a fixed advance keeps layout deterministic.
setPlatformAPI({ measureText: (text = '') => ({ width: text.length * 7 }) });

// The option is read as plain data here; its typed form is checked by tsc where it is built.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Loose = any;

function config(chartType: ChartType, datasets: [string, number[]][], labels = ['a', 'b', 'c']): ChartConfig {
  return { chartType, title: 'Quarterly', data: { labels, datasets: datasets.map(([name, values]) => ({ name, values })) } };
}

const ONE: [string, number[]][] = [['Sales', [1, 2, 3]]];
const TWO: [string, number[]][] = [
  ['Sales', [1, 2, 3]],
  ['Costs', [3, 2, 1]],
];

describe('legend', () => {
  it.each<[ChartType, boolean, boolean]>([
    ['bar', false, true],
    ['line', false, true],
    ['area', false, true],
    ['scatter', false, true],
    ['pie', true, true],
    ['radar', true, true],
  ])('%s: legend with one dataset %s, with two %s', (type, withOne, withTwo) => {
    expect('legend' in buildChartOption(config(type, ONE))).toBe(withOne);
    expect('legend' in buildChartOption(config(type, TWO))).toBe(withTwo);
    if (withTwo) expect((buildChartOption(config(type, TWO)) as Loose).legend).toEqual({ bottom: 10 });
  });
});

describe('every kind', () => {
  it.each(CHART_TYPES)('%s has the shared title, colours, font, animation and an in-chart tooltip', (type) => {
    const option = buildChartOption(config(type, TWO)) as Loose;
    expect(option.title).toEqual({ text: 'Quarterly', left: 'center', textStyle: { fontSize: 16, fontWeight: 600, fontFamily: CHART_FONT } });
    expect(option.color).toEqual(['#667eea', '#764ba2', '#f093fb', '#4facfe', '#43e97b', '#fa709a', '#fee140', '#30cfd0']);
    expect(option.textStyle.fontFamily).toBe("-apple-system, BlinkMacSystemFont, 'SF Pro Text', sans-serif");
    expect([option.animation, option.animationDuration, option.animationEasing]).toEqual([true, 800, 'cubicOut']);
    // Tooltip text is drawn by the renderer, never set as markup.
    expect(option.tooltip.renderMode).toBe('richText');
    expect(option.backgroundColor).toBe('transparent');
  });

  it('is pure: the same config gives equal options and the config is not changed', () => {
    const input = config('area', TWO);
    const snapshot = JSON.stringify(input);
    expect(buildChartOption(input)).toEqual(buildChartOption(input));
    expect(JSON.stringify(input)).toBe(snapshot);
  });
});

describe('bar, line, area and scatter', () => {
  it.each<[ChartType, Record<string, unknown>]>([
    ['bar', { type: 'bar' }],
    ['line', { type: 'line', smooth: true }],
    ['area', { type: 'line', smooth: true, areaStyle: { opacity: 0.2 } }],
    ['scatter', { type: 'scatter', symbolSize: 12 }],
  ])('%s series are %j, one per dataset, in the cycled colours', (type, shape) => {
    const option = buildChartOption(config(type, TWO)) as Loose;
    expect(option.series).toHaveLength(2);
    option.series.forEach((series: Loose, i: number) => {
      expect(series).toMatchObject({ ...shape, name: TWO[i][0], data: TWO[i][1], itemStyle: { color: CHART_COLORS[i] }, emphasis: { focus: 'series' } });
      if (!('smooth' in shape)) expect(series.smooth).toBeUndefined();
      if (!('areaStyle' in shape)) expect(series.areaStyle).toBeUndefined();
    });
    expect(option.tooltip.trigger).toBe('axis');
    expect(option.xAxis).toEqual({ type: 'category', data: ['a', 'b', 'c'], axisLabel: { fontSize: 12 } });
    expect(option.yAxis).toEqual({ type: 'value', axisLabel: { fontSize: 12 } });
  });

  it.each([
    [ONE, '8%'],
    [TWO, '15%'],
  ])('grid keeps labels inside, with the bottom margin for the legend (%#)', (datasets, bottom) => {
    const option = buildChartOption(config('bar', datasets)) as Loose;
    expect(option.grid).toEqual({ left: '3%', right: '4%', bottom, outerBoundsMode: 'same', outerBoundsContain: 'axisLabel' });
  });

  it('names a nameless dataset by its place and pads missing values with 0', () => {
    const option = buildChartOption({ chartType: 'line', title: '', data: { labels: ['a', 'b'], datasets: [{ name: '', values: [5] }] } }) as Loose;
    expect(option.series[0].name).toBe('Series 1');
    expect(option.series[0].data).toEqual([5, 0]);
  });
});

describe('pie', () => {
  it('is a rounded ring of the labels with the first dataset, coloured in order', () => {
    const labels = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'];
    const values = labels.map((_, i) => i + 1);
    const option = buildChartOption(config('pie', [['first', values], ['ignored', labels.map(() => 99)]], labels)) as Loose;
    expect(option.tooltip).toMatchObject({ trigger: 'item', formatter: '{b}: {c} ({d}%)' });
    expect(option.legend).toEqual({ bottom: 10 });
    expect(option.series).toHaveLength(1);
    const [series] = option.series;
    expect(series).toMatchObject({
      type: 'pie',
      radius: ['35%', '65%'],
      itemStyle: { borderRadius: 6, borderColor: '#fff', borderWidth: 2 },
      label: { formatter: '{b}\n{d}%' },
      emphasis: { label: { fontSize: 16, fontWeight: 'bold' }, itemStyle: { shadowBlur: 10, shadowColor: 'rgba(0,0,0,0.2)' } },
    });
    expect(series.data.map((d: Loose) => [d.name, d.value])).toEqual(labels.map((l, i) => [l, i + 1]));
    // Nine slices: the ninth takes the first colour again.
    expect(series.data.map((d: Loose) => d.itemStyle.color)).toEqual([...CHART_COLORS, CHART_COLORS[0]]);
  });

  it('without datasets draws zero slices rather than failing', () => {
    const option = buildChartOption(config('pie', [])) as Loose;
    expect(option.series[0].data.map((d: Loose) => d.value)).toEqual([0, 0, 0]);
  });
});

describe('radar', () => {
  it.each<[string, [string, number[]][], number]>([
    ['120% of the largest value, rounded up', [['s', [120, 200, 150, 80, 240]]], 288],
    ['over all datasets', [['s', [1, 2]], ['t', [35, 0]]], 42],
    ['a fraction rounds up', [['s', [0.9]]], 2],
    ['all zeros give 1', [['s', [0, 0]]], 1],
    ['negative values give 1', [['s', [-5, -1]]], 1],
    ['no datasets give 1', [], 1],
  ])('axis maximum: %s', (_name, datasets, max) => {
    const input = config('radar', datasets, ['a', 'b', 'c', 'd', 'e']);
    expect(radarMax(input)).toBe(max);
    const option = buildChartOption(input) as Loose;
    expect(option.radar.indicator).toEqual(['a', 'b', 'c', 'd', 'e'].map((name) => ({ name, max })));
  });

  it('is a polygon with one filled area per dataset in its colour', () => {
    const option = buildChartOption(config('radar', TWO)) as Loose;
    expect(option.radar.shape).toBe('polygon');
    expect(option.tooltip.trigger).toBe('item');
    expect(option.series).toHaveLength(1);
    expect(option.series[0].type).toBe('radar');
    expect(option.series[0].data).toEqual(
      TWO.map(([name, value], i) => ({ name, value, lineStyle: { color: CHART_COLORS[i] }, areaStyle: { color: CHART_COLORS[i], opacity: 0.15 }, itemStyle: { color: CHART_COLORS[i] } })),
    );
  });
});

describe('drawn by the renderer', () => {
  let chart: ECharts | null = null;
  afterEach(() => {
    chart?.dispose();
    chart = null;
  });

  it.each(CHART_TYPES)('%s draws an SVG with its title and labels as text', (type) => {
    chart = init(null, null, { renderer: 'svg', ssr: true, width: 600, height: 320 });
    chart.setOption({ ...buildChartOption({ ...defaultChart(type), title: 'Sales & <Costs>' }), animation: false });
    const svg = chart.renderToSVGString();
    expect(svg.startsWith('<svg')).toBe(true);
    expect(svg).toContain('Sales &amp; &lt;Costs&gt;');
    expect(svg).toContain('>Jan<');
    expect(svg).not.toContain('<Costs>');
  });
});
