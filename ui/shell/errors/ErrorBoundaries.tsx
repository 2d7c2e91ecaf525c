import { Component, type ErrorInfo, type ReactNode } from 'react';
import { AlertTriangle, FileWarning, PanelLeft } from 'lucide-react';
import { StatePanel } from '../components/StatePanel';

interface BoundaryState {
  error: Error | null;
  /** Raised by "Try Again" so the subtree mounts afresh. */
  attempt: number;
}

// The location change that "Go Home" / "Back to Workspace" perform; a full load
// is deliberate: after a rendering error the in-memory state is suspect.
export const boundaryNavigation = {
  assign(url: string) {
    window.location.assign(url);
  },
};

abstract class RecoveringBoundary<P extends { children?: ReactNode }> extends Component<P, BoundaryState> {
  override state: BoundaryState = { error: null, attempt: 0 };

  static getDerivedStateFromError(error: Error): Partial<BoundaryState> {
    return { error };
  }

  protected retry = () => this.setState((s) => ({ error: null, attempt: s.attempt + 1 }));

  protected abstract renderFallback(error: Error): ReactNode;

  override render() {
    if (this.state.error) return this.renderFallback(this.state.error);
    return <RemountKey key={this.state.attempt}>{this.props.children}</RemountKey>;
  }
}

function RemountKey({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}

/** Catches rendering errors of the whole application. */
export class GlobalErrorBoundary extends RecoveringBoundary<{ children?: ReactNode }> {
  override componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('🚨 [GlobalErrorBoundary] Uncaught error:', error, info.componentStack);
  }

  protected renderFallback() {
    return (
      <StatePanel
        role="alert"
        tone="danger"
        icon={<AlertTriangle />}
        title="Something went wrong"
        text="We're sorry for the inconvenience. The application encountered an unexpected error."
        actions={
          <>
            <button className="btn btn-primary" onClick={this.retry}>
              Try Again
            </button>
            <button className="btn btn-secondary" onClick={() => boundaryNavigation.assign('/')}>
              Go Home
            </button>
          </>
        }
      />
    );
  }
}

/** Catches rendering errors of the editor area of one document. */
export class EditorErrorBoundary extends RecoveringBoundary<{ documentId?: string; children?: ReactNode }> {
  override componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('🚨 [EditorErrorBoundary] Editor error:', this.props.documentId, error, info.componentStack);
  }

  protected renderFallback() {
    return (
      <StatePanel
        role="alert"
        tone="danger"
        icon={<FileWarning />}
        title="Editor Error"
        text="The editor encountered an error and couldn't load properly."
        actions={
          <>
            <button className="btn btn-primary" onClick={this.retry}>
              Reload Editor
            </button>
            <button className="btn btn-secondary" onClick={() => boundaryNavigation.assign('/workspace')}>
              Back to Workspace
            </button>
          </>
        }
        hint="Tip: Try refreshing the page or selecting a different document."
      />
    );
  }
}

/** Catches rendering errors of the sidebar; the rest of the page keeps working. */
export class SidebarErrorBoundary extends RecoveringBoundary<{ children?: ReactNode }> {
  override componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('🚨 [SidebarErrorBoundary] Sidebar error:', error, info.componentStack);
  }

  protected renderFallback() {
    return (
      <div className="sidebar-error" role="alert">
        <PanelLeft />
        <p className="sidebar-error-title">Sidebar Error</p>
        <p className="muted">The sidebar encountered an error.</p>
        <button className="btn btn-secondary btn-sm" onClick={this.retry}>
          Reload Sidebar
        </button>
      </div>
    );
  }
}
