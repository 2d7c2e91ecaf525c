import { describe, expect, it } from 'vitest';
import { alignmentStyle, isDisplayableImageSource, normalizeAlign, pixels, resizedImage } from './imageModel';

describe('image resizing', () => {
  it.each([
    // start, dx, edge → size
    [{ width: 400, height: 200 }, 2000, 'east', { width: 1200, height: 600 }],
    [{ width: 400, height: 200 }, -2000, 'east', { width: 100, height: 50 }],
    [{ width: 400, height: 200 }, 2000, 'west', { width: 100, height: 50 }], // west handles grow leftwards
    [{ width: 400, height: 200 }, -2000, 'west', { width: 1200, height: 600 }],
    [{ width: 400, height: 200 }, 33.4, 'east', { width: 433, height: 217 }], // 433.4 → 433; 216.7 → 217
    [{ width: 300, height: 100 }, -0.6, 'west', { width: 301, height: 100 }], // 300.6 → 301; 100.2 → 100
    [{ width: 500, height: null }, 100, 'east', { width: 600, height: null }], // no known height stays unknown
  ] as const)('%j dragged %d on the %s side → %j', (start, dx, edge, size) => {
    expect(resizedImage(start, dx, edge)).toEqual(size);
  });
});

describe('image alignment', () => {
  it.each([
    ['left', { float: 'left', margin: '0.25rem 1.5rem 0.75rem 0' }],
    ['right', { float: 'right', margin: '0.25rem 0 0.75rem 1.5rem' }],
    ['center', { float: 'none', margin: '1.5rem auto' }],
  ] as const)('%s → %j', (align, style) => {
    expect(alignmentStyle(align)).toEqual(style);
  });

  it.each([
    ['left', 'left'],
    ['right', 'right'],
    ['center', 'center'],
    [null, 'center'],
    ['justify', 'center'],
  ])('%j reads as %s', (value, align) => {
    expect(normalizeAlign(value)).toBe(align);
  });
});

describe('image sources', () => {
  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['kavrinel://img/abc-1', true],
    ['https://example.com/a.png', true],
    ['HTTP://example.com/a.png', true],
    ['javascript:alert(1)', false],
    ['data:text/html,<script>alert(1)</script>', false],
    ['file:///etc/passwd', false],
    ['app://localhost/index.html', false],
    ['/images/a.png', false],
    ['//evil.example/a.png', false],
    ['', false],
    [null, false],
  ])('%j may be shown: %s', (src, ok) => {
    expect(isDisplayableImageSource(src)).toBe(ok);
  });

  it.each([
    [400, 400],
    ['250', 250],
    ['abc', null],
    [0, null],
    [null, null],
  ])('%j as pixels is %j', (value, px) => {
    expect(pixels(value)).toBe(px);
  });
});
