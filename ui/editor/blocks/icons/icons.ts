import type { NodeViewRenderer } from '@tiptap/core';

export const ICON_STYLE_CLASS: Readonly<Record<string, string>> = { solid: 'fas', regular: 'far', brands: 'fab' };

/** The attributes of an icon element; icon names from documents are reduced to a class-name token. */
export function iconAttributes(attrs: { icon?: unknown; style?: unknown }): Record<string, string> {
  const icon = String(attrs.icon ?? '').replace(/[^\w-]/g, '');
  const style = typeof attrs.style === 'string' && Object.hasOwn(ICON_STYLE_CLASS, attrs.style) ? attrs.style : 'solid';
  return {
    class: `${ICON_STYLE_CLASS[style]} fa-${icon}`,
    'data-fa-icon': typeof attrs.icon === 'string' ? attrs.icon : '',
    'data-fa-style': style,
    'aria-hidden': 'true',
  };
}

let fontLoad: Promise<void> | null = null;

/**
 * Loads the icon font's style sheets (solid, regular and brands) once, on the first icon shown.
 * The fonts are bundled with the interface, so they come from the page's own origin.
 */
export function loadIconFont(): Promise<void> {
  fontLoad ??= Promise.all([
    import('@fortawesome/fontawesome-free/css/fontawesome.min.css'),
    import('@fortawesome/fontawesome-free/css/solid.min.css'),
    import('@fortawesome/fontawesome-free/css/regular.min.css'),
    import('@fortawesome/fontawesome-free/css/brands.min.css'),
  ]).then(
    () => undefined,
    (error: unknown) => {
      // A failed load (for example right after an update) may succeed on the next icon.
      fontLoad = null;
      throw error;
    },
  );
  return fontLoad;
}

export const iconNodeView: NodeViewRenderer = ({ node }) => {
  const dom = document.createElement('i');
  let drawn = '';
  const draw = (attrs: Record<string, unknown>) => {
    const rendered = iconAttributes(attrs);
    const key = JSON.stringify(rendered);
    if (key === drawn) return;
    drawn = key;
    for (const [name, value] of Object.entries(rendered)) dom.setAttribute(name, value);
  };
  draw(node.attrs);
  loadIconFont().catch((error: unknown) => console.warn('⚠️ [Icons] Icon font failed to load:', error));
  return {
    dom,
    update: (updated) => {
      if (updated.type !== node.type) return false;
      draw(updated.attrs);
      return true;
    },
    ignoreMutation: () => true,
  };
};
