import { describe, expect, it } from 'vitest';
import { isSafeBackground, isSafeColor, isSafeFont, isSafeImageUrl } from './safeValues';

describe('style values from stored decks', () => {
  it.each([
    ['#fff', true],
    ['#A1B2C3', true],
    ['#a1b2c3d4', true],
    ['rgb(10, 20, 30)', true],
    ['rgba(10,20,30,0.5)', true],
    ['hsl(210 40% 50% / 0.3)', true],
    ['red', false],
    ['#ggg', false],
    ['#fff; background: url(https://evil.example/x)', false],
    ['rgb(1,2,3) url(x)', false],
    ['expression(alert(1))', false],
    ['var(--x)', false],
    [42, false],
  ])('colour %s → %s', (value, ok) => {
    expect(isSafeColor(value)).toBe(ok);
  });

  it.each([
    ['Inter', true],
    ['Source Sans 3', true],
    ['Font-Awesome', true],
    ['Inter, sans-serif', false],
    ["Inter'; src:url(x)", false],
    ['a'.repeat(61), false],
    ['', false],
  ])('font %s → %s', (value, ok) => {
    expect(isSafeFont(value)).toBe(ok);
  });

  it.each([
    ['#ffffff', true],
    ['linear-gradient(135deg, #667eea 0%, #764ba2 100%)', true],
    ['linear-gradient(to right, rgba(0,0,0,0.5) 10%, hsl(1, 2%, 3%) 90%)', true],
    ['linear-gradient(#fff, #000)', true],
    ['linear-gradient(135deg, #fff 0%)', false],
    ['linear-gradient(135deg, url(https://evil.example/a) 0%, #fff 100%)', false],
    ['url(https://evil.example/a)', false],
    ['radial-gradient(#fff, #000)', false],
    ['linear-gradient(135deg, #fff 0%, #000 100%); position: fixed', false],
    ['linear-gradient(135deg, #fff 0%, #000 100%)) , url(x', false],
  ])('background %s → %s', (value, ok) => {
    expect(isSafeBackground(value)).toBe(ok);
  });

  it.each([
    ['https://images.example/a.png', true],
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/svg+xml;charset=utf-8,%3Csvg%3E', true],
    ['http://images.example/a.png', false],
    ['javascript:alert(1)', false],
    ['JaVaScRiPt:alert(1)', false],
    ['data:text/html,<script>alert(1)</script>', false],
    ['/relative.png', false],
    ['vbscript:x', false],
  ])('image %s → %s', (value, ok) => {
    expect(isSafeImageUrl(value)).toBe(ok);
  });
});
