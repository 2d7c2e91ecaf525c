import { describe, expect, it } from 'vitest';
import { anchorTarget, averageCharWidth, DEFAULT_CHAR_WIDTH, ratioTarget, sourceHeadingTops } from './scrollSync';

describe('ratio mapping', () => {
  it.each([
    [{ scrollTop: 50, range: 100 }, { scrollTop: 0, range: 400 }, 200],
    [{ scrollTop: 0, range: 0 }, { scrollTop: 0, range: 400 }, 0],
    [{ scrollTop: 10, range: 100 }, { scrollTop: 0, range: 0 }, 0],
  ])('%o → %o gives %d', (from, to, expected) => {
    expect(ratioTarget(from, to)).toBe(expected);
  });
});

describe('heading-anchor mapping', () => {
  const src = { range: 1000 };
  const dst = { range: 2000 };
  it.each([
    // source scrollTop, source anchors, target anchors, expected target
    ['no anchors: ratio', 250, [], [], 500],
    ['one side without anchors: ratio', 250, [100], [], 500],
    ['at an anchor', 300, [300, 600], [900, 1500], 900],
    ['half way between anchors', 450, [300, 600], [900, 1500], 1200],
    ['before the first anchor', 150, [300, 600], [900, 1500], 450],
    ['after the last anchor', 800, [300, 600], [900, 1500], 1750],
    ['unequal counts use the first n', 450, [300, 600, 700], [900, 1500], 1200],
  ] as const)('%s', (_, top, from, to, expected) => {
    expect(anchorTarget({ scrollTop: top, ...src }, from, { scrollTop: 0, ...dst }, to)).toBeCloseTo(expected);
  });

  it('with a zero range the end is the last anchor plus 100, and the result is clamped', () => {
    expect(anchorTarget({ scrollTop: 0, range: 0 }, [50], { scrollTop: 0, range: 0 }, [80])).toBe(0);
    expect(anchorTarget({ scrollTop: 100, range: 0 }, [50], { scrollTop: 0, range: 500 }, [80])).toBe(290);
    expect(anchorTarget({ scrollTop: 900, range: 1000 }, [100], { scrollTop: 0, range: 300 }, [200])).toBeLessThanOrEqual(300);
  });
});

describe('source heading positions', () => {
  const layout = { lineHeight: 20, charWidth: 10, width: 132 };
  it('estimates wrapped lines and skips "#" lines inside fences', () => {
    // content width 100 px = 10 characters per visual line
    const text = ['# One', 'x'.repeat(25), '', '```', '# not a heading', '```', '## Two'].join('\n');
    // '# not a heading' is 15 characters: two visual lines
    expect(sourceHeadingTops(text, layout)).toEqual([16, 16 + 20 * (1 + 3 + 1 + 1 + 2 + 1)]);
  });

  it('requires white space after the markers', () => {
    expect(sourceHeadingTops('#tag\n####### seven\n###### six', layout)).toEqual([16 + 20 + 40]);
  });

  it('measures the character width once per font and falls back when it cannot', () => {
    let calls = 0;
    const measure = () => {
      calls++;
      return 620;
    };
    expect(averageCharWidth('14px', 'TestMono', measure)).toBe(10);
    expect(averageCharWidth('14px', 'TestMono', measure)).toBe(10);
    expect(calls).toBe(1);
    expect(averageCharWidth('15px', 'Broken', () => null)).toBe(DEFAULT_CHAR_WIDTH);
  });
});
