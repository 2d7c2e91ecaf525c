import { useEffect, useRef, useState } from 'react';
import { errorMessage, newRenderId, renderDiagram } from '../../editor/blocks/diagram/renderQueue';
import { fitPreviewSvg } from '../../editor/blocks/diagram/dialogOptions';

/** A live drawing of Mermaid text through the editor's diagram renderer. */
export function DiagramPreview({ code }: { code: string | null }) {
  const pane = useRef<HTMLDivElement>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setError(null);
    pane.current?.replaceChildren();
    if (!code) return;
    renderDiagram(newRenderId('mindmap-preview'), code).then(
      (svgText) => {
        if (!current || !pane.current) return;
        // The renderer purifies its output and runs in strict mode.
        pane.current.innerHTML = svgText;
        const svg = pane.current.querySelector('svg');
        if (svg) fitPreviewSvg(svg);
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
    <div className="diagram-preview" data-testid="mindmap-dialog-preview">
      {error !== null ? (
        <div className="diagram-preview-error" role="alert">
          <strong>⚠️ Diagram Render Error</strong>
          <span>{error}</span>
        </div>
      ) : null}
      <div className="diagram-preview-drawing" ref={pane} />
    </div>
  );
}
