import { useEffect, type RefObject } from 'react';
import { anchorTarget, averageCharWidth, DEFAULT_LINE_HEIGHT, ratioTarget, sourceHeadingTops, visualHeadingTops, type ScrollSyncMode } from './scrollSync';

const START_DELAY_MS = 50;
const RETRY_MS = 100;
const MAX_TRIES = 10;
const RELEASE_MS = 50;

function metrics(el: HTMLElement) {
  return { scrollTop: el.scrollTop, range: el.scrollHeight - el.clientHeight };
}

function sourceAnchors(ta: HTMLTextAreaElement): number[] {
  const style = getComputedStyle(ta);
  const lineHeight = parseFloat(style.lineHeight);
  return sourceHeadingTops(ta.value, {
    lineHeight: Number.isFinite(lineHeight) && lineHeight > 0 ? lineHeight : DEFAULT_LINE_HEIGHT,
    charWidth: averageCharWidth(style.fontSize, style.fontFamily),
    width: ta.clientWidth,
  });
}

/**
 * Scrolling one pane of the split view scrolls the other. The pane being
 * scrolled by the user is the driver; the other's own scroll event is ignored
 * until shortly after the synced scroll.
 */
export function useScrollSync(
  enabled: boolean,
  mode: ScrollSyncMode,
  visual: RefObject<HTMLElement | null>,
  source: RefObject<HTMLTextAreaElement | null>,
): void {
  useEffect(() => {
    if (!enabled) return;
    let tries = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let release: ReturnType<typeof setTimeout> | undefined;
    let driver: 'visual' | 'source' | null = null;
    let detach = () => {};

    const sync = (from: 'visual' | 'source') => {
      const v = visual.current;
      const s = source.current;
      if (!v || !s || driver === (from === 'visual' ? 'source' : 'visual')) return;
      driver = from;
      const [a, b] = from === 'visual' ? [v, s] : [s, v];
      let target: number;
      if (mode === 'heading-anchor') {
        const va = visualHeadingTops(v);
        const sa = sourceAnchors(s);
        target = from === 'visual' ? anchorTarget(metrics(v), va, metrics(s), sa) : anchorTarget(metrics(s), sa, metrics(v), va);
      } else target = ratioTarget(metrics(a), metrics(b));
      b.scrollTop = target;
      clearTimeout(release);
      release = setTimeout(() => {
        driver = null;
      }, RELEASE_MS);
    };

    const attach = () => {
      const v = visual.current;
      const s = source.current;
      if (!v || !s) {
        if (++tries < MAX_TRIES) timer = setTimeout(attach, RETRY_MS);
        return;
      }
      // Align the source to the visual pane once, then follow both.
      sync('visual');
      const onVisual = () => sync('visual');
      const onSource = () => sync('source');
      v.addEventListener('scroll', onVisual, { passive: true });
      s.addEventListener('scroll', onSource, { passive: true });
      detach = () => {
        v.removeEventListener('scroll', onVisual);
        s.removeEventListener('scroll', onSource);
      };
    };
    timer = setTimeout(attach, START_DELAY_MS);
    return () => {
      clearTimeout(timer);
      clearTimeout(release);
      detach();
    };
  }, [enabled, mode, visual, source]);
}
