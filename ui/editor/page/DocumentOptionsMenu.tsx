import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import type { Editor } from '@tiptap/core';
import { ChevronRight, FileCode, FileDown, FileText, MoreVertical, Printer } from 'lucide-react';
import { toast } from 'sonner';
import type * as Y from 'yjs';
import { exportHtml, exportMarkdown, type FormulaRenderer } from '../io/exportDocument';
import type { Notify } from '../io/importFlow';
import { printDocument } from '../io/print';
import { FORMULA_LIMITS, formulaNesting, KATEX_OPTIONS } from '../core/mathView';

export const DOCUMENT_OPTIONS_LABEL = 'Document Options';

const notify: Notify = (kind, title, options) => {
  toast[kind](title, { ...(options?.description !== undefined ? { description: options.description } : {}), ...(options?.duration ? { duration: options.duration } : {}) });
};

async function formulaRenderer(): Promise<FormulaRenderer> {
  const katex = (await import('katex')).default;
  return (latex, displayMode) => {
    if (latex.length > FORMULA_LIMITS.length || formulaNesting(latex) > FORMULA_LIMITS.nesting) throw new RangeError('Formula too deep');
    return katex.renderToString(latex, { ...KATEX_OPTIONS, displayMode, output: 'mathml' });
  };
}

export interface DocumentOptionsMenuProps {
  title: string;
  editor: Editor;
  ydoc: Y.Doc | null;
  /** The Markdown source text while the source or split view shows it. */
  sourceText(): string | null;
}

/** The editor's "Document Options" menu: exports of the open document. */
export function DocumentOptionsMenu({ title, editor, ydoc, sourceText }: DocumentOptionsMenuProps) {
  const source = () => ({ title, editor, ydoc, sourceText: sourceText() });
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button type="button" className="insert-toolbar-button" aria-label={DOCUMENT_OPTIONS_LABEL} title={DOCUMENT_OPTIONS_LABEL}>
          <MoreVertical aria-hidden />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="menu-content" align="end" sideOffset={4}>
          <DropdownMenu.Label className="menu-label">{DOCUMENT_OPTIONS_LABEL}</DropdownMenu.Label>
          <DropdownMenu.Sub>
            <DropdownMenu.SubTrigger className="menu-item">
              <FileDown aria-hidden /> Export As <ChevronRight aria-hidden className="menu-chevron" />
            </DropdownMenu.SubTrigger>
            <DropdownMenu.Portal>
              <DropdownMenu.SubContent className="menu-content" sideOffset={4}>
                <DropdownMenu.Item className="menu-item" onSelect={() => exportMarkdown(source(), { notify })}>
                  <FileText aria-hidden /> Markdown (.md)
                </DropdownMenu.Item>
                <DropdownMenu.Item
                  className="menu-item"
                  onSelect={() => {
                    void formulaRenderer()
                      .catch(() => undefined)
                      .then((renderFormula) => exportHtml(source(), { notify, renderFormula }));
                  }}
                >
                  <FileCode aria-hidden /> HTML (.html)
                </DropdownMenu.Item>
                <DropdownMenu.Item
                  className="menu-item"
                  onSelect={() => {
                    // The menu closes first, so the printout does not show it.
                    setTimeout(() => printDocument(title, notify), 0);
                  }}
                >
                  <Printer aria-hidden /> PDF (.pdf)
                </DropdownMenu.Item>
              </DropdownMenu.SubContent>
            </DropdownMenu.Portal>
          </DropdownMenu.Sub>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
