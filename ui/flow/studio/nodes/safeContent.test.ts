import { describe, expect, it } from 'vitest';
import { hasBundledIcon } from '../../../mindmap/icons/BundledIcon';
import { embedSource, safeColor, safeImage, safeLink } from './safeContent';
import { TECH_ICONS } from './techIcons';

describe('node data reaching the page', () => {
  it.each([
    ['https://example.org/a', 'https://example.org/a'],
    ['mailto:a@example.org', 'mailto:a@example.org'],
    ['javascript:alert(1)', undefined],
    ['java\tscript:alert(1)', undefined],
    ['data:text/html,<b>x</b>', undefined],
    ['', undefined],
  ])('link %s → %s', (url, expected) => expect(safeLink(url)).toBe(expected));

  it.each([
    ['https://example.org/a.png', true],
    ['data:image/png;base64,AAAA', true],
    ['data:text/html,<script>alert(1)</script>', false],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
  ])('image %s allowed: %s', (src, allowed) => expect(safeImage(src) !== undefined).toBe(allowed));

  it.each([
    ['dQw4w9WgXcQ', 'youtube', 'https://www.youtube.com/embed/dQw4w9WgXcQ'],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3', 'youtube', 'https://www.youtube.com/embed/dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ', 'youtube', 'https://www.youtube.com/embed/dQw4w9WgXcQ'],
    ['https://vimeo.com/76979871', 'vimeo', 'https://player.vimeo.com/video/76979871'],
    ['76979871', 'vimeo', 'https://player.vimeo.com/video/76979871'],
    ['abc"onload="x', 'youtube', undefined],
    ['dQw4w9WgXc"', 'youtube', undefined],
    ['https://evil.test/embed/dQw4w9WgXcQ', 'youtube', undefined],
    ['javascript:alert(1)', 'vimeo', undefined],
  ])('embed %s (%s) → %s', (url, type, expected) => expect(embedSource(url, type)).toBe(expected));

  it.each([
    ['#10b981', '#10b981'],
    ['yellow', 'yellow'],
    ['url(http://evil.test/x)', '#000000'],
    ['red;background:url(x)', '#000000'],
    [42, '#000000'],
  ])('colour %s → %s', (value, expected) => expect(safeColor(value, '#000000')).toBe(expected));

  it('every tech icon is bundled', () => {
    expect(TECH_ICONS.filter((t) => !hasBundledIcon(t.icon)).map((t) => t.icon)).toEqual([]);
  });
});
