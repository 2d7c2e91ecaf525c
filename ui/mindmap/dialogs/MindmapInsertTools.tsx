import { lazy, Suspense, useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { BrainCircuit, Network } from 'lucide-react';
import { AIDiagramGenerate } from '../ai/AIDiagramGenerate';

// The dialogs bring the converter and the diagram renderer: loaded when first opened.
const DiagramsMindmapsDialog = lazy(() => import('./DiagramsMindmapsDialog'));
const MindmapGeneratorDialog = lazy(() => import('./MindmapGeneratorDialog'));

export interface MindmapInsertToolsProps {
  editor: Editor;
  documentId?: string;
  documentTitle?: string;
  /** The assistant's generation in each dialog; the assistant's own unless a caller gives another. */
  aiGenerate?: (props: { editor: Editor; dialog: 'generator' | 'diagrams'; close(): void }) => ReactNode;
}

const assistantGenerate: NonNullable<MindmapInsertToolsProps['aiGenerate']> = (props) => <AIDiagramGenerate {...props} />;

type Open = 'diagrams' | 'generator' | null;

/** The insert toolbar's mind-map buttons and their dialogs. */
export function MindmapInsertTools({ editor, documentId, documentTitle, aiGenerate = assistantGenerate }: MindmapInsertToolsProps) {
  const [open, setOpen] = useState<Open>(null);
  const [used, setUsed] = useState<ReadonlySet<Exclude<Open, null>>>(new Set());
  const show = (name: Exclude<Open, null>) => {
    setUsed((prev) => (prev.has(name) ? prev : new Set(prev).add(name)));
    setOpen(name);
  };
  const change = (name: Exclude<Open, null>) => (next: boolean) => setOpen(next ? name : null);
  return (
    <>
      <button type="button" className="insert-toolbar-button" aria-label="Diagrams & Mindmaps" title="Diagrams & Mindmaps" onMouseDown={(e) => e.preventDefault()} onClick={() => show('diagrams')}>
        <Network aria-hidden />
      </button>
      <button type="button" className="insert-toolbar-button" aria-label="Mindmap Generator" title="Mindmap Generator" onMouseDown={(e) => e.preventDefault()} onClick={() => show('generator')}>
        <BrainCircuit aria-hidden />
      </button>
      <Suspense fallback={null}>
        {used.has('diagrams') && <DiagramsMindmapsDialog open={open === 'diagrams'} onOpenChange={change('diagrams')} editor={editor} documentId={documentId} aiGenerate={aiGenerate({ editor, dialog: 'diagrams', close: () => setOpen(null) })} />}
        {used.has('generator') && (
          <MindmapGeneratorDialog open={open === 'generator'} onOpenChange={change('generator')} editor={editor} documentId={documentId} documentTitle={documentTitle} aiGenerate={aiGenerate({ editor, dialog: 'generator', close: () => setOpen(null) })} />
        )}
      </Suspense>
    </>
  );
}

export default MindmapInsertTools;
