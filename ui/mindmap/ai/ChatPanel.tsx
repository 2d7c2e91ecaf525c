import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { ChatMessage, ChatMode } from './chat';

export const TYPING_STEP = 3;
export const TYPING_MS = 20;

/** An AI message appearing a few characters at a time; as text, never markup. */
function Typing({ text, animate }: { text: string; animate: boolean }) {
  const [shown, setShown] = useState(animate ? 0 : text.length);
  useEffect(() => {
    if (shown >= text.length) return;
    const timer = setTimeout(() => setShown((s) => Math.min(text.length, s + TYPING_STEP)), TYPING_MS);
    return () => clearTimeout(timer);
  }, [shown, text]);
  return <>{text.slice(0, shown)}</>;
}

export interface PickableNode {
  id: string;
  label: string;
}

export interface ChatPanelProps {
  mode: ChatMode;
  onMode(mode: ChatMode): void;
  messages: ReadonlyArray<ChatMessage & { key: number; animate: boolean }>;
  pending: boolean;
  canUndo: boolean;
  canRedo: boolean;
  onUndo(): void;
  onRedo(): void;
  onClose(): void;
  onSend(text: string, pickedNodeId?: string): void;
  nodes: readonly PickableNode[];
  contextLine: string | null;
}

/** "AI Chat Assistant": messages, the mode switch, undo and redo, and an input with a "/" node picker. */
export function ChatPanel({ mode, onMode, messages, pending, canUndo, canRedo, onUndo, onRedo, onClose, onSend, nodes, contextLine }: ChatPanelProps) {
  const [text, setText] = useState('');
  const [active, setActive] = useState(0);
  const [closedAt, setClosedAt] = useState<string | null>(null);
  const picked = useRef<PickableNode | null>(null);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    list.current?.scrollTo?.({ top: list.current.scrollHeight });
  }, [messages.length, pending]);

  const slash = text.lastIndexOf('/');
  const query = slash >= 0 ? text.slice(slash + 1) : null;
  const matches = useMemo(() => {
    if (query === null || query.includes('\n') || closedAt === text) return [];
    const q = query.toLowerCase();
    return nodes.filter((n) => n.label.toLowerCase().includes(q)).slice(0, 8);
  }, [query, nodes, closedAt, text]);

  const choose = (node: PickableNode) => {
    picked.current = node;
    setText(`${text.slice(0, slash)}"${node.label}"`);
    setActive(0);
  };

  const send = () => {
    const message = text;
    const node = picked.current && message.includes(`"${picked.current.label}"`) ? picked.current : null;
    picked.current = null;
    setText('');
    onSend(message, node?.id);
  };

  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (matches.length > 0) {
      if (event.key === 'ArrowDown') {
        event.preventDefault();
        return setActive((a) => (a + 1) % matches.length);
      }
      if (event.key === 'ArrowUp') {
        event.preventDefault();
        return setActive((a) => (a - 1 + matches.length) % matches.length);
      }
      if (event.key === 'Enter') {
        event.preventDefault();
        return choose(matches[Math.min(active, matches.length - 1)]);
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        return setClosedAt(text);
      }
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      send();
    }
  };

  return (
    <section className="mm-chat" aria-label="AI Chat Assistant">
      <header>
        <strong>AI Chat Assistant</strong>
        <div role="group" aria-label="Chat mode">
          <button type="button" aria-pressed={mode === 'brainstorm'} onClick={() => onMode('brainstorm')}>
            💬 Brainstorm
          </button>
          <button type="button" aria-pressed={mode === 'command'} onClick={() => onMode('command')}>
            ⚡ Command
          </button>
        </div>
        <button type="button" disabled={!canUndo} onClick={onUndo}>
          ↩️ Undo
        </button>
        <button type="button" disabled={!canRedo} onClick={onRedo}>
          ↪️ Redo
        </button>
        <button type="button" aria-label="Close chat" onClick={onClose}>
          ✕
        </button>
      </header>
      <div className="mm-chat-mode">{mode === 'brainstorm' ? '💭 Having a conversation with you - like ChatGPT' : '⚡ Direct command mode - instant execution'}</div>
      {mode === 'command' && contextLine ? <div className="mm-chat-context">{contextLine}</div> : null}
      <div className="mm-chat-messages" ref={list} role="log">
        {messages.map((m) => (
          <div key={m.key} className={`mm-chat-message is-${m.role}`} data-role={m.role}>
            {m.role === 'ai' ? <Typing text={m.content} animate={m.animate} /> : m.content}
          </div>
        ))}
        {pending ? (
          <div className="mm-chat-typing" aria-label="AI is typing">
            <span />
            <span />
            <span />
          </div>
        ) : null}
      </div>
      {matches.length > 0 ? (
        <div className="mm-chat-picker">
          <div>📍 Select a node:</div>
          <ul role="listbox" aria-label="Select a node">
            {matches.map((n, i) => (
              <li key={n.id} role="option" aria-selected={i === active} onMouseDown={(e) => e.preventDefault()} onClick={() => choose(n)}>
                {n.label}
              </li>
            ))}
          </ul>
        </div>
      ) : null}
      <textarea
        aria-label="Chat message"
        rows={2}
        value={text}
        placeholder={mode === 'brainstorm' ? 'Tell me what you want to create...' : 'Type your command (use / to select nodes)...'}
        onChange={(e) => {
          setText(e.target.value);
          setActive(0);
        }}
        onKeyDown={onKey}
      />
    </section>
  );
}
