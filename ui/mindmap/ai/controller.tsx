// The seams' ends that load with the studio page: the controller linking the
// chat button, "AI Enhance" and the node overlay with the assistant's layer (which
// loads with the canvas), and the proposal drawn above a node.

import { lazy, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { suggestionEngine, type MindmapSuggestionEngine, type Suggestion } from './suggestions';

const MindmapAILayer = lazy(() => import('./MindmapAILayer'));

type Listener = () => void;

/** Connects the studio's seams (chat button, "AI Enhance", node overlay) with the layer. */
export class MindmapAIController {
  private listeners = new Set<Listener>();
  suggestion: Suggestion | null = null;
  handlers: { openChat(): void; enhance(nodeId: string): void; accept(s: Suggestion): void } | null = null;

  constructor(readonly engine: MindmapSuggestionEngine = suggestionEngine) {}

  subscribe = (l: Listener) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };

  setSuggestion(s: Suggestion | null) {
    this.suggestion = s;
    for (const l of this.listeners) l();
  }

  openChat = () => this.handlers?.openChat();
  enhance = (nodeId: string) => this.handlers?.enhance(nodeId);
}

/** The proposal drawn above its node. */
export function SuggestionBubble({ controller, nodeId }: { controller: MindmapAIController; nodeId: string }) {
  const suggestion = useSyncExternalStore(controller.subscribe, () => controller.suggestion);
  if (!suggestion || suggestion.nodeId !== nodeId) return null;
  return (
    <div className="mm-suggestion nodrag" role="dialog" aria-label="AI suggestion">
      <div>{suggestion.message}</div>
      <button type="button" onClick={() => controller.handlers?.accept(suggestion)}>
        Yes, do it! ✨
      </button>
      <button
        type="button"
        onClick={() => {
          controller.engine.dismiss(suggestion);
          controller.setSuggestion(null);
        }}
      >
        Dismiss
      </button>
    </div>
  );
}


/** The studio's AI props for one studio (one document). */
export function useMindmapAI(studioKey: string): { aiTools: ReactNode; onOpenChat(): void; onAiEnhance(id: string): void; nodeOverlay(id: string): ReactNode } {
  return useMemo(() => {
    const controller = new MindmapAIController();
    return {
      aiTools: <MindmapAILayer controller={controller} />,
      onOpenChat: controller.openChat,
      onAiEnhance: controller.enhance,
      nodeOverlay: (id: string) => <SuggestionBubble controller={controller} nodeId={id} />,
    };
    // One controller per studio.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [studioKey]);
}
