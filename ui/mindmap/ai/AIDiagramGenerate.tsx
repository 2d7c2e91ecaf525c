import { useState } from 'react';
import type { Editor } from '@tiptap/core';
import { aiService, stripMermaidFences, type AIService } from '../../ai';
import { insertDiagram } from '../../editor/blocks/diagram/insertDiagram';
import { DiagramPreview } from '../dialogs/DiagramPreview';
import { FORMAT_NAMES, QUICK_FORMATS, type QuickFormat } from '../dialogs/diagramSource';

const MINDMAP_EXAMPLE = ['mindmap', '  root((Central Topic))', '    Topic 1', '      Sub-topic 1.1', '      Sub-topic 1.2', '    Topic 2', '      Sub-topic 2.1', '      Sub-topic 2.2'].join('\n');
const FLOWCHART_EXAMPLE = ['flowchart TD', '  A[Start] --> B{Decision}', '  B -->|Yes| C[Do it]', '  B -->|No| D[Skip]'].join('\n');

export function diagramSystemPrompt(format: string, withFlowchart: boolean): string {
  return [
    `You are an expert in creating Mermaid diagrams. Generate ONLY valid Mermaid ${format} diagram code based on the user's description. Return ONLY the Mermaid code, no explanations, no markdown fences, no additional text.`,
    '',
    'Example mind map syntax:',
    MINDMAP_EXAMPLE,
    ...(withFlowchart ? ['', 'Example flowchart syntax:', FLOWCHART_EXAMPLE] : []),
    '',
    'Ensure all node names are simple and avoid special characters.',
  ].join('\n');
}

/** A leading ```mermaid (any case) or plain fence and trailing fences removed, trimmed. */
export function diagramCodeOf(answer: string): string {
  return stripMermaidFences(answer.trim().replace(/^```mermaid[ \t]*\n?/i, ''));
}

export interface AIDiagramGenerateProps {
  editor: Editor;
  /** "generator": the Mindmap Generator's AI mode; "diagrams": the AI Generate tab, with type buttons. */
  dialog: 'generator' | 'diagrams';
  close(): void;
  ai?: Pick<AIService, 'generateContent'>;
}

/** Mermaid from a description: generated, previewed (through the editor's renderer) and inserted as a diagram block. */
export function AIDiagramGenerate({ editor, dialog, close, ai = aiService }: AIDiagramGenerateProps) {
  const [description, setDescription] = useState('');
  const [format, setFormat] = useState<QuickFormat>('mindmap');
  const [code, setCode] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const generate = async () => {
    setBusy(true);
    setError(null);
    try {
      const kind = dialog === 'generator' ? 'mindmap' : format;
      const answer = await ai.generateContent(description, { systemPrompt: diagramSystemPrompt(kind, dialog === 'diagrams'), temperature: 0.7, maxTokens: 1000 });
      setCode(diagramCodeOf(answer));
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : 'Failed to generate diagram');
    } finally {
      setBusy(false);
    }
  };

  if (code !== null && dialog === 'diagrams') {
    return (
      <div className="mm-ai-diagram">
        <div>AI Generated Preview:</div>
        <DiagramPreview code={code} />
        <div className="dialog-actions">
          <button type="button" className="btn" onClick={() => setCode(null)}>
            ← Back to Edit
          </button>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => {
              insertDiagram(editor, code);
              close();
            }}
          >
            Insert Diagram
          </button>
        </div>
      </div>
    );
  }

  return (
    <div className="mm-ai-diagram">
      <label>
        {dialog === 'diagrams' ? 'Describe your diagram:' : 'Describe your mindmap:'}
        <textarea
          rows={4}
          value={description}
          placeholder="e.g., Create a project plan for launching a mobile app with phases for research, design, development, testing, and deployment..."
          onChange={(e) => setDescription(e.target.value)}
        />
      </label>
      {dialog === 'diagrams' ? (
        <div role="group" aria-label="Diagram type">
          {QUICK_FORMATS.map((f) => (
            <button key={f} type="button" className="btn" aria-pressed={format === f} onClick={() => setFormat(f)}>
              {FORMAT_NAMES[f]}
            </button>
          ))}
        </div>
      ) : null}
      <button type="button" className="btn btn-primary" disabled={busy || description.trim() === ''} onClick={() => void generate()}>
        {busy ? 'Generating...' : 'Generate with AI'}
      </button>
      {error ? <p role="alert">{error}</p> : null}
      {dialog === 'generator' && code !== null ? (
        <>
          <DiagramPreview code={code} />
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => {
              insertDiagram(editor, code);
              close();
            }}
          >
            Insert Diagram
          </button>
        </>
      ) : null}
    </div>
  );
}
