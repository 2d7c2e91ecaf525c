export * from './config';
export { buildChartOption, radarMax, CHART_COLORS, CHART_FONT, type ChartOption } from './option';
export { chartNodeView, ChartBlockView, CHART_TYPE_BUTTONS, EDIT_DATA_TEXT, PREVIEW_TEXT } from './chartView';
export { insertChartBlock } from './insert';
