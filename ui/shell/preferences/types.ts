export type ThemeChoice = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';
export type FontSize = 'small' | 'medium' | 'large';
export type UiFontId = 'inter' | 'jetbrains-mono' | 'space-grotesk' | 'system';
export type EditorFontId = 'jetbrains-mono' | 'fira-code' | 'cascadia-code';
export type BorderRadiusId = 'sharp' | 'moderate' | 'soft';
export type WorkspaceViewMode = 'grid' | 'list';

/** The persisted user preferences; every field is kept under "kavrinel-user-preferences". */
export interface UserPreferences {
  theme: ThemeChoice;
  fontSize: FontSize;
  toolbarStyle: string;
  palette: string;
  uiFont: string;
  editorFont: string;
  borderRadius: string;
  showActionBar: boolean;
  showFormattingToolbar: boolean;
  showSideToolbar: boolean;
  freezeActionBar: boolean;
  freezeFormattingToolbar: boolean;
  showLineNumbers: boolean;
  lineNumberStyle: string;
  autoSave: boolean;
  autoSaveInterval: number;
  spellCheck: boolean;
  /** Pictures on other hosts load in the editor, preview, reader and exports ("Load remote images"). */
  loadRemoteImages: boolean;
  /** Double-clicking a word in the reader asks `dictionaryHost` for its definition. */
  dictionaryLookup: boolean;
  dictionaryHost: string;
  autoComplete: boolean;
  mdColorTheme: string;
  defaultViewMode: string;
  scrollSyncMode: string;
  /** Width of the editor's text column: "narrow", "medium", "wide" or "full". */
  readingWidth: string;
  workspaceViewMode: WorkspaceViewMode;
  aiProvider: string;
  aiHints: boolean;
  openaiApiKey: string;
  anthropicApiKey: string;
  googleApiKey: string;
  defaultModel: string;
}

// The build's dictionary service (VITE_QUORVEL_DICTIONARY_URL); the desktop window's
// connect-src is built from the same setting, so the two agree.
const DEFAULT_DICTIONARY_HOST =
  (import.meta as { env?: Record<string, string | undefined> }).env?.VITE_QUORVEL_DICTIONARY_URL || 'https://api.dictionaryapi.dev';

export const DEFAULT_PREFERENCES: Readonly<UserPreferences> = Object.freeze({
  theme: 'system',
  fontSize: 'medium',
  toolbarStyle: 'fixed',
  palette: 'original',
  uiFont: 'inter',
  editorFont: 'jetbrains-mono',
  borderRadius: 'moderate',
  showActionBar: true,
  showFormattingToolbar: true,
  showSideToolbar: true,
  freezeActionBar: true,
  freezeFormattingToolbar: true,
  showLineNumbers: false,
  lineNumberStyle: 'absolute',
  autoSave: true,
  autoSaveInterval: 30,
  spellCheck: true,
  loadRemoteImages: true,
  dictionaryLookup: true,
  dictionaryHost: DEFAULT_DICTIONARY_HOST,
  autoComplete: true,
  mdColorTheme: 'default',
  defaultViewMode: 'wysiwyg',
  scrollSyncMode: 'ratio',
  readingWidth: 'medium',
  workspaceViewMode: 'grid',
  aiProvider: 'none',
  aiHints: true,
  openaiApiKey: '',
  anthropicApiKey: '',
  googleApiKey: '',
  defaultModel: 'gpt-4',
} satisfies UserPreferences);

export const PREFERENCE_FIELDS = Object.keys(DEFAULT_PREFERENCES) as (keyof UserPreferences)[];
