/** Size limits of a newly inserted table; larger tables are built by adding rows and columns later. */
export const MIN_TABLE_DIMENSION = 1;
export const MAX_TABLE_DIMENSION = 20;
export const DEFAULT_TABLE_ROWS = 3;
export const DEFAULT_TABLE_COLS = 3;

export interface TableSize {
  rows: number;
  cols: number;
}

export const TABLE_PRESETS: readonly TableSize[] = [
  { rows: 2, cols: 2 },
  { rows: 3, cols: 3 },
  { rows: 4, cols: 4 },
  { rows: 3, cols: 5 },
  { rows: 5, cols: 3 },
];

/** Reads a "Rows"/"Columns" field: whole numbers clamped to 1..20, anything unreadable counts as 1. */
export function parseTableDimension(input: string): number {
  const value = parseInt(input.trim(), 10);
  if (!Number.isFinite(value)) return MIN_TABLE_DIMENSION;
  return Math.min(MAX_TABLE_DIMENSION, Math.max(MIN_TABLE_DIMENSION, value));
}

function counted(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}

/** The line under the preview grid, e.g. "3 rows × 1 column (first row = header)". */
export function describeTableSize(rows: number, cols: number, withHeaderRow: boolean): string {
  const size = `${counted(rows, 'row', 'rows')} × ${counted(cols, 'column', 'columns')}`;
  return withHeaderRow ? `${size} (first row = header)` : size;
}

export function isPreset(size: TableSize, preset: TableSize): boolean {
  return size.rows === preset.rows && size.cols === preset.cols;
}
