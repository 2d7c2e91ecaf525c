import { useEffect, useRef, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import {
  DEFAULT_LAYOUT,
  DEFAULT_THEME,
  DIAGRAM_LAYOUTS,
  DIAGRAM_THEMES,
  finalDiagramCode,
  fitPreviewSvg,
  readFrontMatter,
  type DiagramLayout,
  type DiagramTheme,
} from './dialogOptions';
import { configureDiagramRenderer, INSERT_DIALOG_CONFIG } from './renderer';
import { errorMessage, renderDiagram } from './renderQueue';
import { DIAGRAM_TEMPLATES } from './templates';
import './diagram.css';

export { finalDiagramCode } from './dialogOptions';

/** Quiet time after the last change before the preview draws. */
export const PREVIEW_DELAY_MS = 300;

let rendererConfigured = false;

export interface InsertDiagramDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Receives the code to insert: cleaned, with the theme and layout as an init directive when they are not the defaults. */
  onInsert(code: string): void;
}

/** The "Insert Diagram" dialog: templates, code, live preview, theme and layout. */
export function InsertDiagramDialog({ open, onOpenChange, onInsert }: InsertDiagramDialogProps) {
  const [templateId, setTemplateId] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [theme, setTheme] = useState<DiagramTheme>(DEFAULT_THEME);
  const [layout, setLayout] = useState<DiagramLayout>(DEFAULT_LAYOUT);
  const [error, setError] = useState<string | null>(null);
  const [hasPreview, setHasPreview] = useState(false);
  const preview = useRef<HTMLDivElement | null>(null);

  // Opening starts from the first template; closing forgets everything.
  useEffect(() => {
    if (open) {
      if (!rendererConfigured) {
        configureDiagramRenderer(INSERT_DIALOG_CONFIG);
        rendererConfigured = true;
      }
      const first = DIAGRAM_TEMPLATES[0];
      setTemplateId(first.id);
      setCode(first.code);
    } else {
      setTemplateId(null);
      setCode('');
      setTheme(DEFAULT_THEME);
      setLayout(DEFAULT_LAYOUT);
      setError(null);
      setHasPreview(false);
    }
  }, [open]);

  useEffect(() => {
    if (!open || code.trim() === '') {
      preview.current?.replaceChildren();
      setHasPreview(false);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      renderDiagram(`mermaid-preview-${Date.now()}`, finalDiagramCode(code, theme, layout)).then(
        (svgText) => {
          const pane = preview.current;
          if (!current || !pane) return;
          pane.innerHTML = svgText;
          const svg = pane.querySelector('svg');
          if (svg) fitPreviewSvg(svg);
          setHasPreview(true);
          setError(null);
        },
        (failure: unknown) => {
          if (!current) return;
          preview.current?.replaceChildren();
          setHasPreview(false);
          setError(errorMessage(failure) || 'Invalid mermaid syntax');
        },
      );
    }, PREVIEW_DELAY_MS);
    // A newer change (or closing) drops this preview, drawn or not.
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [open, code, theme, layout]);

  const changeCode = (next: string) => {
    const front = readFrontMatter(next);
    if (front) {
      if (front.theme) setTheme(front.theme);
      if (front.layout) setLayout(front.layout);
      setCode(front.body);
    } else {
      setCode(next);
    }
  };

  const chooseTemplate = (id: string) => {
    const template = DIAGRAM_TEMPLATES.find((t) => t.id === id);
    if (!template) return;
    setTemplateId(id);
    setCode(template.code);
    setError(null);
  };

  const insert = () => {
    if (code.trim() === '') return;
    onInsert(finalDiagramCode(code, theme, layout));
    onOpenChange(false);
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content diagram-insert-dialog">
          <div>
            <Dialog.Title className="dialog-title">Insert Diagram</Dialog.Title>
            <Dialog.Description className="diagram-insert-subtitle">Choose a template or paste Mermaid code</Dialog.Description>
          </div>
          <div className="diagram-insert-body">
            <div className="diagram-template-grid" role="group" aria-label="Templates">
              {DIAGRAM_TEMPLATES.map((template) => (
                <button
                  key={template.id}
                  type="button"
                  className="diagram-template"
                  title={template.description}
                  aria-pressed={template.id === templateId}
                  data-template-id={template.id}
                  onClick={() => chooseTemplate(template.id)}
                >
                  <span className="diagram-template-icon" aria-hidden="true">
                    {template.icon}
                  </span>
                  <span className="diagram-template-name">{template.name}</span>
                </button>
              ))}
            </div>
            <div className="diagram-insert-editor">
              <label className="field">
                <span className="field-label">Code</span>
                <textarea
                  className="input diagram-code-input"
                  spellCheck={false}
                  placeholder="Edit mermaid diagram code..."
                  value={code}
                  onChange={(event) => changeCode(event.target.value)}
                />
              </label>
              <div className="field">
                <div className="diagram-preview-header">
                  <span className="field-label">Preview</span>
                  {error !== null && (
                    <span className="diagram-preview-error" role="alert">
                      {error}
                    </span>
                  )}
                </div>
                <div className="diagram-preview" data-testid="diagram-preview">
                  {code.trim() === '' && !hasPreview && <span className="diagram-preview-empty">Select a template to see preview</span>}
                  <div className="diagram-preview-drawing" ref={preview} />
                </div>
              </div>
            </div>
          </div>
          <div className="diagram-insert-footer">
            <label className="field">
              <span className="field-label">Theme</span>
              <select className="input" value={theme} onChange={(event) => setTheme(event.target.value as DiagramTheme)}>
                {DIAGRAM_THEMES.map((t) => (
                  <option key={t.value} value={t.value}>
                    {t.label}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span className="field-label">Layout</span>
              <select className="input" value={layout} onChange={(event) => setLayout(event.target.value as DiagramLayout)}>
                {DIAGRAM_LAYOUTS.map((l) => (
                  <option key={l.value} value={l.value}>
                    {l.label}
                  </option>
                ))}
              </select>
            </label>
            <div className="dialog-actions">
              <button type="button" className="btn btn-primary" disabled={code.trim() === ''} onClick={insert}>
                Insert Diagram
              </button>
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
