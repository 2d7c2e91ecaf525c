import { useMemo, useState, type MouseEvent } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { ArrowLeft, FileText, FileUp, Loader2 } from 'lucide-react';
import { toast } from 'sonner';
import { StatePanel } from '../components/StatePanel';
import { importPreviewedFile } from '../desktop/importFile';
import { isOpenFilePayload } from '../desktop/openFile';
import { renderPreviewHtml } from '../desktop/previewRenderer';
import { useLibrary } from '../library/library';

/** Preview of a Markdown or text file handed over by the desktop host. */
export function PreviewPage() {
  const location = useLocation();
  const navigate = useNavigate();
  const library = useLibrary();
  const [importing, setImporting] = useState(false);
  const payload = isOpenFilePayload(location.state) ? location.state : null;

  const rendered = useMemo(() => {
    if (!payload) return { html: '', error: null as string | null };
    try {
      return { html: renderPreviewHtml(payload.content), error: null };
    } catch (error) {
      return { html: '', error: error instanceof Error ? error.message : String(error) };
    }
  }, [payload]);

  if (!payload) {
    return (
      <StatePanel
        icon={<FileText />}
        title="No file to preview"
        text="Open a Markdown or text file with Quorvel to preview it here."
        actions={
          <button className="btn btn-primary" onClick={() => navigate('/workspace')}>
            Go to Workspace
          </button>
        }
      />
    );
  }

  // A link followed by the page itself would replace the preview's history entry,
  // and with it the file (the navigation state): "#…" links became a new entry
  // without state and the file and its import button were gone. Links are
  // followed here instead: in-page ones scroll, app pages open through the
  // router, web and mail links open outside this page.
  const onLinkClick = (event: MouseEvent<HTMLElement>) => {
    const link = (event.target as Element).closest?.('a');
    if (!link || event.defaultPrevented) return;
    event.preventDefault();
    const href = link.getAttribute('href') ?? '';
    if (href.startsWith('#')) {
      const target = href.length > 1 ? document.getElementById(decodeURIComponent(href.slice(1))) : null;
      target?.scrollIntoView({ block: 'start' });
    } else if (href.startsWith('/workspace')) navigate(href);
    else if (/^(https?|mailto):/i.test(href)) window.open(href, '_blank', 'noopener,noreferrer');
  };

  const onImport = async () => {
    setImporting(true);
    const next = await importPreviewedFile(payload, library.createDocument, {
      success: (message) => toast.success(message),
      error: (message) => toast.error(message),
    });
    setImporting(false);
    if (next) navigate(next);
  };

  return (
    <div className="preview-page">
      <header className="preview-header">
        <div className="preview-header-left">
          <button className="btn btn-ghost btn-sm" onClick={() => navigate('/workspace')}>
            <ArrowLeft /> Workspace
          </button>
          <span className="preview-divider" aria-hidden />
          <FileText className="preview-file-icon" aria-hidden />
          <h1 className="preview-name" title={payload.path}>
            {payload.name}
          </h1>
          <span className="badge">Preview</span>
        </div>
        {/* Until the library has been read there is no workspace to import into. */}
        <button className="btn btn-primary" onClick={onImport} disabled={importing || !library.ready}>
          {importing ? <Loader2 className="spin" /> : <FileUp />}
          {importing ? 'Importing...' : 'Import to Workspace'}
        </button>
      </header>
      <main className="preview-body">
        {rendered.error ? (
          <p className="preview-error" role="alert">
            {rendered.error}
          </p>
        ) : (
          // The HTML comes from the shared sanitiser (see renderPreviewHtml).
          <article className="prose" data-testid="preview-content" onClick={onLinkClick} dangerouslySetInnerHTML={{ __html: rendered.html }} />
        )}
      </main>
    </div>
  );
}
