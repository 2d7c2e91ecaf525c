import { useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import type { Editor } from '@tiptap/core';
import {
  DEFAULT_TABLE_COLS,
  DEFAULT_TABLE_ROWS,
  TABLE_PRESETS,
  describeTableSize,
  isPreset,
  parseTableDimension,
} from './tableDialogModel';
import './table.css';

export interface InsertTableDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  editor: Editor | null;
}

function isInsertable(editor: Editor | null): boolean {
  return !!editor && !editor.isDestroyed && editor.isEditable;
}

/**
 * Asks for the size of a new table and inserts it at the editor's selection.
 * The fields keep what the user typed so a half-typed number is not rewritten under the cursor;
 * the effective size is read from them and written back when a field loses focus.
 */
export function InsertTableDialog({ open, onOpenChange, editor }: InsertTableDialogProps) {
  const [rowsText, setRowsText] = useState(String(DEFAULT_TABLE_ROWS));
  const [colsText, setColsText] = useState(String(DEFAULT_TABLE_COLS));
  const [withHeaderRow, setWithHeaderRow] = useState(true);
  const rows = parseTableDimension(rowsText);
  const cols = parseTableDimension(colsText);
  const canInsert = isInsertable(editor);

  const insert = () => {
    // Editability can change while the dialog is open (a share link's rights arrive late).
    if (!editor || !isInsertable(editor)) return;
    editor.chain().focus().insertTable({ rows, cols, withHeaderRow }).run();
    setRowsText(String(DEFAULT_TABLE_ROWS));
    setColsText(String(DEFAULT_TABLE_COLS));
    setWithHeaderRow(true);
    onOpenChange(false);
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content insert-table-dialog">
          <Dialog.Title className="dialog-title">Insert Table</Dialog.Title>
          <Dialog.Description className="dialog-text">Choose the dimensions for your table</Dialog.Description>
          <form
            className="insert-table-form"
            onSubmit={(event) => {
              event.preventDefault();
              insert();
            }}
          >
            <fieldset className="insert-table-presets">
              <legend className="field-label">Quick Presets</legend>
              <div className="insert-table-preset-row">
                {TABLE_PRESETS.map((preset) => {
                  const current = isPreset({ rows, cols }, preset);
                  return (
                    <button
                      key={`${preset.rows}x${preset.cols}`}
                      type="button"
                      className="btn btn-secondary btn-sm insert-table-preset"
                      aria-pressed={current}
                      data-current={current || undefined}
                      onClick={() => {
                        setRowsText(String(preset.rows));
                        setColsText(String(preset.cols));
                      }}
                    >
                      {current && <span aria-hidden="true">✓ </span>}
                      {preset.rows}×{preset.cols}
                    </button>
                  );
                })}
              </div>
            </fieldset>
            <div className="insert-table-fields">
              <label className="field">
                <span className="field-label">Rows</span>
                <input
                  className="input"
                  type="number"
                  min={1}
                  max={20}
                  value={rowsText}
                  onChange={(event) => setRowsText(event.target.value)}
                  onBlur={() => setRowsText(String(rows))}
                />
              </label>
              <label className="field">
                <span className="field-label">Columns</span>
                <input
                  className="input"
                  type="number"
                  min={1}
                  max={20}
                  value={colsText}
                  onChange={(event) => setColsText(event.target.value)}
                  onBlur={() => setColsText(String(cols))}
                />
              </label>
            </div>
            <label className="insert-table-header-toggle">
              <input type="checkbox" checked={withHeaderRow} onChange={(event) => setWithHeaderRow(event.target.checked)} />
              <span>Include header row</span>
            </label>
            <div className="insert-table-preview">
              <span className="field-label">Preview:</span>
              <div className="insert-table-preview-grid" style={{ gridTemplateColumns: `repeat(${cols}, 1fr)` }} aria-hidden="true">
                {Array.from({ length: rows * cols }, (_, index) => (
                  <span key={index} className={withHeaderRow && index < cols ? 'insert-table-preview-cell is-header' : 'insert-table-preview-cell'} />
                ))}
              </div>
              <p className="insert-table-preview-text">{describeTableSize(rows, cols, withHeaderRow)}</p>
            </div>
            <div className="dialog-actions">
              <Dialog.Close className="btn btn-secondary" type="button">
                Cancel
              </Dialog.Close>
              <button className="btn btn-primary" type="submit" disabled={!canInsert}>
                Insert Table
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
