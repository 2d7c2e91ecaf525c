import { Suspense, lazy, useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { ChartColumn, ListTree, Sigma, Table, Workflow } from 'lucide-react';
import { insertDiagram } from '../blocks/diagram/insertDiagram';
import { canInsert, insertChartOfType, insertFormula, insertTableOfContents } from './insertActions';
import './InsertToolbar.css';

// Dialogs are loaded the first time they are opened, so the page's own chunk
// carries only the buttons.
const FormulaDialog = lazy(() => import('./FormulaDialog'));
const InsertDiagramDialog = lazy(() => import('../blocks/diagram/InsertDiagramDialog').then((m) => ({ default: m.InsertDiagramDialog })));
const InsertTableDialog = lazy(() => import('../blocks/table/InsertTableDialog').then((m) => ({ default: m.InsertTableDialog })));

export interface InsertToolbarProps {
  editor: Editor;
  /** Follows the read-only rules; a read-only editor shows no insert actions. */
  editable: boolean;
  /** Further buttons that floors above the editor supply (the mind-map dialogs). */
  extra?: ReactNode;
}

type DialogName = 'diagram' | 'formula' | 'table';

function ToolButton({ label, onClick, children }: { label: string; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" className="insert-toolbar-button" aria-label={label} title={label} onMouseDown={(event) => event.preventDefault()} onClick={onClick}>
      {children}
    </button>
  );
}

/** Buttons that insert rich blocks at the editor's selection. */
export function InsertToolbar({ editor, editable, extra }: InsertToolbarProps) {
  const [open, setOpen] = useState<DialogName | null>(null);
  // A dialog stays mounted after its first use so closing can animate and reopening is instant.
  const [used, setUsed] = useState<ReadonlySet<DialogName>>(new Set());

  if (!editable) return null;

  const show = (name: DialogName) => {
    if (!canInsert(editor)) return;
    setUsed((prev) => (prev.has(name) ? prev : new Set(prev).add(name)));
    setOpen(name);
  };
  const onOpenChange = (name: DialogName) => (next: boolean) => setOpen(next ? name : null);

  return (
    <>
      <div className="insert-toolbar" role="toolbar" aria-label="Insert blocks">
        <ToolButton label="Insert diagram" onClick={() => show('diagram')}>
          <Workflow aria-hidden />
        </ToolButton>
        <ToolButton label="Insert formula" onClick={() => show('formula')}>
          <Sigma aria-hidden />
        </ToolButton>
        <ToolButton label="Insert table" onClick={() => show('table')}>
          <Table aria-hidden />
        </ToolButton>
        <ToolButton label="Insert chart" onClick={() => insertChartOfType(editor, 'bar')}>
          <ChartColumn aria-hidden />
        </ToolButton>
        <ToolButton label="Insert table of contents" onClick={() => insertTableOfContents(editor)}>
          <ListTree aria-hidden />
        </ToolButton>
        {extra}
      </div>
      <Suspense fallback={null}>
        {used.has('diagram') && <InsertDiagramDialog open={open === 'diagram'} onOpenChange={onOpenChange('diagram')} onInsert={(code) => insertDiagram(editor, code)} />}
        {used.has('formula') && <FormulaDialog open={open === 'formula'} onOpenChange={onOpenChange('formula')} onInsert={(latex) => insertFormula(editor, latex)} />}
        {used.has('table') && <InsertTableDialog open={open === 'table'} onOpenChange={onOpenChange('table')} editor={editor} />}
      </Suspense>
    </>
  );
}
