import { BookOpen, Columns2, Code2, Eye, Network, Workflow } from 'lucide-react';
import type { DocumentView, ViewRequest } from './viewModes';

const VIEWS: { request: ViewRequest; label: string; title: string; icon: typeof Eye; opens?: true }[] = [
  { request: 'wysiwyg', label: 'Visual', title: 'Visual editor', icon: Eye },
  { request: 'markdown', label: 'Markdown', title: 'Markdown source (Ctrl+M)', icon: Code2 },
  { request: 'split', label: 'Split', title: 'Markdown and visual side by side', icon: Columns2 },
  { request: 'reader', label: 'Reader', title: 'Reader', icon: BookOpen, opens: true },
  { request: 'mindmap', label: 'Mind map', title: 'Headings as a mind map', icon: Network, opens: true },
  { request: 'flow', label: 'Flow', title: 'Flow Studio', icon: Workflow, opens: true },
];

/** The view switch of the editor bar. */
export function ViewSwitch({ view, onRequest, opens }: { view: DocumentView; onRequest: (request: ViewRequest) => void; opens: readonly ViewRequest[] }) {
  return (
    <div className="view-switch" role="group" aria-label="View">
      {VIEWS.filter((v) => !v.opens || opens.includes(v.request)).map(({ request, label, title, icon: Icon, opens }) => (
        <button
          key={request}
          type="button"
          className={`view-switch-button${opens ? ' view-switch-button--opens' : ''}`}
          aria-pressed={opens ? undefined : view === request}
          title={title}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onRequest(request)}
        >
          <Icon aria-hidden />
          <span>{label}</span>
        </button>
      ))}
    </div>
  );
}
