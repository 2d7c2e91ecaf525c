// Importing files into the current workspace: the "Import" button with its
// picker (also opened by the "quorvel:open-import-picker" event, and fed by
// the "importFile" event) and the drop overlay that takes files dropped
// anywhere outside the editor.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { FileUp, Loader2, Upload } from 'lucide-react';
import { toast } from 'sonner';
import { useOptionalDocumentData, type DocumentDataValue } from '../../data/documents/DocumentDataProvider';
import { SHARE_TOKEN_KEY } from '../../data/collab/yjsDocumentManager';
import { useOptionalSync } from '../../data/sync-context';
import { ACCEPT_ATTRIBUTE } from '../../editor/io/formats';
import { importDroppedFiles, importPickedFiles, isFileDrag, type ImportEnvironment, type Notify } from '../../editor/io/importFlow';
import './fileImport.css';

export const OPEN_IMPORT_PICKER_EVENT = 'quorvel:open-import-picker';
export const IMPORT_FILE_EVENT = 'importFile';

const notify: Notify = (kind, title, options) => {
  const shown = { ...(options?.description !== undefined ? { description: options.description } : {}), ...(options?.duration ? { duration: options.duration } : {}) };
  toast[kind](title, shown);
};

function shareToken(): string | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage.getItem(SHARE_TOKEN_KEY);
  } catch {
    return null;
  }
}

function useImportEnvironment(data: DocumentDataValue | null): ImportEnvironment | null {
  const navigate = useNavigate();
  const sync = useOptionalSync();
  const authenticated = sync?.isAuthenticated ?? false;
  // Read at call time: an import outlives the render that started it.
  const latest = useRef(data);
  latest.current = data;
  return useMemo(() => {
    if (!data) return null;
    const current = () => latest.current ?? data;
    return {
      library: {
        documents: () => current().documents,
        createDocument: (title, content) => current().createDocument('markdown', title, content),
        refresh: () => current().refreshDocuments(),
        open: (id) => navigate(`/workspace/doc/${id}/edit`),
      },
      notify,
      isGuestViewer: () => !authenticated && shareToken() !== null,
      reimport: { saveContent: (id, content) => current().updateDocument(id, { content }) },
    };
    // The environment only needs rebuilding when a context appears or the account changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data === null, authenticated, navigate]);
}

/** The workspace toolbar's "Import" button; renders nothing without a document library. */
export function ImportButton() {
  const data = useOptionalDocumentData();
  const env = useImportEnvironment(data);
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);

  const run = useCallback(
    async (files: File[]) => {
      if (!env || files.length === 0) return;
      setBusy(true);
      try {
        await importPickedFiles(files, env);
      } finally {
        setBusy(false);
        if (input.current) input.current.value = '';
      }
    },
    [env],
  );

  useEffect(() => {
    if (!env) return;
    const openPicker = (event: Event) => {
      const detail = (event as CustomEvent<{ handled?: boolean } | null>).detail;
      if (detail && typeof detail === 'object') detail.handled = true;
      input.current?.click();
    };
    const importOne = (event: Event) => {
      const file = (event as CustomEvent<{ file?: unknown } | null>).detail?.file;
      if (file instanceof File) void run([file]);
    };
    window.addEventListener(OPEN_IMPORT_PICKER_EVENT, openPicker);
    window.addEventListener(IMPORT_FILE_EVENT, importOne);
    return () => {
      window.removeEventListener(OPEN_IMPORT_PICKER_EVENT, openPicker);
      window.removeEventListener(IMPORT_FILE_EVENT, importOne);
    };
  }, [env, run]);

  if (!env) return null;
  return (
    <>
      <button type="button" className="btn btn-sm fi-import" onClick={() => input.current?.click()} disabled={busy} title="Import files" aria-busy={busy || undefined}>
        {busy ? <Loader2 className="fi-spin" aria-hidden /> : <FileUp aria-hidden />} {busy ? 'Importing...' : 'Import'}
      </button>
      <input
        ref={input}
        type="file"
        multiple
        accept={ACCEPT_ATTRIBUTE}
        hidden
        data-testid="import-picker"
        onChange={(event) => void run(Array.from(event.target.files ?? []))}
      />
    </>
  );
}

/** Drops on the editor are the editor's (images, files into the text). */
function onEditor(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.ProseMirror, [data-editor-drop-zone]') !== null;
}

/** The full-window overlay for files dragged over the window, and their import when dropped. */
export function DropImport() {
  const data = useOptionalDocumentData();
  const env = useImportEnvironment(data);
  const [dragging, setDragging] = useState(false);
  const [importing, setImporting] = useState(false);
  const depth = useRef(0);

  useEffect(() => {
    if (!env) return;
    const reset = () => {
      depth.current = 0;
      setDragging(false);
    };
    const enter = (event: DragEvent) => {
      if (!isFileDrag(event.dataTransfer?.types)) return;
      depth.current++;
      setDragging(true);
    };
    const leave = (event: DragEvent) => {
      if (!isFileDrag(event.dataTransfer?.types)) return;
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setDragging(false);
    };
    const over = (event: DragEvent) => {
      if (!isFileDrag(event.dataTransfer?.types) || onEditor(event.target)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    };
    const drop = (event: DragEvent) => {
      const files = Array.from(event.dataTransfer?.files ?? []);
      const fromOutside = isFileDrag(event.dataTransfer?.types);
      reset();
      if (!fromOutside || files.length === 0 || onEditor(event.target) || event.defaultPrevented) return;
      event.preventDefault();
      setImporting(true);
      void importDroppedFiles(files, env).finally(() => setImporting(false));
    };
    window.addEventListener('dragenter', enter);
    window.addEventListener('dragleave', leave);
    window.addEventListener('dragover', over);
    window.addEventListener('drop', drop);
    window.addEventListener('dragend', reset);
    window.addEventListener('blur', reset);
    return () => {
      window.removeEventListener('dragenter', enter);
      window.removeEventListener('dragleave', leave);
      window.removeEventListener('dragover', over);
      window.removeEventListener('drop', drop);
      window.removeEventListener('dragend', reset);
      window.removeEventListener('blur', reset);
    };
  }, [env]);

  if (!env || (!dragging && !importing)) return null;
  return (
    <div className="fi-overlay" role="status" aria-live="polite" data-print-hide="true" data-testid="drop-overlay">
      <div className="fi-card">
        {importing ? (
          <>
            <Loader2 className="fi-spin fi-icon" aria-hidden />
            <p className="fi-title">Importing documents...</p>
            <p className="fi-text">Converting and creating documents</p>
          </>
        ) : (
          <>
            <Upload className="fi-icon" aria-hidden />
            <p className="fi-title">Drop files to import</p>
            <div className="fi-types">
              <span>.md .txt</span>
              <span>.docx</span>
              <span>.xlsx</span>
            </div>
            <p className="fi-text">Word &amp; Excel files are automatically converted to Markdown</p>
          </>
        )}
      </div>
    </div>
  );
}
