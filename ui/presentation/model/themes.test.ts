import { describe, expect, it } from 'vitest';
import { BASIC_THEMES, DEFAULT_THEME, FULL_THEMES, reduceTheme, renderingTheme, resolveBasicTheme, resolveFullTheme, solidColorOf, themeForSetting } from './themes';
import { isSafeBackground, isSafeColor } from './safeValues';

describe('full themes', () => {
  it('are offered in this order with these names, categories, colours and fonts', () => {
    expect(FULL_THEMES.map((t) => [t.id, t.name, t.category, t.colors.primary.main, t.colors.secondary.main, t.colors.text.primary, t.typography.heading.family, t.typography.body.family])).toEqual([
      ['vanilla', 'Vanilla', 'professional', '#1F2937', '#6B7280', '#1F2937', 'Inter', 'Inter'],
      ['tranquil', 'Tranquil', 'creative', '#3B82F6', '#06B6D4', '#1E40AF', 'Inter', 'Inter'],
      ['terracotta', 'Terracotta', 'creative', '#D97706', '#92400E', '#78350F', 'Poppins', 'Inter'],
      ['alien', 'Alien', 'creative', '#10B981', '#22C55E', '#FFFFFF', 'Inter', 'Inter'],
      ['velvet-tides', 'Velvet Tides', 'elegant', '#EC4899', '#F43F5E', '#FFFFFF', 'Inter', 'Inter'],
      ['aurora', 'Aurora', 'elegant', '#8B5CF6', '#6366F1', '#FFFFFF', 'Inter', 'Inter'],
      ['night-sky', 'Night Sky', 'elegant', '#6366F1', '#8B5CF6', '#F8FAFC', 'Inter', 'Inter'],
      ['oasis', 'Oasis', 'creative', '#F59E0B', '#10B981', '#78350F', 'Poppins', 'Inter'],
      ['modern-beautiful', 'Modern', 'professional', '#8B5CF6', '#EC4899', '#FFFFFF', 'Inter', 'Inter'],
    ]);
  });

  it('carry the shared token scales', () => {
    for (const theme of FULL_THEMES) {
      expect(theme.typography.sizes.xs).toBe('0.75rem');
      expect(theme.typography.sizes['6xl']).toBe('3.75rem');
      expect(Object.values(theme.typography.lineHeights)).toEqual([1.1, 1.4, 1.6, 2]);
      expect(Object.values(theme.colors.opacity)).toEqual([1, 0.8, 0.6, 0.4, 0.2]);
      expect(theme.spacing).toEqual({ unit: 8, padding: { compact: '1.5rem', normal: '3rem', spacious: '4.5rem' }, gap: { compact: '1rem', normal: '1.5rem', spacious: '2rem' } });
      expect(theme.animations).toEqual({ slideTransition: 'fade', elementAnimation: 'fadeIn', duration: 300 });
      // Every background must pass the same check stored decks go through.
      expect(isSafeBackground(theme.colors.background.default)).toBe(true);
    }
  });

  it('backgrounds: white for vanilla, 135° gradients otherwise, the purple pair for modern-beautiful', () => {
    expect(resolveFullTheme('vanilla').colors.background.default).toBe('#FFFFFF');
    for (const theme of FULL_THEMES.filter((t) => t.id !== 'vanilla')) expect(theme.colors.background.default).toMatch(/^linear-gradient\(135deg, /);
    expect(resolveFullTheme('modern-beautiful').colors.background.default).toBe('linear-gradient(135deg, #667eea 0%, #764ba2 100%)');
  });
});

describe('theme resolution', () => {
  it.each([
    ['aurora', 'aurora'],
    ['AURORA', 'night-sky'],
    ['nope', 'night-sky'],
    [undefined, 'night-sky'],
    ['__proto__', 'night-sky'],
  ])('full id %s → %s', (id, expected) => {
    expect(resolveFullTheme(id).id).toBe(expected);
  });

  it.each([
    ['dark', 'Dark'],
    ['Corporate', 'Corporate'],
    ['  minimal ', 'Minimal'],
    ['unknown', 'Modern'],
    ['constructor', 'Modern'],
    [42, 'Modern'],
  ])('basic name %s → %s', (name, expected) => {
    expect(resolveBasicTheme(name).name).toBe(expected);
  });

  it('six basic themes, Modern the default with its colours', () => {
    expect(Object.keys(BASIC_THEMES)).toEqual(['modern', 'professional', 'minimal', 'dark', 'vibrant', 'corporate']);
    expect(DEFAULT_THEME).toEqual({
      name: 'Modern',
      colors: { primary: '#6366f1', secondary: '#8b5cf6', background: '#ffffff', text: '#1f2937', accent: '#f59e0b' },
      fonts: { heading: 'Inter', body: 'Inter' },
      spacing: 'normal',
    });
    for (const theme of Object.values(BASIC_THEMES)) for (const c of Object.values(theme.colors)) expect(isSafeColor(c)).toBe(true);
  });

  it('a resolved basic theme is a copy: changing it leaves the table alone', () => {
    const theme = resolveBasicTheme('modern');
    theme.colors.primary = '#000000';
    expect(BASIC_THEMES.modern.colors.primary).toBe('#6366f1');
  });

  it('reduces a full theme to the basic theme a deck stores', () => {
    expect(reduceTheme(resolveFullTheme('terracotta'))).toEqual({
      name: 'Terracotta',
      colors: { primary: '#D97706', secondary: '#92400E', background: resolveFullTheme('terracotta').colors.background.default, text: '#78350F', accent: resolveFullTheme('terracotta').colors.primary.light },
      fonts: { heading: 'Poppins', body: 'Inter' },
      spacing: 'normal',
      id: 'terracotta',
    });
  });

  it.each([
    ['oasis', 'Oasis', 'oasis'],
    ['vibrant', 'Vibrant', undefined],
    ['whatever', 'Modern', undefined],
  ])('the dialog setting %s generates with %s', (setting, name, id) => {
    const theme = themeForSetting(setting);
    expect(theme.name).toBe(name);
    expect(theme.id).toBe(id);
  });

  it.each([
    [{ theme: resolveBasicTheme('dark'), metadata: { themeId: 'alien' } }, 'alien'],
    [{ theme: { ...resolveBasicTheme('dark'), id: 'aurora' } }, 'aurora'],
    [{ theme: { ...resolveBasicTheme('dark'), name: 'Night Sky' } }, 'night-sky'],
    [{ theme: resolveBasicTheme('dark') }, 'dark'],
  ])('the presenter draws a deck with the theme its metadata, id or name names (%#)', (deck, id) => {
    expect(renderingTheme(deck).id).toBe(id);
  });

  it('a widened basic theme keeps its colours and fonts', () => {
    const widened = renderingTheme({ theme: resolveBasicTheme('vibrant') });
    expect(widened.colors.primary.main).toBe('#ec4899');
    expect(widened.typography.heading.family).toBe('Poppins');
    expect(widened.colors.background.default).toBe('#fdf4ff');
  });

  it.each([
    ['#abcdef', '#abcdef'],
    ['linear-gradient(135deg, #667eea 0%, #764ba2 100%)', '#667eea'],
    ['linear-gradient(to right, rgb(1, 2, 3), #fff)', 'rgb(1, 2, 3)'],
  ])('the solid colour of %s is %s', (bg, solid) => {
    expect(solidColorOf(bg)).toBe(solid);
  });
});
