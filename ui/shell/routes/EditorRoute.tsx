import { useCallback, useMemo } from 'react';
import { useNavigate } from 'react-router-dom';
import { LazyEditorPage } from '../../editor/page/LazyEditorPage';
import type { ViewPreferenceChange } from '../../editor/views/preferences';
import type { OutlineBridge } from '../../editor/views/useOutline';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { useOutlineStore } from '../workspace/outlineStore';

// The reader is not built yet; the mind map and the flow studio show the workspace's not-available view.
const OPENS = ['mindmap', 'flow'] as const;

/** The editor page with the user's view preferences; the mind-map and flow views are other routes. */
export function EditorRoute({ documentId }: { documentId: string }) {
  const navigate = useNavigate();
  const defaultViewMode = usePreferencesStore((s) => s.defaultViewMode);
  const scrollSyncMode = usePreferencesStore((s) => s.scrollSyncMode);
  const showLineNumbers = usePreferencesStore((s) => s.showLineNumbers);
  const lineNumberStyle = usePreferencesStore((s) => s.lineNumberStyle);
  const mdColorTheme = usePreferencesStore((s) => s.mdColorTheme);
  const spellCheck = usePreferencesStore((s) => s.spellCheck);
  const setPreference = usePreferencesStore((s) => s.setPreference);
  const onPreferenceChange: ViewPreferenceChange = useCallback((key, value) => setPreference(key, value as never), [setPreference]);
  const onOpen = useCallback(
    (what: 'reader' | 'mindmap' | 'flow') => {
      navigate(`/workspace/doc/${encodeURIComponent(documentId)}/${what}`);
    },
    [navigate, documentId],
  );
  const outline = useMemo<OutlineBridge>(() => {
    const store = useOutlineStore.getState();
    return {
      onHeadings: (lines) => store.setHeadings(documentId, lines),
      onActive: (text) => store.setActive(documentId, text),
      register: (actions) => store.setNavigate(documentId, actions),
    };
  }, [documentId]);
  return (
    <LazyEditorPage
      documentId={documentId}
      views={{
        preferences: { defaultViewMode, scrollSyncMode, showLineNumbers, lineNumberStyle, mdColorTheme, spellCheck },
        onPreferenceChange,
        onOpen,
        opens: OPENS,
        outline,
      }}
    />
  );
}
