import './presentation.css';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { aiService, isAbortError } from '../../ai';
import type { CreateDocumentInput } from '../../data/library/operations';
import type { DocumentRecord, WorkspaceRecord } from '../../data/records';
import { workspaceService } from '../../data/workspace-service';
import { canvasToMarkdown } from '../../mindmap/model/canvasToMarkdown';
import type { CanvasEdge, CanvasNode } from '../../mindmap/model/types';
import { estimateCalls, MAX_CALLS, PresentationGenerator, type GenerationProgress, type GenerationSettings, type GeneratorAI } from '../generation/PresentationGenerator';
import { ImageSuggestionService } from '../model/ImageSuggestionService';
import { FULL_THEMES } from '../model/themes';
import type { Presentation } from '../model/types';
import { clearGenerationSessions, storeLocalDeck } from '../store/deckStore';

export const NO_NODES = '❌ Please add nodes to your mindmap before generating a presentation.';
export const TOO_MANY_CALLS = '⚠️ Too many API calls! Please reduce slide count or disable speaker notes.';
export const OPEN_DELAY_MS = 1500;
export const FAILURE_SHOWN_MS = 5000;

export interface GenerationLibrary {
  getCurrentWorkspace(): Promise<WorkspaceRecord | null>;
  createDocument(input: CreateDocumentInput): Promise<DocumentRecord>;
}

export interface MapForSlides {
  title: string;
  nodes: CanvasNode[];
  edges: CanvasEdge[];
}

const previews = new ImageSuggestionService();

/** The settings dialog; `onGenerate` gets the chosen settings. */
export function GenerateDialog({ onGenerate, onClose }: { onGenerate: (settings: GenerationSettings) => void; onClose: () => void }) {
  const [slideCount, setSlideCount] = useState(6);
  const [theme, setTheme] = useState(FULL_THEMES[0].id);
  const [background, setBackground] = useState<'gradient' | 'solid'>('gradient');
  const [notes, setNotes] = useState(true);
  const calls = estimateCalls(slideCount, notes);
  const thumbs = useMemo(() => new Map(FULL_THEMES.slice(0, 6).map((t) => [t.id, previews.suggestForTheme(t.id)[0].thumbnail])), []);
  const generate = () => {
    // The warning below already says why; the button does nothing past the limit.
    if (calls > MAX_CALLS) return;
    onGenerate({ slideCount, theme, background, generateNotes: notes });
  };
  return (
    <div className="deck-overlay">
      <div className="deck-dialog" role="dialog" aria-modal="true" aria-labelledby="deck-generate-title">
        <h2 id="deck-generate-title">Generate Presentation</h2>
        <p>Configure your presentation settings before generation</p>
        <label>
          Number of Slides: {slideCount}
          <input type="range" min={3} max={20} value={slideCount} aria-label="Number of Slides" onChange={(e) => setSlideCount(Number(e.target.value))} />
        </label>
        <fieldset>
          <legend>Theme</legend>
          <div className="deck-theme-grid">
            {FULL_THEMES.map((t) => (
              <button key={t.id} type="button" className="deck-theme-card" aria-pressed={theme === t.id} onClick={() => setTheme(t.id)}>
                {thumbs.has(t.id) ? <img src={thumbs.get(t.id)} alt="" /> : <span className="deck-theme-swatch" style={{ display: 'block', height: 48, borderRadius: 4, background: t.colors.background.default }} />}
                <strong>{t.name}</strong>
                <small>{t.description}</small>
              </button>
            ))}
          </div>
        </fieldset>
        <fieldset>
          <legend>Background</legend>
          <label>
            <input type="radio" name="deck-background" checked={background === 'gradient'} onChange={() => setBackground('gradient')} /> Gradient
          </label>{' '}
          <label>
            <input type="radio" name="deck-background" checked={background === 'solid'} onChange={() => setBackground('solid')} /> Solid Color
          </label>
        </fieldset>
        <label>
          <input type="checkbox" checked={notes} onChange={(e) => setNotes(e.target.checked)} /> Generate speaker notes
        </label>
        <small>Adds +{slideCount} API calls (recommended for presentations)</small>
        <div className="deck-estimate">
          <p>
            Estimated: {calls} API calls ({Math.round((calls / MAX_CALLS) * 100)}% of limit)
          </p>
          <p>
            Structure: 1 call · Slides: {slideCount} calls{notes ? ` · Speaker notes: ${slideCount} calls` : ''}
          </p>
        </div>
        {calls > MAX_CALLS ? <p className="deck-warning">{TOO_MANY_CALLS}</p> : null}
        <div className="deck-dialog-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="deck-primary" onClick={generate}>
            Generate
          </button>
        </div>
      </div>
    </div>
  );
}

const STEPS: Array<[GenerationProgress['step'] | 'save', string]> = [
  ['validate', 'Validating settings'],
  ['theme', 'Applying theme'],
  ['generate', 'Generating slides'],
  ['complete', 'Finalizing presentation'],
];

export function ProgressOverlay({ progress, error, fallbacks, onCancel }: { progress: GenerationProgress | null; error: string | null; fallbacks: string[]; onCancel: () => void }) {
  const reached = progress ? STEPS.findIndex(([step]) => step === progress.step) : -1;
  return (
    <div className="deck-overlay">
      <div className="deck-dialog" role="dialog" aria-modal="true" aria-labelledby="deck-progress-title">
        <h2 id="deck-progress-title">Generating Your Presentation</h2>
        <p>AI is analyzing your content and creating professional slides...</p>
        {error ? (
          <p className="deck-warning" role="alert">
            {error}
          </p>
        ) : (
          <>
            <progress max={100} value={progress?.percentage ?? 0} />
            <p data-testid="deck-progress-percentage">{progress?.percentage ?? 0}%</p>
            <ol>
              {STEPS.map(([step, label], i) => (
                <li key={step} aria-current={i === reached ? 'step' : undefined}>
                  {i < reached ? '✓ ' : ''}
                  {label}
                </li>
              ))}
            </ol>
          </>
        )}
        {fallbacks.length > 0 ? (
          <div>
            <p>These slides were written from your map because the AI answer could not be read:</p>
            <ul>
              {fallbacks.map((title, i) => (
                <li key={i}>{title || 'Untitled Slide'}</li>
              ))}
            </ul>
          </div>
        ) : null}
        {error ? null : (
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
        )}
      </div>
    </div>
  );
}

export interface GenerationFlowProps {
  map: MapForSlides;
  /** The map's document; none for the free studio. */
  documentId?: string;
  onClose: () => void;
  ai?: GeneratorAI;
  library?: GenerationLibrary;
}

/** From the studio's "Presentation" button: the dialog, then generation with its overlay, then the editor. */
export function PresentationGenerationFlow({ map, documentId, onClose, ai = aiService, library = workspaceService }: GenerationFlowProps) {
  const navigate = useNavigate();
  const [phase, setPhase] = useState<'dialog' | 'running'>('dialog');
  const [progress, setProgress] = useState<GenerationProgress | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [fallbacks, setFallbacks] = useState<string[]>([]);
  const controller = useRef<AbortController | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(
    () => () => {
      controller.current?.abort();
      timers.current.forEach(clearTimeout);
    },
    [],
  );

  if (map.nodes.length === 0) {
    return (
      <div className="deck-overlay">
        <div className="deck-dialog" role="alertdialog" aria-modal="true">
          <p>{NO_NODES}</p>
          <button type="button" onClick={onClose}>
            OK
          </button>
        </div>
      </div>
    );
  }

  const later = (ms: number, run: () => void) => timers.current.push(setTimeout(run, ms));

  const store = async (deck: Presentation): Promise<string> => {
    if (documentId) {
      const workspace = await library.getCurrentWorkspace().catch(() => null);
      // Without a current workspace a new document would land where no list shows it.
      if (workspace) {
        const record = await library.createDocument({ workspaceId: workspace.id, folderId: null, title: `${map.title || 'Untitled'} - Presentation`, type: 'presentation', content: JSON.stringify(deck) });
        return `/workspace/doc/${encodeURIComponent(record.id)}/slides`;
      }
    }
    const stored = storeLocalDeck(deck);
    if (!stored.ok) throw new Error(stored.error);
    return `/presentation/${encodeURIComponent(deck.id)}/edit`;
  };

  const run = async (settings: GenerationSettings) => {
    setPhase('running');
    clearGenerationSessions();
    const abort = new AbortController();
    controller.current = abort;
    try {
      const markdown = canvasToMarkdown(map.nodes, map.edges);
      const generator = new PresentationGenerator({ ai });
      const deck = await generator.generateSafely(markdown, { nodes: map.nodes, edges: map.edges }, settings, documentId, setProgress, {
        signal: abort.signal,
        onSlideFallback: (title) => setFallbacks((list) => [...list, title]),
      });
      if (abort.signal.aborted) return;
      const path = await store(deck);
      later(OPEN_DELAY_MS, () => navigate(path));
    } catch (failure) {
      if (isAbortError(failure) || abort.signal.aborted) return;
      console.error('❌ Failed to generate presentation:', failure);
      setError((failure as Error)?.message || 'Failed to generate presentation');
      later(FAILURE_SHOWN_MS, onClose);
    }
  };

  if (phase === 'dialog') return <GenerateDialog onGenerate={(s) => void run(s)} onClose={onClose} />;
  return (
    <ProgressOverlay
      progress={progress}
      error={error}
      fallbacks={fallbacks}
      onCancel={() => {
        controller.current?.abort();
        onClose();
      }}
    />
  );
}
