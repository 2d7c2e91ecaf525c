import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { advance, clampPace, glideStep, IDLE_PACE, paceProgress, playPause, resetPace, skipWords, stepMs, type PaceState } from './autoPace';
import { prepareReaderContent } from './content';
import { readerKeyAction, type ReaderAction, type ReadingMode } from './keys';
import { createLookup, isLookupWord, LOOKING_UP, lookupPosition, NO_DEFINITION, type LookupConfig, type LookupResult } from './lookup';
import { drawRichBlocks } from './richBlocks';
import { formatElapsed, formatReadingTime, formatWords, headingIndent, readingMinutes, scrollProgress, speechSegments, wordCount, focusBand, type SpeechSegment } from './readerText';
import { FONT_STACKS, loadReaderSettings, normalizeSettings, RANGES, saveReaderSettings, type ReaderSettings } from './settings';
import { chosenVoice, isQuietSpeechError, NO_SPEECH, platformSpeech } from './speech';
import { ReaderSettingsPanel } from './ReaderSettingsPanel';
import './reader.css';

export interface ReaderProps {
  documentId?: string;
  title?: string;
  /** Document HTML; it is sanitised here before it reaches the page. */
  html: string;
  /** The document's plain text (the reading-time estimate counts its words). */
  text: string;
  /** The stored picture behind an image asset key. */
  asset?: (key: string) => string | null | undefined;
  lookup?: LookupConfig;
  onClose(): void;
}

const MODES: { id: ReadingMode; label: string }[] = [
  { id: 'read', label: 'Read' },
  { id: 'auto', label: 'Auto' },
  { id: 'voice', label: 'Voice' },
];

interface LookupCard {
  word: string;
  left: number;
  top: number;
  result: LookupResult | null | 'loading';
}

interface VoiceState {
  playing: boolean;
  paused: boolean;
  index: number;
}

const IDLE_VOICE: VoiceState = { playing: false, paused: false, index: -1 };

let dyslexiaFont: Promise<unknown> | null = null;
function loadDyslexiaFont(): void {
  dyslexiaFont ??= Promise.all([import('@fontsource/opendyslexic/400.css'), import('@fontsource/opendyslexic/700.css')]).catch(() => {
    dyslexiaFont = null;
  });
}

/** The distraction-free reader over the page: the document with its own typography and reading aids. */
export function Reader(props: ReaderProps) {
  const { html, onClose } = props;
  const title = props.title?.trim() || 'Untitled';
  const [settings, setSettings] = useState<ReaderSettings>(() => loadReaderSettings());
  const [mode, setMode] = useState<ReadingMode>('read');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [progress, setProgress] = useState(0);
  const [activeHeading, setActiveHeading] = useState<string | null>(null);
  const [card, setCard] = useState<LookupCard | null>(null);
  const [pace, setPace] = useState<PaceState>(IDLE_PACE);
  const [voice, setVoice] = useState<VoiceState>(IDLE_VOICE);
  const [voices, setVoices] = useState<SpeechSynthesisVoice[]>([]);
  const [startedAt] = useState(() => Date.now());
  const [now, setNow] = useState(() => Date.now());
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const ruler = useRef<HTMLDivElement>(null);
  const cardRef = useRef<HTMLDivElement>(null);
  const words = useRef<HTMLElement[]>([]);
  /** The word the classes currently mark (auto pace). */
  const shown = useRef(-1);
  const segments = useRef<SpeechSegment[]>([]);
  const speech = useMemo(() => platformSpeech(), []);
  const lookup = useMemo(() => (props.lookup ? createLookup(props.lookup) : null), [props.lookup]);

  const totalWords = useMemo(() => wordCount(props.text), [props.text]);
  const minutes = readingMinutes(totalWords);

  const update = useCallback((change: Partial<ReaderSettings>) => {
    setSettings((current) => {
      const next = normalizeSettings({ ...current, ...change });
      saveReaderSettings(next);
      return next;
    });
  }, []);

  const prepared = useMemo(
    () => prepareReaderContent(html, { asset: props.asset, bionic: settings.bionicEnabled, fixation: settings.bionicFixation }),
    // The asset lookup is read once per content; a new function each render must not rebuild it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [html, settings.bionicEnabled, settings.bionicFixation],
  );

  useLayoutEffect(() => {
    const host = content.current;
    if (!host) return;
    host.replaceChildren(document.adoptNode(prepared.root));
    words.current = Array.from(host.querySelectorAll<HTMLElement>('span.rw'));
    segments.current = speechSegments(host);
    shown.current = -1;
    setPace((p) => ({ ...IDLE_PACE, active: p.active, count: prepared.wordCount }));
    return drawRichBlocks(prepared.root);
  }, [prepared]);

  // The page behind does not scroll while the reader is open.
  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previous;
    };
  }, []);

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    if (settings.fontFamily === 'dyslexia') loadDyslexiaFont();
  }, [settings.fontFamily]);

  useEffect(() => {
    if (!speech) return;
    const read = () => setVoices(speech.synth.getVoices());
    read();
    speech.synth.addEventListener?.('voiceschanged', read);
    return () => speech.synth.removeEventListener?.('voiceschanged', read);
  }, [speech]);

  const onScroll = useCallback(() => {
    const el = scroller.current;
    if (el) setProgress(scrollProgress(el.scrollTop, el.scrollHeight, el.clientHeight));
  }, []);
  useEffect(onScroll, [onScroll, prepared]);

  // The active heading: the topmost inside the band from 10 % to 30 % of the view.
  useEffect(() => {
    const root = scroller.current;
    if (mode !== 'read' || !root || typeof IntersectionObserver === 'undefined' || prepared.headings.length === 0) return;
    const inside = new Set<Element>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (entry.isIntersecting) inside.add(entry.target);
          else inside.delete(entry.target);
        }
        let top: Element | null = null;
        for (const el of inside) if (!top || el.getBoundingClientRect().top < top.getBoundingClientRect().top) top = el;
        if (top) setActiveHeading(top.id);
      },
      { root, rootMargin: '-10% 0px -70% 0px' },
    );
    for (const h of prepared.headings) {
      const el = root.querySelector(`#${CSS.escape(h.id)}`);
      if (el) observer.observe(el);
    }
    return () => observer.disconnect();
  }, [mode, prepared]);

  const goToHeading = (id: string) => {
    const root = scroller.current;
    const el = root?.querySelector<HTMLElement>(`#${CSS.escape(id)}`);
    if (!root || !el) return;
    const top = el.getBoundingClientRect().top - root.getBoundingClientRect().top + root.scrollTop - 24;
    root.scrollTo({ top: Math.max(0, top), behavior: 'smooth' });
  };

  // Glides the view so the given element sits near `share` of its height.
  const glide = useRef(0);
  const glideTo = useCallback((el: Element | undefined, share: number, tolerance: number) => {
    const root = scroller.current;
    if (!root || !el) return;
    const offset = el.getBoundingClientRect().top - root.getBoundingClientRect().top;
    const line = root.clientHeight * share;
    if (Math.abs(offset - line) <= tolerance) return;
    const target = Math.max(0, Math.min(root.scrollHeight - root.clientHeight, root.scrollTop + offset - line));
    cancelAnimationFrame(glide.current);
    let current = root.scrollTop;
    const frame = () => {
      current = glideStep(current, target);
      root.scrollTop = current;
      if (current !== target) glide.current = requestAnimationFrame(frame);
    };
    glide.current = requestAnimationFrame(frame);
  }, []);
  useEffect(() => () => cancelAnimationFrame(glide.current), []);

  // Auto pace: classes follow the current word; the timer steps while playing.
  useEffect(() => {
    const list = words.current;
    const from = shown.current;
    const to = pace.index;
    const lo = Math.max(0, Math.min(from, to));
    const hi = Math.min(list.length - 1, Math.max(from, to));
    for (let i = lo; i <= hi; i++) {
      list[i].classList.toggle('rw-past', i < to);
      list[i].classList.toggle('rw-active', i === to);
    }
    shown.current = to;
    if (to >= 0 && pace.active) {
      const lineHeight = settings.fontSize * settings.lineHeight;
      glideTo(list[to], settings.centerFocus ? 0.5 : 0.4, 0.8 * lineHeight);
    }
  }, [pace.index, pace.active, settings.fontSize, settings.lineHeight, settings.centerFocus, glideTo]);

  useEffect(() => {
    if (!pace.active || pace.paused) return;
    const timer = setTimeout(() => setPace(advance), stepMs(settings.rsvpWPM));
    return () => clearTimeout(timer);
  }, [pace, settings.rsvpWPM]);

  // Read-aloud.
  const speaking = useRef(0);
  const speakFrom = useCallback(
    (index: number) => {
      if (!speech) return;
      const list = segments.current;
      const run = ++speaking.current;
      speech.synth.cancel();
      if (index < 0 || index >= list.length) {
        setVoice(IDLE_VOICE);
        return;
      }
      const utterance = new speech.Utterance(list[index].text);
      utterance.rate = settings.ttsRate;
      utterance.pitch = 1;
      const chosen = chosenVoice(speech.synth.getVoices(), settings.ttsVoiceURI);
      if (chosen) utterance.voice = chosen;
      utterance.onend = () => {
        if (run === speaking.current) speakFrom(index + 1);
      };
      utterance.onerror = (event) => {
        if (!isQuietSpeechError(event.error)) console.error('[TTS] Speech error:', event.error);
        if (run === speaking.current && !isQuietSpeechError(event.error)) setVoice(IDLE_VOICE);
      };
      setVoice({ playing: true, paused: false, index });
      speech.synth.speak(utterance);
    },
    [speech, settings.ttsRate, settings.ttsVoiceURI],
  );
  const stopSpeech = useCallback(() => {
    speaking.current++;
    speech?.synth.cancel();
    setVoice(IDLE_VOICE);
  }, [speech]);
  useEffect(() => () => {
    speaking.current++;
    speech?.synth.cancel();
  }, [speech]);

  useEffect(() => {
    const list = segments.current;
    const el = voice.index >= 0 ? list[voice.index]?.element : undefined;
    el?.classList.add('tts-active');
    if (el) glideTo(el, 0.35, 60);
    return () => el?.classList.remove('tts-active');
  }, [voice.index, glideTo]);

  const voicePlayPause = useCallback(() => {
    if (!speech || segments.current.length === 0) return;
    setPace((p) => (p.paused ? p : { ...p, paused: true }));
    if (voice.playing && !voice.paused) {
      speech.synth.pause();
      setVoice((v) => ({ ...v, paused: true }));
    } else if (voice.playing && voice.paused) {
      speech.synth.resume();
      setVoice((v) => ({ ...v, paused: false }));
    } else speakFrom(Math.max(0, voice.index));
  }, [speech, voice, speakFrom]);

  const changeRate = useCallback(
    (by: number) => {
      const rate = Math.min(RANGES.ttsRate.max, Math.max(RANGES.ttsRate.min, settings.ttsRate + by));
      update({ ttsRate: rate });
    },
    [settings.ttsRate, update],
  );
  // A new rate reaches the segment being spoken by starting it again.
  const lastRate = useRef(settings.ttsRate);
  useEffect(() => {
    if (lastRate.current === settings.ttsRate) return;
    lastRate.current = settings.ttsRate;
    if (voice.playing && !voice.paused) speakFrom(voice.index);
    // Only a rate change restarts speech.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [settings.ttsRate]);

  const changePace = useCallback((by: number) => update({ rsvpWPM: clampPace(settings.rsvpWPM + by) }), [settings.rsvpWPM, update]);

  const switchMode = useCallback(
    (next: ReadingMode) => {
      setMode(next);
      if (next === 'auto') setPace((p) => ({ ...p, active: true, paused: true }));
      if (next === 'read') {
        setPace((p) => resetPace({ ...p, active: false }));
        stopSpeech();
      }
    },
    [stopSpeech],
  );

  const close = useCallback(() => {
    stopSpeech();
    onClose();
  }, [stopSpeech, onClose]);

  const act = useCallback(
    (action: ReaderAction) => {
      switch (action.kind) {
        case 'close':
          return close();
        case 'close-settings':
          return setSettingsOpen(false);
        case 'toggle-settings':
          return setSettingsOpen((o) => !o);
        case 'play-pause':
          if (mode === 'voice') return voicePlayPause();
          return setPace(playPause);
        case 'rate':
          return changeRate(action.by);
        case 'pace':
          return changePace(action.by);
        case 'segment':
          if (voice.playing) return speakFrom(Math.min(segments.current.length - 1, Math.max(0, voice.index + action.by)));
          return setVoice((v) => ({ ...v, index: Math.min(segments.current.length - 1, Math.max(0, v.index + action.by)) }));
        case 'words':
          return setPace((p) => skipWords(p, action.by));
        case 'stop':
          return stopSpeech();
        case 'reset':
          return setPace((p) => resetPace(p));
      }
    },
    [close, mode, voicePlayPause, changeRate, changePace, voice, speakFrom, stopSpeech],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      const inField = !!target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT' || target.isContentEditable);
      const action = readerKeyAction({ key: event.key, ctrlKey: event.ctrlKey, metaKey: event.metaKey, inField }, mode, settingsOpen);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      act(action);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [act, mode, settingsOpen]);

  // Look-up: a double-clicked word of Latin letters.
  const onDoubleClick = (event: React.MouseEvent) => {
    if (!lookup) return;
    const selected = window.getSelection?.()?.toString().trim() ?? '';
    const fromSpan = (event.target as Element).closest?.('.rw')?.textContent ?? '';
    const word = selected || fromSpan.replace(/^[^A-Za-z]+|[^A-Za-z]+$/g, '');
    if (!isLookupWord(word)) return;
    const { left, top } = lookupPosition(event.clientX, event.clientY, window.innerWidth, window.innerHeight);
    setCard({ word, left, top, result: 'loading' });
    void lookup(word).then((result) => setCard((c) => (c && c.word === word ? { ...c, result } : c)));
  };
  useEffect(() => {
    if (!card) return;
    const onDown = (event: MouseEvent) => {
      if (!cardRef.current?.contains(event.target as Node)) setCard(null);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [card]);

  const onPointer = (event: React.MouseEvent) => {
    if (ruler.current) ruler.current.style.top = `${event.clientY}px`;
  };

  const theme = `reader-theme-${settings.colorTheme}`;
  const columnStyle = {
    '--reader-column-width': `${settings.columnWidth}px`,
    '--reader-font-size': `${settings.fontSize}px`,
    '--reader-line-height': String(settings.lineHeight),
    '--reader-letter-spacing': `${settings.letterSpacing}px`,
    fontFamily: FONT_STACKS[settings.fontFamily],
  } as CSSProperties;
  const contentClass = ['reader-content', pace.active && mode === 'auto' ? 'reader-karaoke' : '', settings.centerFocus ? 'center-focus' : ''].filter(Boolean).join(' ');
  const focusLines = settings.focusMode === 'off' ? 0 : Number(settings.focusMode);
  const readWords = Math.round((totalWords * progress) / 100);

  return createPortal(
    <div className={`reader-overlay ${theme}`} role="dialog" aria-modal="true" aria-label={`Reader: ${title}`} data-document-id={props.documentId ?? 'local'} onMouseMove={onPointer}>
      <div className="reader-progress" style={{ width: `${progress}%` }} />
      <div className="reader-toolbar">
        <button type="button" className="reader-icon" title="Close (Escape)" aria-label="Close (Escape)" onClick={close}>
          ✕
        </button>
        <div className="reader-title">{title}</div>
        <div className="reader-meta">
          {formatReadingTime(minutes)} · {formatWords(totalWords)} words
        </div>
        <div className="reader-modes" role="tablist" aria-label="Reading mode">
          {MODES.map((m) => (
            <button key={m.id} type="button" role="tab" aria-selected={mode === m.id} className="reader-mode" onClick={() => switchMode(m.id)}>
              {m.label}
            </button>
          ))}
        </div>
        <button type="button" className="reader-icon" title="Settings (S)" aria-label="Settings (S)" aria-expanded={settingsOpen} onClick={() => setSettingsOpen((o) => !o)}>
          ⚙
        </button>
      </div>
      {mode === 'auto' && (
        <div className="reader-player" aria-label="Auto pace">
          <button type="button" title="Back 20 words" aria-label="Back 20 words" onClick={() => act({ kind: 'words', by: -20 })}>
            ◀◀
          </button>
          <button type="button" title="Play/Pause (Space)" aria-label="Play/Pause (Space)" onClick={() => act({ kind: 'play-pause' })}>
            {pace.paused ? '▶' : '❚❚'}
          </button>
          <button type="button" title="Forward 20 words" aria-label="Forward 20 words" onClick={() => act({ kind: 'words', by: 20 })}>
            ▶▶
          </button>
          <button type="button" title="Slower" aria-label="Slower" onClick={() => changePace(-25)}>
            −
          </button>
          <span className="reader-rate">{settings.rsvpWPM} WPM</span>
          <button type="button" title="Faster" aria-label="Faster" onClick={() => changePace(25)}>
            +
          </button>
          <div className="reader-player-bar">
            <div style={{ width: `${paceProgress(pace) * 100}%` }} />
          </div>
          <button type="button" title="Reset (R)" aria-label="Reset (R)" onClick={() => act({ kind: 'reset' })}>
            ↺
          </button>
        </div>
      )}
      {mode === 'voice' && (
        <div className="reader-player" aria-label="Read aloud">
          {!speech && <span className="reader-notice">{NO_SPEECH}</span>}
          <button type="button" title="Previous paragraph (←)" aria-label="Previous paragraph (←)" disabled={!speech} onClick={() => act({ kind: 'segment', by: -1 })}>
            ◀◀
          </button>
          <button type="button" title="Play/Pause (Space)" aria-label="Play/Pause (Space)" disabled={!speech} onClick={voicePlayPause}>
            {voice.playing && !voice.paused ? '❚❚' : '▶'}
          </button>
          <button type="button" title="Next paragraph (→)" aria-label="Next paragraph (→)" disabled={!speech} onClick={() => act({ kind: 'segment', by: 1 })}>
            ▶▶
          </button>
          <button type="button" title="Slower (-)" aria-label="Slower (-)" disabled={!speech} onClick={() => changeRate(-0.25)}>
            −
          </button>
          <span className="reader-rate">{settings.ttsRate}x</span>
          <button type="button" title="Faster (+)" aria-label="Faster (+)" disabled={!speech} onClick={() => changeRate(0.25)}>
            +
          </button>
          <div className="reader-player-bar">
            <div style={{ width: `${segments.current.length && voice.index >= 0 ? ((voice.index + 1) / segments.current.length) * 100 : 0}%` }} />
          </div>
          <button type="button" title="Stop (R)" aria-label="Stop (R)" disabled={!speech} onClick={stopSpeech}>
            ■
          </button>
        </div>
      )}
      <div className="reader-body">
        {mode === 'read' && (
          <nav className="reader-outline" aria-label="Outline">
            <div className="reader-outline-title">Outline</div>
            {prepared.headings.length === 0 ? (
              <div className="reader-outline-empty">No headings</div>
            ) : (
              prepared.headings.map((h) => (
                <button
                  key={h.id}
                  type="button"
                  className="reader-outline-item"
                  aria-current={activeHeading === h.id ? 'location' : undefined}
                  style={{ paddingLeft: headingIndent(h.level) }}
                  onClick={() => goToHeading(h.id)}
                >
                  {h.text}
                </button>
              ))
            )}
          </nav>
        )}
        <div ref={scroller} className="reader-scroll" onScroll={onScroll} onDoubleClick={onDoubleClick}>
          <div ref={content} className={contentClass} style={columnStyle} />
        </div>
      </div>
      <div className="reader-badge" aria-label="Reading progress">
        <span>{formatElapsed(now - startedAt)}</span>
        <span>
          {formatWords(readWords)} / {formatWords(totalWords)} words
        </span>
        <span>{progress}%</span>
      </div>
      {focusLines > 0 && (
        <div
          className="reader-focus-overlay"
          style={
            {
              '--focus-top': focusBand(focusLines, settings.fontSize, settings.lineHeight),
              '--focus-bottom': focusBand(focusLines, settings.fontSize, settings.lineHeight),
              '--focus-dim': '0.88',
            } as CSSProperties
          }
        />
      )}
      {settings.rulerEnabled && <div ref={ruler} className="reader-ruler" style={{ opacity: settings.rulerOpacity, height: settings.fontSize * settings.lineHeight }} />}
      {settingsOpen && <ReaderSettingsPanel settings={settings} voices={voices} onChange={update} onClose={() => setSettingsOpen(false)} />}
      {card && (
        <div ref={cardRef} className="reader-lookup" role="dialog" aria-label={`Definition of ${card.word}`} style={{ left: card.left, top: card.top }}>
          {card.result === 'loading' ? (
            <p>{LOOKING_UP}</p>
          ) : card.result === null ? (
            <p>{NO_DEFINITION}</p>
          ) : (
            <>
              <p className="reader-lookup-word">
                <strong>{card.result.word || card.word}</strong> {card.result.phonetic && <span className="reader-lookup-phonetic">{card.result.phonetic}</span>}
              </p>
              {card.result.meanings.map((m, i) => (
                <div key={i} className="reader-lookup-meaning">
                  <em>{m.partOfSpeech}</em>
                  <ol>
                    {m.definitions.map((d, j) => (
                      <li key={j}>
                        {d.definition}
                        {d.example && <span className="reader-lookup-example"> “{d.example}”</span>}
                      </li>
                    ))}
                  </ol>
                </div>
              ))}
            </>
          )}
        </div>
      )}
    </div>,
    document.body,
  );
}

export default Reader;
