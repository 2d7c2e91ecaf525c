import { useEffect, useRef, type RefObject } from 'react';
import type { Editor } from '@tiptap/core';
import { activeHeadingIndex, activeSourceHeading, headingLinesOfDoc, sourceLineOfHeading } from './outline';

/** How the page talks to the workspace's outline panel. */
export interface OutlineBridge {
  onHeadings(lines: string[]): void;
  onActive(text: string | null): void;
  /** The page hands over how to go to a heading (by index) and add one; null when it goes away. */
  register(actions: OutlineActions | null): void;
}

export interface OutlineActions {
  navigate(index: number): void;
  addHeading(level: number): void;
}

const THROTTLE_MS = 100;
const SOURCE_DELAY_MS = 300;
const CLICK_DELAY_MS = 50;
const CLICK_RELEASE_MS = 600;
const HEADING_MARGIN_PX = 20;
const SCROLLER = '[data-radix-scroll-area-viewport], .overflow-auto, .overflow-y-auto';

function throttle(fn: () => void, ms: number): () => void {
  let last = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  return () => {
    const now = Date.now();
    clearTimeout(timer);
    if (now - last >= ms) {
      last = now;
      fn();
    } else timer = setTimeout(() => {
      last = Date.now();
      fn();
    }, ms - (now - last));
  };
}

function headingTop(heading: HTMLElement, container: HTMLElement): number {
  return heading.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;
}

/** Reports the document's headings and the one being read, and goes to a heading on request. */
export function useOutline(
  bridge: OutlineBridge | undefined,
  editor: Editor,
  /** The view on screen; the visual pane of the split view is a different scroll container from the single view's. */
  view: 'wysiwyg' | 'markdown' | 'split',
  visualScroll: RefObject<HTMLElement | null>,
  textarea: RefObject<HTMLTextAreaElement | null>,
): void {
  const clickScrolling = useRef(false);
  const bridgeRef = useRef(bridge);
  bridgeRef.current = bridge;
  const enabled = bridge !== undefined;

  // Headings, on the next frame after each editor update.
  useEffect(() => {
    if (!enabled) return;
    let frame = 0;
    let last = '';
    const report = () => {
      frame = 0;
      if (editor.isDestroyed) return;
      const lines = headingLinesOfDoc(editor.state.doc);
      const joined = lines.join('\n');
      if (joined === last) return;
      last = joined;
      bridgeRef.current?.onHeadings(lines);
    };
    // Transactions, not update events: content loaded without an update event has headings too.
    const onTransaction = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (transaction.docChanged && !frame) frame = requestAnimationFrame(report);
    };
    report();
    editor.on('transaction', onTransaction);
    return () => {
      editor.off('transaction', onTransaction);
      cancelAnimationFrame(frame);
    };
  }, [enabled, editor]);

  // The heading being read follows the scroll position of the view on screen.
  useEffect(() => {
    if (!enabled) return;
    if (view !== 'markdown') {
      const container = visualScroll.current;
      if (!container) return;
      const update = throttle(() => {
        if (clickScrolling.current || editor.isDestroyed) return;
        const headings = [...editor.view.dom.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6')].filter((h) => h.textContent?.trim());
        const index = activeHeadingIndex(headings.map((h) => headingTop(h, container)), container.scrollTop);
        bridgeRef.current?.onActive(index === null ? null : headings[index].textContent!.trim());
      }, THROTTLE_MS);
      const start = setTimeout(update, 500);
      container.addEventListener('scroll', update, { passive: true });
      return () => {
        clearTimeout(start);
        container.removeEventListener('scroll', update);
      };
    }
    const ta = textarea.current;
    if (!ta) return;
    const update = throttle(() => bridgeRef.current?.onActive(activeSourceHeading(ta.value, ta.scrollTop, ta.scrollHeight)), THROTTLE_MS);
    const start = setTimeout(update, SOURCE_DELAY_MS);
    ta.addEventListener('scroll', update, { passive: true });
    return () => {
      clearTimeout(start);
      ta.removeEventListener('scroll', update);
    };
  }, [enabled, editor, view, visualScroll, textarea]);

  // Going to a heading from the outline.
  useEffect(() => {
    if (!enabled) return;
    const navigate = (index: number) => {
      if (clickScrolling.current) return;
      if (view === 'markdown') {
        const ta = textarea.current;
        const line = ta ? sourceLineOfHeading(ta.value, index) : -1;
        if (!ta || line < 0) {
          console.warn('❌ Could not find heading at index:', index);
          return;
        }
        const offset = ta.value.split('\n').slice(0, line).reduce((n, l) => n + l.length + 1, 0);
        ta.focus({ preventScroll: true });
        ta.setSelectionRange(offset, offset);
        const lineHeight = ta.scrollHeight / ta.value.split('\n').length;
        ta.scrollTop = Math.max(0, line * lineHeight - HEADING_MARGIN_PX);
        return;
      }
      let found = -1;
      let seen = 0;
      editor.state.doc.descendants((node, pos) => {
        if (found >= 0) return false;
        if (node.type.name === 'heading') {
          if (node.textContent.trim() && seen++ === index) found = pos;
          return false;
        }
        return true;
      });
      if (found < 0) {
        console.warn('❌ Could not find heading at index:', index);
        return;
      }
      clickScrolling.current = true;
      setTimeout(() => {
        try {
          editor.chain().setTextSelection(found + 1).focus(undefined, { scrollIntoView: false }).run();
          const element = editor.view.nodeDOM(found) as HTMLElement | null;
          if (!element) throw new Error('heading not drawn');
          const container = element.closest<HTMLElement>(SCROLLER);
          const place = () => {
            if (container) container.scrollTop = headingTop(element, container) - HEADING_MARGIN_PX;
            else window.scrollTo({ top: element.getBoundingClientRect().top + window.scrollY - HEADING_MARGIN_PX, behavior: 'smooth' });
          };
          place();
          // Scroll events are ignored while the click scrolls: the clicked heading is the one being read.
          bridgeRef.current?.onActive(element.textContent?.trim() ?? null);
          // Blocks drawn lazily in long documents change height once they come into view: place again.
          requestAnimationFrame(place);
          setTimeout(() => {
            clickScrolling.current = false;
          }, CLICK_RELEASE_MS);
        } catch (error) {
          console.warn('⚠️ Scroll selection issue:', error);
          clickScrolling.current = false;
        }
      }, CLICK_DELAY_MS);
    };
    const addHeading = (level: number) => {
      if (!editor.isEditable) return;
      editor.chain().focus('end').insertContent({ type: 'heading', attrs: { level }, content: [{ type: 'text', text: `Heading ${level}` }] }).run();
    };
    bridgeRef.current?.register({ navigate, addHeading });
    return () => bridgeRef.current?.register(null);
  }, [enabled, editor, view, textarea]);
}
