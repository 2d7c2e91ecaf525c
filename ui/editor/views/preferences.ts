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
  /** Width of the text column: "narrow", "medium", "wide" or "full". */
  readingWidth: string;
}

export const DEFAULT_VIEW_PREFERENCES: ViewPreferences = {
  defaultViewMode: 'wysiwyg',
  scrollSyncMode: 'ratio',
  showLineNumbers: false,
  lineNumberStyle: 'absolute',
  mdColorTheme: 'default',
  spellCheck: true,
  readingWidth: 'medium',
};

export const READING_WIDTHS: readonly { id: string; label: string; width: string }[] = [
  { id: 'narrow', label: 'Narrow', width: '680px' },
  { id: 'medium', label: 'Medium', width: '820px' },
  { id: 'wide', label: 'Wide', width: '1040px' },
  { id: 'full', label: 'Full width', width: 'none' },
];

/** The column's maximum width for the preference; an unknown value reads as medium. */
export function columnWidthOf(preferences: Pick<ViewPreferences, 'readingWidth'>): string {
  return (READING_WIDTHS.find((w) => w.id === preferences.readingWidth) ?? READING_WIDTHS[1]).width;
}

export type ViewPreferenceChange = <K extends keyof ViewPreferences>(key: K, value: ViewPreferences[K]) => void;

export function syncModeOf(preferences: ViewPreferences): ScrollSyncMode {
  return preferences.scrollSyncMode === 'heading-anchor' ? 'heading-anchor' : 'ratio';
}

export function numberStyleOf(preferences: ViewPreferences): LineNumberStyle {
  return preferences.lineNumberStyle === 'relative' ? 'relative' : 'absolute';
}
