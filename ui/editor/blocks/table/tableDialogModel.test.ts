import { describe, expect, it } from 'vitest';
import { describeTableSize, isPreset, parseTableDimension, TABLE_PRESETS } from './tableDialogModel';

describe('table size fields', () => {
  it.each([
    ['3', 3],
    ['1', 1],
    ['20', 20],
    ['25', 20], // above the limit stops at 20
    ['0', 1], // below the limit stops at 1
    ['-4', 1],
    ['abc', 1], // unreadable counts as 1
    ['', 1],
    ['  7 ', 7],
    ['4.9', 4], // whole numbers only
  ])('%j reads as %d', (input, expected) => {
    expect(parseTableDimension(input)).toBe(expected);
  });
});

describe('preview text', () => {
  it.each([
    [3, 3, true, '3 rows × 3 columns (first row = header)'],
    [1, 1, false, '1 row × 1 column'],
    [1, 4, true, '1 row × 4 columns (first row = header)'],
    [20, 1, false, '20 rows × 1 column'],
  ])('%d × %d, header %s → %s', (rows, cols, header, text) => {
    expect(describeTableSize(rows, cols, header)).toBe(text);
  });
});

describe('presets', () => {
  it('are 2×2, 3×3, 4×4, 3×5 and 5×3 in rows × columns', () => {
    expect(TABLE_PRESETS.map((p) => `${p.rows}×${p.cols}`)).toEqual(['2×2', '3×3', '4×4', '3×5', '5×3']);
    expect(isPreset({ rows: 3, cols: 5 }, TABLE_PRESETS[3])).toBe(true);
    expect(isPreset({ rows: 5, cols: 3 }, TABLE_PRESETS[3])).toBe(false);
  });
});
