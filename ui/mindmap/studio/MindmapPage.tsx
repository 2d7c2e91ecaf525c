import { lazy, Suspense, useEffect, useState } from 'react';
import { useNavigate, useParams, useSearchParams } from 'react-router-dom';
import { workspaceService } from '../../data/workspace-service';
import { MindmapGenerator } from '../model/MindmapGenerator';
import { studioSessionStore } from '../model/StudioSessionStore';
import { readDocumentMarkdown } from './documentBridge';
import { useMindmapAI } from '../ai/controller';
import { PresentationGenerationFlow, type MapForSlides } from '../../presentation/views/GeneratePresentation';

// The canvas, its library and the layout engine load only when a studio opens.
const MindmapStudio = lazy(() => import('./MindmapStudio'));

const KIND_NAMES: Record<string, string> = { mindmap: 'Mindmap', flowchart: 'Flowchart', orgchart: 'Organization Chart' };

export function progressMessage(progress: number, type: string): string {
  const kind = (KIND_NAMES[type] ?? 'Mindmap').toLowerCase();
  const messages = ['Analyzing your content...', 'Extracting key concepts...', 'Building connections...', `Creating your ${kind}...`, 'Almost there...'];
  return messages[Math.min(Math.floor((progress / 100) * messages.length), messages.length - 1)];
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Builds the hand-off from the document's current text, with the progress view, then opens the studio. */
function GenerateView({ documentId, type, onDone }: { documentId: string; type: string; onDone: () => void }) {
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let cancelled = false;
    const run = async () => {
      try {
        const markdown = await readDocumentMarkdown(documentId, { documents: workspaceService });
        if (cancelled) return;
        if (markdown.trim() === '') {
          console.error('❌ No content available to generate mindmap!');
          setError('Please add some content to your document before generating a mindmap.');
          await wait(1500);
          if (!cancelled) onDone();
          return;
        }
        setProgress(20);
        await wait(500);
        if (cancelled) return;
        const outline = new MindmapGenerator().generateFromHeadings(markdown);
        setProgress(60);
        await wait(500);
        if (cancelled) return;
        const stored = studioSessionStore.setMindmapData({
          nodes: outline.nodes,
          connections: outline.connections,
          metadata: { ...outline.metadata, generationType: type, sourceDocument: documentId, originalContent: markdown },
        });
        if (!stored) console.error('Mindmap hand-off kept in memory only: local storage refused it.');
        setProgress(90);
        await wait(300);
        if (cancelled) return;
        setProgress(100);
        await wait(500);
        if (!cancelled) onDone();
      } catch (failure) {
        console.error('❌ Mindmap generation failed:', failure);
        if (!cancelled) setError('Failed to generate mindmap. Please try again.');
      }
    };
    void run();
    return () => {
      cancelled = true;
    };
  }, [documentId, type, onDone]);
  return (
    <div className="mm-generate" role="status">
      {error ?? progressMessage(progress, type)}
      <progress max={100} value={progress} />
    </div>
  );
}

/** The route of a document's mind map (`/workspace/doc/:id/mindmap`) and of the free studio (`/studio2`). */
export default function MindmapPage() {
  const { id } = useParams();
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const mode = params.get('mode');
  const ai = useMindmapAI(id ?? 'default');
  const [generating, setGenerating] = useState(Boolean(id) && mode === 'generate');
  const onDone = useState(() => () => {
    setGenerating(false);
    navigate({ search: '' }, { replace: true });
  })[0];
  const [slidesFrom, setSlidesFrom] = useState<MapForSlides | null>(null);
  if (id && generating) return <GenerateView documentId={id} type={params.get('type') ?? 'mindmap'} onDone={onDone} />;
  return (
    <Suspense fallback={<div className="mm-loading">Loading mindmap...</div>}>
      <MindmapStudio key={id ?? 'default'} documentId={id} documents={workspaceService} {...ai} onPresentation={setSlidesFrom} />
      {slidesFrom ? <PresentationGenerationFlow map={slidesFrom} documentId={id} onClose={() => setSlidesFrom(null)} /> : null}
    </Suspense>
  );
}
