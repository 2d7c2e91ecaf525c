import type { IPureNode } from 'markmap-common';

/** What the headings view needs of the mind-map renderer. */
export interface OutlineRenderer {
  transform(outline: string): IPureNode;
  draw(svg: SVGSVGElement, root: IPureNode): Promise<{ destroy(): void }>;
}

/**
 * The renderer, loaded on first use. The transformer comes from the entry
 * without plugins: the default plugins fetch their scripts and styles from a
 * public CDN, which the window's policy refuses anyway.
 */
export async function loadOutlineRenderer(): Promise<OutlineRenderer> {
  const [{ Transformer }, { Markmap }] = await Promise.all([import('markmap-lib/no-plugins'), import('markmap-view')]);
  const transformer = new Transformer([]);
  return {
    transform: (outline) => transformer.transform(outline).root,
    draw: async (svg, root) => {
      const map = Markmap.create(svg, { autoFit: true, duration: 300 });
      await map.setData(root);
      await map.fit();
      return map;
    },
  };
}
