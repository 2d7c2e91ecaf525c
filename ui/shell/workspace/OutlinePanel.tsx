import { useEffect, useMemo, useRef, useState } from 'react';
import { ChevronDown, ChevronRight } from 'lucide-react';
import { activeItem, canCollapse, outlineSummary, parseOutline, visibleItems } from '../../editor/views/outline';
import { useOutlineStore } from './outlineStore';
import './outline.css';

const INPUT_DELAY_MS = 300;
const SAMPLES = [1, 2, 3] as const;

/** The open document's headings in the sidebar; clicking one goes there in the editor. */
export function OutlinePanel({ documentId, fallback }: { documentId: string; fallback?: string }) {
  const stored = useOutlineStore((s) => (s.documentId === documentId ? s.headings : null));
  const active = useOutlineStore((s) => (s.documentId === documentId ? s.active : null));
  const navigate = useOutlineStore((s) => (s.documentId === documentId ? s.navigate : null));
  const addHeading = useOutlineStore((s) => (s.documentId === documentId ? s.addHeading : null));
  // The stored content stands in only until the editor has reported its headings.
  const input = stored !== null ? stored.join('\n') : (fallback ?? '');
  const [text, setText] = useState(input);
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(new Set());
  const list = useRef<HTMLOListElement>(null);

  // Typing changes the headings on every keystroke; the panel reads them once the typing pauses.
  useEffect(() => {
    const timer = setTimeout(() => setText(input), INPUT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [input]);

  const items = useMemo(() => parseOutline(text), [text]);
  const shown = useMemo(() => visibleItems(items, collapsed), [items, collapsed]);
  const current = activeItem(items, active);

  useEffect(() => {
    if (current === null) return;
    list.current?.querySelector(`[data-index="${current.index}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [current]);

  const toggle = (index: number) =>
    setCollapsed((prev) => {
      const next = new Set(prev);
      if (next.has(index)) next.delete(index);
      else next.add(index);
      return next;
    });

  return (
    <section className="outline-panel" aria-label="Document Outline">
      <header className="outline-header">
        <span className="outline-title">Document Outline</span>
        {items.length > 0 && <span className="outline-summary">{outlineSummary(items.length, shown.length)}</span>}
      </header>
      {items.length === 0 ? (
        <div className="outline-empty">
          <p className="outline-empty-title">No Structure</p>
          <p className="outline-empty-text">Add structure to see the outline</p>
          <div className="outline-samples">
            {SAMPLES.map((level) => (
              <button key={level} type="button" className="outline-sample" disabled={!addHeading} onClick={() => addHeading?.(level)}>
                {`${'#'.repeat(level)} Heading ${level}`}
              </button>
            ))}
          </div>
        </div>
      ) : (
        <ol ref={list} className="outline-list">
          {shown.map((item) => {
            const collapsible = canCollapse(items, item.index);
            const isCollapsed = collapsed.has(item.index);
            return (
              <li key={item.index} className="outline-item" data-index={item.index} data-level={item.level} style={{ paddingLeft: (item.level - 1) * 12 }}>
                {collapsible ? (
                  <button type="button" className="outline-toggle" aria-label={isCollapsed ? `Expand ${item.text}` : `Collapse ${item.text}`} aria-expanded={!isCollapsed} onClick={() => toggle(item.index)}>
                    {isCollapsed ? <ChevronRight aria-hidden /> : <ChevronDown aria-hidden />}
                  </button>
                ) : (
                  <span className="outline-toggle-space" />
                )}
                <button type="button" className="outline-link" aria-current={current?.index === item.index ? 'location' : undefined} onClick={() => navigate?.(item.index)} title={item.text}>
                  {item.text}
                </button>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
