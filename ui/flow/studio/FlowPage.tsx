import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router-dom';
import { toast } from 'sonner';
import { workspaceService } from '../../data/workspace-service';
import { flowToMarkdown } from '../model/flowToMarkdown';
import { flowStore } from '../model/FlowStore';
import type { Flow } from '../model/types';
import { CLOSE_DELAY_MS, flowSyncKey, GENERATE_MESSAGES, openWithMode } from './openFlow';

// The canvas library loads only when the studio opens.
const FlowStudio = lazy(() => import('./FlowStudio'));

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function ProgressView({ progress, generating }: { progress: number; generating: boolean }) {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!generating) return;
    const timer = setInterval(() => setTick((t) => t + 1), 800);
    return () => clearInterval(timer);
  }, [generating]);
  return (
    <div className="flow-progress-view" role="status" data-testid="flow-progress">
      <div>{generating ? GENERATE_MESSAGES[tick % GENERATE_MESSAGES.length] : 'Creating your flow...'}</div>
      <progress max={100} value={progress} />
    </div>
  );
}

/** Writes the flow as Markdown for its document (the editor may pick it up), then opens the editor. */
export function leaveTo(flow: Flow | undefined, navigate: (to: string | number) => void, session: Pick<Storage, 'setItem'> = sessionStorage): void {
  if (flow?.documentId) {
    try {
      session.setItem(flowSyncKey(flow.documentId), JSON.stringify({ markdown: flowToMarkdown(flow), timestamp: Date.now(), nodeCount: flow.nodes.length, edgeCount: flow.edges.length }));
    } catch (error) {
      console.error('❌ [FlowStudio] Flow Markdown could not be handed to the editor:', error);
    }
    navigate(`/workspace/doc/${encodeURIComponent(flow.documentId)}/edit`);
    return;
  }
  navigate(-1);
}

/** `/flow` and `/workspace/:workspaceId/flow`: the studio, after a template, empty or generated flow when asked. */
export default function FlowPage() {
  const { workspaceId: routeWorkspace } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const [workspaceId, setWorkspaceId] = useState<string | null>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const opened = useRef(false);
  const params = new URLSearchParams(location.search);
  const mode = params.get('mode');

  useEffect(() => {
    if (opened.current) return;
    opened.current = true;
    const search = new URLSearchParams(location.search);
    const run = async () => {
      let ws = routeWorkspace && (await workspaceService.getWorkspace(routeWorkspace).catch(() => undefined)) ? routeWorkspace : null;
      ws ??= workspaceService.getCurrentWorkspaceId() ?? (await workspaceService.getCurrentWorkspace().catch(() => null))?.id ?? 'default';
      const modeParam = search.get('mode');
      if (modeParam === 'template' || modeParam === 'generate') setProgress(0);
      const outcome = await openWithMode(
        { mode: modeParam, template: search.get('template'), docId: search.get('docId'), wsId: search.get('wsId'), workspaceId: ws },
        {
          store: flowStore(),
          session: sessionStorage,
          bridge: { documents: workspaceService },
          workspaceExists: async (id) => Boolean(await workspaceService.getWorkspace(id)),
          now: () => Date.now(),
          wait,
          progress: setProgress,
        },
      );
      if (outcome.kind === 'created') {
        // The studio lists the flows of the workspace the flow was made in.
        ws = outcome.flow.workspaceId;
        if (outcome.notice) setNotice(outcome.notice);
        await wait(CLOSE_DELAY_MS);
      } else if (outcome.kind === 'nothing') toast.error(outcome.title, { description: outcome.description });
      setProgress(null);
      setWorkspaceId(ws);
      // Once per opening: a reload must not make the flow again.
      if (modeParam) navigate({ pathname: location.pathname, search: '' }, { replace: true });
    };
    void run();
  }, [location.pathname, location.search, navigate, routeWorkspace]);

  if (progress !== null) return <ProgressView progress={progress} generating={mode === 'generate'} />;
  if (!workspaceId) return <div className="flow-loading">Loading Flow Studio...</div>;
  return (
    <Suspense fallback={<div className="flow-loading">Loading Flow Studio...</div>}>
      <FlowStudio key={workspaceId} workspaceId={workspaceId} initialNotice={notice} onLeave={(flow) => leaveTo(flow, (to) => (typeof to === 'number' ? navigate(to) : navigate(to)))} />
    </Suspense>
  );
}
