import { useEffect, useMemo, useRef, useState } from 'react';
import { headingsOutline, type HeadingEntry } from './outlineText';
import { loadOutlineRenderer, type OutlineRenderer } from './renderer';
import './headings.css';

export interface HeadingsMindmapPreviewProps {
  outline: string;
  /** The renderer; the on-demand one unless a test gives another. */
  loadRenderer?: () => Promise<OutlineRenderer>;
}

/** Draws an outline as a collapsible mind map; any failure leaves the area empty. */
export function HeadingsMindmapPreview({ outline, loadRenderer = loadOutlineRenderer }: HeadingsMindmapPreviewProps) {
  const svg = useRef<SVGSVGElement>(null);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let cancelled = false;
    let drawn: { destroy(): void } | null = null;
    setLoading(true);
    const run = async () => {
      try {
        const renderer = await loadRenderer();
        if (cancelled || !svg.current) return;
        setLoading(false);
        const root = renderer.transform(outline);
        svg.current.replaceChildren();
        drawn = await renderer.draw(svg.current, root);
        if (cancelled) drawn.destroy();
      } catch (error) {
        console.warn('Markmap preview unavailable:', error);
        if (!cancelled) {
          setLoading(false);
          svg.current?.replaceChildren();
        }
      }
    };
    void run();
    return () => {
      cancelled = true;
      drawn?.destroy();
    };
  }, [outline, loadRenderer]);
  return (
    <div className="hm-preview">
      {loading ? <div className="hm-loading">Loading mind map...</div> : null}
      <svg ref={svg} className="hm-svg" data-testid="headings-mindmap" />
    </div>
  );
}

export interface HeadingsMindmapViewProps {
  title?: string;
  /** The document's headings now (read again on "Refresh"). */
  readHeadings(): readonly HeadingEntry[];
  onBack(): void;
  loadRenderer?: () => Promise<OutlineRenderer>;
}

/** The document's headings as a read-only mind map. */
export function HeadingsMindmapView({ title, readHeadings, onBack, loadRenderer }: HeadingsMindmapViewProps) {
  // "Refresh" reads the headings again.
  const [refreshes, setRefreshes] = useState(0);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const outline = useMemo(() => headingsOutline(title, readHeadings()), [title, readHeadings, refreshes]);
  return (
    <section className="hm-view" aria-label="Mind map of headings">
      <header className="hm-header">
        <button type="button" className="btn" onClick={onBack}>
          Back to Editor
        </button>
        <span className="hm-caption">Auto-generated from headings</span>
        <button type="button" className="btn" title="Refresh mind map" onClick={() => setRefreshes((n) => n + 1)}>
          Refresh
        </button>
      </header>
      <HeadingsMindmapPreview outline={outline} loadRenderer={loadRenderer} />
    </section>
  );
}

export default HeadingsMindmapView;
