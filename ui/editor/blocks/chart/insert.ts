import type { Editor } from '@tiptap/core';
import type { ChartType } from './config';

/** Inserts the default chart of the given kind at the selection; does nothing in a read-only editor. */
export function insertChartBlock(editor: Editor, chartType: ChartType = 'bar'): boolean {
  if (!editor.isEditable) return false;
  return editor.chain().focus().insertChart(chartType).run();
}
