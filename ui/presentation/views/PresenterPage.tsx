import './presentation.css';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { renderingTheme } from '../model/themes';
import { elapsedSeconds, formatElapsed } from '../model/timer';
import type { Presentation } from '../model/types';
import { SlideView } from './SlideView';
import { useDeckRoute, useLoadedDeck } from './useDeck';

export const HINT_MS = 4000;

function isTextField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== 'string') return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT' || el.isContentEditable;
}

/** Seconds since the presenter opened, read from the monotonic clock (right after the window was hidden). */
function useElapsed(): number {
  const start = useRef(performance.now());
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    const tick = () => setSeconds(elapsedSeconds(start.current, performance.now()));
    const timer = setInterval(tick, 1000);
    document.addEventListener('visibilitychange', tick);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', tick);
    };
  }, []);
  return seconds;
}

function Presenter({ deck, editorPath }: { deck: Presentation; editorPath: string }) {
  const navigate = useNavigate();
  const [index, setIndex] = useState(0);
  const [hint, setHint] = useState(true);
  const seconds = useElapsed();
  const theme = useMemo(() => renderingTheme(deck), [deck]);
  const last = deck.slides.length - 1;
  const slide = deck.slides[Math.min(index, last)];

  useEffect(() => {
    const timer = setTimeout(() => setHint(false), HINT_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    // Keys are handled here once, for the whole window: a focused button must not
    // act on Space as well, or one press would move two slides.
    const onKeyDown = (event: KeyboardEvent) => {
      if (isTextField(event.target) || event.altKey || event.ctrlKey || event.metaKey) return;
      let handled = true;
      switch (event.key) {
        case 'ArrowRight':
        case ' ':
          setIndex((i) => Math.min(i + 1, last));
          break;
        case 'ArrowLeft':
          setIndex((i) => Math.max(i - 1, 0));
          break;
        case 'Home':
          setIndex(0);
          break;
        case 'End':
          setIndex(last);
          break;
        case 'Escape':
          navigate(editorPath);
          break;
        default:
          handled = false;
      }
      if (handled) event.preventDefault();
    };
    const onKeyUp = (event: KeyboardEvent) => {
      // A button activates on Space's release; that press was a slide change already.
      if (event.key === ' ' && !isTextField(event.target)) event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('keyup', onKeyUp);
    };
  }, [last, editorPath, navigate]);

  if (!slide) {
    return (
      <div className="presenter presenter-empty">
        <p>This presentation has no slides.</p>
        <button type="button" onClick={() => navigate(editorPath)}>
          Exit (ESC)
        </button>
      </div>
    );
  }
  return (
    <div className="presenter" data-testid="presenter">
      <div className="presenter-stage">
        <SlideView key={slide.id} slide={slide} deck={deck} theme={theme} />
      </div>
      <footer className="presenter-bar">
        <div className="presenter-notes">
          <strong>📝 SPEAKER NOTES:</strong> <span data-testid="presenter-notes">{slide.speakerNotes || 'No notes for this slide.'}</span>
        </div>
        <div className="presenter-meta">
          <div>
            <strong>⏱️ TIME</strong> <span data-testid="presenter-time">{formatElapsed(seconds)}</span>
          </div>
          <div>
            <strong>📊 SLIDE</strong>{' '}
            <span data-testid="presenter-counter">
              {Math.min(index, last) + 1} / {deck.slides.length}
            </span>
          </div>
          <button type="button" onClick={() => setIndex((i) => Math.max(i - 1, 0))} aria-label="Previous slide">
            ◀
          </button>
          <button type="button" onClick={() => setIndex((i) => Math.min(i + 1, last))} aria-label="Next slide">
            ▶
          </button>
          <button type="button" onClick={() => navigate(editorPath)}>
            Exit (ESC)
          </button>
        </div>
      </footer>
      {hint ? (
        <div className="presenter-hint" role="note">
          <strong>⌨️ Keyboard Shortcuts:</strong> → or Space next · ← previous · Home first · End last · Esc exit
        </div>
      ) : null}
    </div>
  );
}

/** The presenter on `/workspace/doc/:id/present` and `/presentation/:presentationId/present`. */
export default function PresenterPage() {
  const route = useDeckRoute();
  const navigate = useNavigate();
  const state = useLoadedDeck(route.id);
  useEffect(() => {
    if (state.status === 'failed') {
      console.error('❌ Presentation not found:', route.id);
      navigate('/workspace', { replace: true });
    }
  }, [state.status, route.id, navigate]);
  if (state.status !== 'ready') return <div className="deck-loading">Loading presentation...</div>;
  return <Presenter deck={state.loaded.deck} editorPath={route.editorPath} />;
}
