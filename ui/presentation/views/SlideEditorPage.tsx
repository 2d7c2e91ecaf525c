import './presentation.css';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { ImageSuggestionService, type ImageSuggestion } from '../model/ImageSuggestionService';
import { addBlock, addSlide, applySmartLayout, deleteSlide, duplicateSlide, layoutSymbol, slideLabel, updateSlide } from '../model/slideOps';
import { renderingTheme } from '../model/themes';
import { BLOCK_TYPES, PICKER_LAYOUTS, type BlockType, type PickerLayout, type Presentation, type Slide } from '../model/types';
import { createDeckSaver, saveDeck, type DeckHome, type SaveOutcome } from '../store/deckStore';
import { SlideView } from './SlideView';
import { useDeckDocuments, useDeckRoute, useLoadedDeck } from './useDeck';

const pictures = new ImageSuggestionService();

function Notice({ text, onClose }: { text: string; onClose: () => void }) {
  return (
    <div className="deck-notice" role="status">
      <span>{text}</span>
      <button type="button" onClick={onClose} aria-label="Close notice">
        ×
      </button>
    </div>
  );
}

interface EditorProps {
  initial: Presentation;
  home: DeckHome;
  presenterPath: string;
}

function DeckEditor({ initial, home, presenterPath }: EditorProps) {
  const navigate = useNavigate();
  const [deck, setDeck] = useState(initial);
  const [selected, setSelected] = useState(0);
  const [notice, setNotice] = useState<string | null>(null);
  const [panel, setPanel] = useState<'none' | 'notes' | 'images'>('none');
  const [suggestions, setSuggestions] = useState<ImageSuggestion[]>([]);
  const theme = useMemo(() => renderingTheme(deck), [deck]);
  const slide: Slide | undefined = deck.slides[Math.min(selected, deck.slides.length - 1)];

  const onSaved = useCallback((outcome: SaveOutcome) => {
    if (!outcome.ok) setNotice(outcome.error);
  }, []);
  const documents = useDeckDocuments();
  const saver = useMemo(() => createDeckSaver((d) => saveDeck(d, home, { documents }), onSaved), [home, documents, onSaved]);
  useEffect(() => () => void saver.flush(), [saver]);

  useEffect(() => {
    document.title = `${deck.title} - Presentation Editor`;
  }, [deck.title]);

  const latest = useRef(deck);
  latest.current = deck;
  const edit = useCallback(
    (next: Presentation, select?: number) => {
      const stamped = { ...next, metadata: { ...next.metadata, updatedAt: new Date().toISOString() } };
      setDeck(stamped);
      if (select !== undefined) setSelected(select);
      saver.schedule(stamped);
    },
    [saver],
  );
  const editSlide = (change: (s: Slide) => Slide) => edit(updateSlide(latest.current, selected, change));
  const setContent = (field: 'title' | 'subtitle' | 'body', value: string) => editSlide((s) => ({ ...s, content: { ...s.content, [field]: value } }));

  const save = async () => {
    const stamped = { ...deck, metadata: { ...deck.metadata, updatedAt: new Date().toISOString() } };
    setDeck(stamped);
    saver.schedule(stamped);
    await saver.flush();
    setNotice((n) => n ?? 'Presentation saved');
  };
  const present = async () => {
    await saver.flush();
    navigate(presenterPath);
  };
  const back = async () => {
    await saver.flush();
    const source = deck.metadata.sourceDocumentId;
    navigate(source ? `/workspace/doc/${encodeURIComponent(source)}/edit` : '/workspace');
  };
  const remove = () => {
    const result = deleteSlide(deck, selected);
    if ('error' in result) setNotice(result.error);
    else edit(result.deck, result.selected);
  };
  const chooseImage = (picture: ImageSuggestion) => {
    if (!slide) {
      console.error('❌ No current slide');
      return;
    }
    editSlide((s) => ({ ...s, content: { ...s.content, image: { url: picture.url, alt: picture.alt } } }));
  };

  return (
    <div className="deck-editor">
      <header className="deck-toolbar">
        <button type="button" onClick={() => void back()}>
          ← Back
        </button>
        <h1 className="deck-heading">{deck.title}</h1>
        <button type="button" onClick={() => setPanel((p) => (p === 'notes' ? 'none' : 'notes'))} aria-pressed={panel === 'notes'}>
          Speaker Notes
        </button>
        <button type="button" onClick={() => setNotice('AI Assistant coming soon!')}>
          AI
        </button>
        <button type="button" onClick={() => setNotice('Export Presentation: Export functionality coming soon! For now, you can present directly from the app.')}>
          Export
        </button>
        <button type="button" onClick={() => void save()}>
          Save
        </button>
        <button type="button" className="deck-primary" onClick={() => void present()}>
          ▶ Present
        </button>
      </header>
      {notice ? <Notice text={notice} onClose={() => setNotice(null)} /> : null}
      <div className="deck-body">
        <nav className="deck-sidebar" aria-label="Slides">
          <h2>Slides</h2>
          <ol>
            {deck.slides.map((s, i) => (
              <li key={s.id}>
                <button type="button" className="deck-slide-entry" aria-current={i === selected ? 'true' : undefined} onClick={() => setSelected(i)}>
                  <span aria-hidden="true">{layoutSymbol(s.layout)}</span> <span className="deck-slide-label">{slideLabel(s)}</span>
                </button>
              </li>
            ))}
          </ol>
          <button type="button" onClick={() => {
            const result = addSlide(deck);
            edit(result.deck, result.selected);
          }}>
            + Add slide
          </button>
        </nav>
        <main className="deck-main">
          {slide ? (
            <>
              <div className="deck-stage">
                <SlideView slide={slide} deck={deck} theme={theme} />
              </div>
              <div className="deck-slide-tools">
                <button type="button" onClick={() => {
                  const result = duplicateSlide(deck, selected);
                  edit(result.deck, result.selected);
                }}>
                  Duplicate slide
                </button>
                <button type="button" onClick={remove}>
                  Delete slide
                </button>
                <label>
                  Layout{' '}
                  <select value="" onChange={(e) => e.target.value && editSlide((s) => ({ ...s, layout: e.target.value as PickerLayout }))}>
                    <option value="">Choose…</option>
                    {PICKER_LAYOUTS.map(([id, name]) => (
                      <option key={id} value={id}>
                        {name}
                      </option>
                    ))}
                  </select>
                </label>
                <label>
                  Smart layout{' '}
                  <select value="" onChange={(e) => e.target.value && editSlide((s) => applySmartLayout(s, e.target.value as PickerLayout))}>
                    <option value="">Choose…</option>
                    {PICKER_LAYOUTS.map(([id, name]) => (
                      <option key={id} value={id}>
                        {name}
                      </option>
                    ))}
                  </select>
                </label>
                <label>
                  Add block{' '}
                  <select value="" onChange={(e) => e.target.value && editSlide((s) => addBlock(s, e.target.value as BlockType))}>
                    <option value="">Choose…</option>
                    {BLOCK_TYPES.map((type) => (
                      <option key={type} value={type}>
                        {type}
                      </option>
                    ))}
                  </select>
                </label>
                <button type="button" onClick={() => {
                  setSuggestions(pictures.suggestForText(`${slide.content.title ?? ''} ${slide.content.body ?? ''} ${(slide.content.bullets ?? []).join(' ')}`, deck.metadata.themeId ?? deck.theme.id ?? ''));
                  setPanel('images');
                }}>
                  Images
                </button>
              </div>
              <div className="deck-fields">
                <label>
                  Title
                  <input value={slide.content.title ?? ''} onChange={(e) => setContent('title', e.target.value)} />
                </label>
                <label>
                  Subtitle
                  <input value={slide.content.subtitle ?? ''} onChange={(e) => setContent('subtitle', e.target.value)} />
                </label>
                <label>
                  Body
                  <textarea rows={4} value={slide.content.body ?? ''} onChange={(e) => setContent('body', e.target.value)} />
                </label>
                <label>
                  Bullets (one per line)
                  <textarea
                    rows={4}
                    value={(slide.content.bullets ?? []).join('\n')}
                    onChange={(e) => editSlide((s) => ({ ...s, content: { ...s.content, bullets: e.target.value === '' ? undefined : e.target.value.split('\n') } }))}
                  />
                </label>
              </div>
              {panel === 'notes' ? (
                <section className="deck-notes" aria-label="Speaker notes">
                  {slide.speakerNotes ? null : (
                    <p>
                      No speaker notes for this slide. <em>Add notes to help guide your presentation!</em>
                    </p>
                  )}
                  <textarea rows={4} aria-label="Notes" value={slide.speakerNotes ?? ''} onChange={(e) => editSlide((s) => ({ ...s, speakerNotes: e.target.value }))} />
                </section>
              ) : null}
              {panel === 'images' ? (
                <section className="deck-images" aria-label="Image suggestions">
                  {suggestions.map((picture) => (
                    <button type="button" key={picture.id} onClick={() => chooseImage(picture)} title={picture.alt}>
                      <img src={picture.thumbnail} alt={picture.alt} />
                    </button>
                  ))}
                </section>
              ) : null}
            </>
          ) : (
            <p>This presentation has no slides yet.</p>
          )}
        </main>
      </div>
    </div>
  );
}

/** The slide editor on `/workspace/doc/:id/slides` and `/presentation/:presentationId/edit`. */
export default function SlideEditorPage() {
  const route = useDeckRoute();
  const navigate = useNavigate();
  const state = useLoadedDeck(route.id);
  if (state.status === 'loading') return <div className="deck-loading">Loading presentation...</div>;
  if (state.status === 'failed') {
    return (
      <div className="deck-failed" role="alert">
        <h1>Generation Failed</h1>
        <p>{state.error}</p>
        <button type="button" onClick={() => navigate('/workspace')}>
          Back to workspace
        </button>
      </div>
    );
  }
  return <DeckEditor key={state.loaded.deck.id} initial={state.loaded.deck} home={state.loaded.home} presenterPath={route.presenterPath} />;
}
