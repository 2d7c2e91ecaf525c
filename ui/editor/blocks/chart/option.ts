import type { ComposeOption } from 'echarts/core';
import type { BarSeriesOption, LineSeriesOption, PieSeriesOption, RadarSeriesOption, ScatterSeriesOption } from 'echarts/charts';
import type { GridComponentOption, LegendComponentOption, RadarComponentOption, TitleComponentOption, TooltipComponentOption } from 'echarts/components';
import { datasetDisplayName, type ChartConfig } from './config';

export type ChartOption = ComposeOption<
  BarSeriesOption | LineSeriesOption | PieSeriesOption | RadarSeriesOption | ScatterSeriesOption | GridComponentOption | LegendComponentOption | RadarComponentOption | TitleComponentOption | TooltipComponentOption
>;

export const CHART_COLORS = ['#667eea', '#764ba2', '#f093fb', '#4facfe', '#43e97b', '#fa709a', '#fee140', '#30cfd0'] as const;
export const CHART_FONT = "-apple-system, BlinkMacSystemFont, 'SF Pro Text', sans-serif";

export function chartColor(index: number): string {
  return CHART_COLORS[index % CHART_COLORS.length];
}

/**
 * Tooltips are drawn by the chart renderer as text inside the chart, never as HTML: labels, names and titles
 * are the user's data and must not reach markup. `confine` keeps the in-chart tooltip inside the drawing.
 */
const TOOLTIP_BASE = { renderMode: 'richText', confine: true } as const;

/** Scale of a radar axis: 20% above the largest value of any dataset, at least 1. */
export function radarMax(config: ChartConfig): number {
  const values = config.data.datasets.flatMap((d) => d.values);
  const largest = values.length ? Math.max(...values) : 0;
  return Math.max(1, Math.ceil(1.2 * largest));
}

/** The renderer's option for one chart block. Pure: the same config always gives the same option. */
export function buildChartOption(config: ChartConfig): ChartOption {
  const { chartType, title } = config;
  const { labels, datasets } = config.data;
  const base: ChartOption = {
    color: [...CHART_COLORS],
    // The block's own background shows through, in the light and the dark theme alike.
    backgroundColor: 'transparent',
    textStyle: { fontFamily: CHART_FONT },
    title: { text: title, left: 'center', textStyle: { fontSize: 16, fontWeight: 600, fontFamily: CHART_FONT } },
    animation: true,
    animationDuration: 800,
    animationEasing: 'cubicOut',
  };

  if (chartType === 'pie') {
    const values = datasets[0]?.values ?? [];
    return {
      ...base,
      tooltip: { ...TOOLTIP_BASE, trigger: 'item', formatter: '{b}: {c} ({d}%)' },
      legend: { bottom: 10 },
      series: [
        {
          type: 'pie',
          name: datasets[0] ? datasetDisplayName(datasets[0], 0) : '',
          radius: ['35%', '65%'],
          itemStyle: { borderRadius: 6, borderColor: '#fff', borderWidth: 2 },
          label: { formatter: '{b}\n{d}%' },
          emphasis: {
            label: { fontSize: 16, fontWeight: 'bold' },
            itemStyle: { shadowBlur: 10, shadowColor: 'rgba(0,0,0,0.2)' },
          },
          data: labels.map((name, i) => ({ name, value: values[i] ?? 0, itemStyle: { color: chartColor(i) } })),
        },
      ],
    };
  }

  if (chartType === 'radar') {
    const max = radarMax(config);
    return {
      ...base,
      tooltip: { ...TOOLTIP_BASE, trigger: 'item' },
      legend: { bottom: 10 },
      radar: { indicator: labels.map((name) => ({ name, max })), shape: 'polygon' },
      series: [
        {
          type: 'radar',
          data: datasets.map((d, i) => ({
            name: datasetDisplayName(d, i),
            value: labels.map((_, j) => d.values[j] ?? 0),
            lineStyle: { color: chartColor(i) },
            areaStyle: { color: chartColor(i), opacity: 0.15 },
            itemStyle: { color: chartColor(i) },
          })),
        },
      ],
    };
  }

  const withLegend = datasets.length > 1;
  const series = datasets.map((d, i) => {
    const common = {
      name: datasetDisplayName(d, i),
      data: labels.map((_, j) => d.values[j] ?? 0),
      itemStyle: { color: chartColor(i) },
      emphasis: { focus: 'series' as const },
    };
    switch (chartType) {
      case 'line':
        return { ...common, type: 'line' as const, smooth: true };
      case 'area':
        return { ...common, type: 'line' as const, smooth: true, areaStyle: { opacity: 0.2 } };
      case 'scatter':
        return { ...common, type: 'scatter' as const, symbolSize: 12 };
      default:
        return { ...common, type: 'bar' as const };
    }
  });
  return {
    ...base,
    tooltip: { ...TOOLTIP_BASE, trigger: 'axis' },
    ...(withLegend ? { legend: { bottom: 10 } } : {}),
    // Axis labels are kept inside the grid box, as the older containLabel did.
    grid: { left: '3%', right: '4%', bottom: withLegend ? '15%' : '8%', outerBoundsMode: 'same', outerBoundsContain: 'axisLabel' },
    xAxis: { type: 'category', data: [...labels], axisLabel: { fontSize: 12 } },
    yAxis: { type: 'value', axisLabel: { fontSize: 12 } },
    series,
  };
}
