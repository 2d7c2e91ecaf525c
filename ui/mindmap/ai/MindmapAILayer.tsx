// The assistant inside the Mindmap Studio: the "AI Tools" button and dialog, the
// chat, proposals above nodes and the undo keys. MindmapPage makes one controller
// per studio and hands the pieces to the studio's seams.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { aiService } from '../../ai';
import { useStudioCanvas, useStudioMap, type StudioCanvas } from '../studio/StudioContext';
import { AIToolsDialog } from './AIToolsDialog';
import { ChatPanel } from './ChatPanel';
import { brainstorm, chatContext, runCommand, type BrainstormState, type ChatDeps, type ChatMessage, type ChatMode } from './chat';
import { MindmapHistory, applyChange, revertChange } from './history';
import { labelOf } from './mapText';
import { MindmapAIService } from './MindmapAIService';
import type { ToolDeps } from './ops';
import type { MindmapAIController } from './controller';
import './ai.css';

const isEditable = (el: Element | null) => !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || (el as HTMLElement).isContentEditable);

interface Shown extends ChatMessage {
  key: number;
  animate: boolean;
}

export interface MindmapAILayerProps {
  controller: MindmapAIController;
  /** The AI client; the app's own unless a test gives another. */
  ai?: ToolDeps['ai'];
}

export default function MindmapAILayer({ controller, ai = aiService }: MindmapAILayerProps) {
  const canvas = useStudioCanvas();
  if (!canvas) return null;
  return <Layer controller={controller} ai={ai} canvas={canvas} />;
}

function Layer({ controller, ai, canvas }: { controller: MindmapAIController; ai: ToolDeps['ai']; canvas: StudioCanvas }) {
  const history = useMemo(() => new MindmapHistory(), []);
  const deps = useMemo<ToolDeps>(() => ({ canvas, ai, mm: new MindmapAIService(ai), history }), [canvas, ai, history]);
  const [toolsOpen, setToolsOpen] = useState(false);
  const [chatOpen, setChatOpen] = useState(false);
  const [mode, setMode] = useState<ChatMode>('brainstorm');
  const [messages, setMessages] = useState<Shown[]>([]);
  const [pending, setPending] = useState(0);
  const [report, setReport] = useState<string | null>(null);
  const brainstormState = useRef<BrainstormState>({ memory: [], target: null });
  const keys = useRef(0);
  useSyncExternalStore(history.subscribe.bind(history), () => `${history.size().undo}/${history.size().redo}`);
  const map = useStudioMap() ?? canvas.read();

  const post = useCallback((content: string, role: ChatMessage['role'] = 'ai') => {
    setMessages((list) => [...list, { role, content, key: keys.current++, animate: role === 'ai' }]);
  }, []);

  const chatDeps = useMemo<ChatDeps>(() => ({ ...deps, context: chatContext, post: (t) => post(t) }), [deps, post]);

  const send = useCallback(
    async (text: string, pickedId?: string, sendMode: ChatMode = mode) => {
      if (text.trim().length < 5) return post('❌ Please provide a command!');
      post(text, 'user');
      setPending((p) => p + 1);
      try {
        if (sendMode === 'brainstorm') await brainstorm(chatDeps, brainstormState.current, text, canvas.signal);
        else await runCommand(chatDeps, text, pickedId, canvas.signal);
      } finally {
        setPending((p) => p - 1);
      }
    },
    [mode, post, chatDeps, canvas],
  );

  const undo = useCallback(() => {
    const entry = history.undo();
    if (!entry) return post('⚠️ Nothing to undo!');
    canvas.update((m) => revertChange(m, entry.change));
    post(`↩️ Undone: ${entry.description}`);
  }, [history, canvas, post]);
  const redo = useCallback(() => {
    const entry = history.redo();
    if (!entry) return post('⚠️ Nothing to redo!');
    canvas.update((m) => applyChange(m, entry.change));
    post(`↪️ Redone: ${entry.description}`);
  }, [history, canvas, post]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || isEditable(document.activeElement)) return;
      const key = event.key.toLowerCase();
      if (key === 'z' && !event.shiftKey) {
        event.preventDefault();
        undo();
      } else if ((key === 'z' && event.shiftKey) || key === 'y') {
        event.preventDefault();
        redo();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [undo, redo]);

  useEffect(() => {
    controller.handlers = {
      openChat: () => setChatOpen(true),
      enhance: (nodeId) => {
        const now = canvas.read();
        const s = controller.engine.detectForNode(nodeId, now.nodes, now.edges);
        if (s) return controller.setSuggestion(s);
        const node = now.nodes.find((n) => n.id === nodeId);
        if (!node) return;
        setChatOpen(true);
        post(`💡 No suggestions available for "${labelOf(node)}" right now. This node looks good!`);
      },
      accept: (s) => {
        controller.setSuggestion(null);
        setChatOpen(true);
        void send(s.action, s.nodeId);
      },
    };
    return () => {
      controller.handlers = null;
    };
  }, [controller, canvas, post, send]);

  const labels = new Map(map.nodes.map((n) => [n.id, labelOf(n)]));
  const focus = chatContext.activeFocus?.nodeIds.filter((id) => labels.has(id)) ?? [];
  const contextLine = focus.length ? `💡 Context: Working on ${focus.slice(0, 2).map((id) => labels.get(id)).join(', ')}${focus.length > 2 ? ` (+${focus.length - 2} more)` : ''}` : null;

  return (
    <>
      <button type="button" onClick={() => setToolsOpen(true)}>
        AI Tools
      </button>
      <AIToolsDialog open={toolsOpen} onOpenChange={setToolsOpen} deps={deps} nodeCount={map.nodes.length} showReport={setReport} />
      {report !== null ? (
        <div className="mm-ai-report" role="alertdialog" aria-label="AI report">
          <pre>{report}</pre>
          <button type="button" onClick={() => setReport(null)}>
            OK
          </button>
        </div>
      ) : null}
      {chatOpen ? (
        <ChatPanel
          mode={mode}
          onMode={setMode}
          messages={messages}
          pending={pending > 0}
          canUndo={history.canUndo()}
          canRedo={history.canRedo()}
          onUndo={undo}
          onRedo={redo}
          onClose={() => setChatOpen(false)}
          onSend={(text, picked) => void send(text, picked)}
          nodes={map.nodes.map((n) => ({ id: n.id, label: labelOf(n) }))}
          contextLine={contextLine}
        />
      ) : null}
    </>
  );
}
