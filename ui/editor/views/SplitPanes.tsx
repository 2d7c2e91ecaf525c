import { useRef, useState, type ReactNode, type RefObject } from 'react';
import { ArrowLeftRight, Link2, Link2Off } from 'lucide-react';
import { clampSplit, readSplitLayout, writeSplitLayout } from './splitLayout';
import type { ScrollSyncMode } from './scrollSync';
import { useScrollSync } from './useScrollSync';

export interface SplitPanesProps {
  source: ReactNode;
  visual: ReactNode;
  syncMode: ScrollSyncMode;
  visualScroll: RefObject<HTMLElement | null>;
  textarea: RefObject<HTMLTextAreaElement | null>;
}

/** The source and the visual editor side by side, with a divider that resizes, swaps and couples them. */
export function SplitPanes({ source, visual, syncMode, visualScroll, textarea }: SplitPanesProps) {
  const [left, setLeft] = useState(readSplitLayout);
  const [swapped, setSwapped] = useState(false);
  const [syncOn, setSyncOn] = useState(true);
  const container = useRef<HTMLDivElement>(null);
  useScrollSync(syncOn, syncMode, visualScroll, textarea);

  const onPointerDown = (event: React.PointerEvent<HTMLDivElement>) => {
    if ((event.target as HTMLElement).closest('button')) return;
    const box = container.current?.getBoundingClientRect();
    if (!box) return;
    event.preventDefault();
    const handle = event.currentTarget;
    handle.setPointerCapture(event.pointerId);
    let latest = left;
    const move = (e: PointerEvent) => {
      latest = clampSplit(((e.clientX - box.left) / box.width) * 100);
      setLeft(latest);
    };
    const up = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', up);
      handle.removeEventListener('pointercancel', up);
      writeSplitLayout(latest);
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
    handle.addEventListener('pointercancel', up);
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === 'ArrowLeft' ? -5 : event.key === 'ArrowRight' ? 5 : 0;
    if (!step) return;
    event.preventDefault();
    const next = clampSplit(left + step);
    setLeft(next);
    writeSplitLayout(next);
  };

  // The panes keep their place in the document and swap by CSS order: the editor's element
  // and the text area are never recreated, so focus, scroll and listeners stay with them.
  const sourceShare = swapped ? 100 - left : left;
  const syncLabel = syncOn ? 'Scroll sync on' : 'Scroll sync off';
  return (
    <div ref={container} className="split-view" data-swapped={swapped || undefined}>
      <div className="split-pane" data-pane="source" style={{ flexBasis: `${sourceShare}%`, order: swapped ? 3 : 1 }}>
        {source}
      </div>
      <div
        className="split-divider"
        role="separator"
        aria-orientation="vertical"
        aria-valuenow={Math.round(left)}
        aria-valuemin={20}
        aria-valuemax={80}
        aria-label="Resize panes"
        tabIndex={0}
        onPointerDown={onPointerDown}
        onKeyDown={onKeyDown}
        style={{ order: 2 }}
      >
        <button type="button" className="split-divider-button" title="Swap sides" aria-label="Swap sides" onClick={() => setSwapped((s) => !s)}>
          <ArrowLeftRight aria-hidden />
        </button>
        <button type="button" className="split-divider-button" title={syncLabel} aria-label={syncLabel} aria-pressed={syncOn} onClick={() => setSyncOn((s) => !s)}>
          {syncOn ? <Link2 aria-hidden /> : <Link2Off aria-hidden />}
        </button>
      </div>
      <div className="split-pane" data-pane="visual" style={{ flexBasis: `${100 - sourceShare}%`, order: swapped ? 1 : 3 }}>
        {visual}
      </div>
    </div>
  );
}
