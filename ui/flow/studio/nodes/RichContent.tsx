import { createElement, useEffect, useRef, useState, type ReactNode } from 'react';
import { loadGrammars, lowlight } from '../../../editor/blocks/code/highlighter';
import { typeset } from '../../../editor/core/mathView';
import { errorMessage, newRenderId, renderDiagram } from '../../../editor/blocks/diagram/renderQueue';

interface HastNode {
  type: string;
  value?: string;
  properties?: { className?: string[] };
  children?: HastNode[];
}

const HIGHLIGHT_LIMIT = 20_000;

// The highlighter's tree becomes spans and text nodes: no markup from the code can reach the page.
function toReact(nodes: readonly HastNode[], key: string): ReactNode[] {
  return nodes.map((node, i) => {
    if (node.type === 'text') return node.value ?? '';
    const className = (node.properties?.className ?? []).filter((c) => /^hljs-[\w-]+$/.test(c)).join(' ');
    return createElement('span', { key: `${key}-${i}`, className: className || undefined }, ...toReact(node.children ?? [], `${key}-${i}`));
  });
}

export function HighlightedCode({ code, language }: { code: string; language: string }) {
  const [ready, setReady] = useState(lowlight.listLanguages().length > 0);
  useEffect(() => {
    if (ready) return;
    let live = true;
    loadGrammars().then(
      () => live && setReady(true),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [ready]);
  let content: ReactNode[] = [code];
  if (ready && code.length <= HIGHLIGHT_LIMIT && lowlight.registered(language)) {
    content = toReact(lowlight.highlight(language, code).children as HastNode[], 'h');
  }
  return (
    <pre className="flow-code-block">
      <code className="hljs">{content}</code>
    </pre>
  );
}

/** Mermaid text through the editor's renderer (strict, its SVG purified). */
export function MermaidDrawing({ code }: { code: string }) {
  const pane = useRef<HTMLDivElement>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setError(null);
    pane.current?.replaceChildren();
    if (!code.trim()) return;
    renderDiagram(newRenderId('flow-mermaid'), code).then(
      (svg) => {
        // The renderer has purified the SVG (sanitizeDiagramSvg) before handing it over.
        if (live && pane.current) pane.current.innerHTML = svg;
      },
      (failure: unknown) => live && setError(errorMessage(failure) || 'Failed to render diagram'),
    );
    return () => {
      live = false;
    };
  }, [code]);
  return (
    <div className="flow-mermaid">
      {error !== null ? <div className="flow-error">{error}</div> : null}
      <div ref={pane} className="flow-mermaid-drawing" />
    </div>
  );
}

/** LaTeX through KaTeX with trust off; failures show the source as text. */
export function MathFormula({ formula }: { formula: string }) {
  const target = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!target.current) return;
    if (!formula.trim()) {
      target.current.textContent = '';
      return;
    }
    void typeset(target.current, formula, true, 'flow-math-error');
  }, [formula]);
  return <div ref={target} className="flow-math" />;
}
