import { createLowlight } from 'lowlight';

/** The languages the highlighter registers (highlight.js's common set), in registry order. */
export const HIGHLIGHT_LANGUAGES: readonly string[] = [
  'arduino', 'bash', 'c', 'cpp', 'csharp', 'css', 'diff', 'go', 'graphql', 'ini', 'java', 'javascript', 'json',
  'kotlin', 'less', 'lua', 'makefile', 'markdown', 'objectivec', 'perl', 'php', 'php-template', 'plaintext',
  'python', 'python-repl', 'r', 'ruby', 'rust', 'scss', 'shell', 'sql', 'swift', 'typescript', 'vbnet', 'wasm',
  'xml', 'yaml',
];

/** The one highlighter instance; empty until `loadGrammars` has registered the languages. */
export const lowlight = createLowlight();

export type Highlighter = typeof lowlight;

let grammarLoad: Promise<void> | null = null;

/** Registers the grammars once; a failed load (say, right after an update) may be retried. */
export function loadGrammars(): Promise<void> {
  grammarLoad ??= import('./grammars').then(
    ({ GRAMMARS }) => {
      if (!lowlight.listLanguages().length) lowlight.register(GRAMMARS);
    },
    (error: unknown) => {
      grammarLoad = null;
      throw error;
    },
  );
  return grammarLoad;
}

export function grammarsLoaded(): boolean {
  return lowlight.listLanguages().length > 0;
}
