import type { LineNumberStyle } from './sourceHighlight';
import type { ScrollSyncMode } from './scrollSync';

/** The user preferences the views read; the shell owns them and passes them in. */
export interface ViewPreferences {
  defaultViewMode: string;
  scrollSyncMode: string;
  showLineNumbers: boolean;
  lineNumberStyle: string;
  mdColorTheme: string;
  spellCheck: boolean;
}

export const DEFAULT_VIEW_PREFERENCES: ViewPreferences = {
  defaultViewMode: 'wysiwyg',
  scrollSyncMode: 'ratio',
  showLineNumbers: false,
  lineNumberStyle: 'absolute',
  mdColorTheme: 'default',
  spellCheck: true,
};

export type ViewPreferenceChange = <K extends keyof ViewPreferences>(key: K, value: ViewPreferences[K]) => void;

export function syncModeOf(preferences: ViewPreferences): ScrollSyncMode {
  return preferences.scrollSyncMode === 'heading-anchor' ? 'heading-anchor' : 'ratio';
}

export function numberStyleOf(preferences: ViewPreferences): LineNumberStyle {
  return preferences.lineNumberStyle === 'relative' ? 'relative' : 'absolute';
}
