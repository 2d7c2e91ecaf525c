import { memo, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { answerToSafeHtml } from '../../ai/writing/safeAnswer';
import { errorMessage, newRenderId, renderDiagram } from '../../editor/blocks/diagram/renderQueue';
import { solidColorOf, type FullTheme } from '../model/themes';
import type { Presentation, Slide, SlideBlock } from '../model/types';

/** Slide body Markdown as sanitised HTML; pictures on other hosts become links. */
export function bodyHtml(markdown: string): string {
  return answerToSafeHtml(markdown, '');
}

function Body({ markdown }: { markdown: string | undefined }) {
  const html = useMemo(() => (markdown ? bodyHtml(markdown) : ''), [markdown]);
  if (!html) return null;
  // The only HTML a deck puts into the page: converted and sanitised just above.
  return <div className="slide-body" dangerouslySetInnerHTML={{ __html: html }} />;
}

function Diagram({ code }: { code: string }) {
  const pane = useRef<HTMLDivElement>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setError(null);
    pane.current?.replaceChildren();
    renderDiagram(newRenderId('slide-diagram'), code).then(
      (svg) => {
        // The renderer runs in strict mode and purifies the SVG it returns.
        if (current && pane.current) pane.current.innerHTML = svg;
      },
      (failure: unknown) => {
        if (current) setError(errorMessage(failure) || 'Failed to render diagram');
      },
    );
    return () => {
      current = false;
    };
  }, [code]);
  return (
    <div className="slide-diagram" data-testid="slide-diagram">
      {error !== null ? (
        <div className="slide-diagram-error" role="alert">
          {error}
        </div>
      ) : null}
      <div className="slide-diagram-drawing" ref={pane} />
    </div>
  );
}

function Blocks({ blocks }: { blocks: SlideBlock[] }) {
  return (
    <div className="slide-blocks">
      {blocks.map((block, b) => (
        <div key={b} className={`slide-block slide-block-${block.type}`} data-block={block.type}>
          {block.items.map((item, i) => (
            <div key={i} className="slide-block-item">
              <strong>{item.title}</strong>
              {item.text ? <span>{item.text}</span> : null}
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}

function Bullets({ items }: { items: string[] | undefined }) {
  if (!items || items.length === 0) return null;
  return (
    <ul className="slide-bullets">
      {items.map((text, i) => (
        <li key={i}>{text}</li>
      ))}
    </ul>
  );
}

const CENTERED = new Set(['title', 'section', 'hero', 'centered', 'hero-overlay', 'quote']);

export function slideBackground(slide: Slide, deck: Pick<Presentation, 'metadata'>, theme: FullTheme): string {
  const ground = theme.colors.background.default;
  if (deck.metadata.background === 'solid') return solidColorOf(slide.background?.value ?? ground);
  return slide.background?.value ?? ground;
}

export interface SlideViewProps {
  slide: Slide;
  deck: Pick<Presentation, 'metadata'>;
  theme: FullTheme;
}

/** One slide drawn with a theme's tokens. Every text of the deck is set as text. */
export const SlideView = memo(function SlideView({ slide, deck, theme }: SlideViewProps) {
  const { title, subtitle, body, bullets, diagram, image, blocks } = slide.content;
  const style: CSSProperties = {
    background: slideBackground(slide, deck, theme),
    color: slide.background ? theme.colors.primary.contrast : theme.colors.text.primary,
    fontFamily: `${theme.typography.body.family}, ${theme.typography.body.fallback}`,
    padding: theme.spacing.padding[theme.spacingMode],
    gap: theme.spacing.gap[theme.spacingMode],
  };
  const heading: CSSProperties = { fontFamily: `${theme.typography.heading.family}, ${theme.typography.heading.fallback}`, fontWeight: theme.typography.heading.weight };
  const isTitle = slide.layout === 'title' || slide.layout === 'section';
  return (
    <div className={`slide slide-layout-${slide.layout}${CENTERED.has(slide.layout) ? ' slide-centered' : ''}`} style={style} data-layout={slide.layout} data-testid="slide">
      {slide.layout === 'blank' ? null : (
        <>
          {title ? (
            <h2 className="slide-title" style={{ ...heading, fontSize: isTitle ? theme.typography.sizes['5xl'] : theme.typography.sizes['3xl'] }}>
              {title}
            </h2>
          ) : null}
          {subtitle ? (
            <p className="slide-subtitle" style={{ fontSize: theme.typography.sizes.xl }}>
              {subtitle}
            </p>
          ) : null}
          <div className={`slide-main${image ? ' slide-with-image' : ''}`}>
            {image ? <img className="slide-image" src={image.url} alt={image.alt} style={{ borderRadius: theme.images.radius }} /> : null}
            <div className="slide-words">
              {slide.layout === 'quote' && body ? (
                <blockquote className="slide-quote">
                  <Body markdown={body} />
                </blockquote>
              ) : (
                <Body markdown={body} />
              )}
              <Bullets items={bullets} />
              {blocks && blocks.length > 0 ? <Blocks blocks={blocks} /> : null}
            </div>
          </div>
          {diagram ? <Diagram code={diagram.code} /> : null}
        </>
      )}
    </div>
  );
});
