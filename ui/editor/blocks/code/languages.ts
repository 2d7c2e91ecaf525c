/** The language a code block falls back to; shown as "Text" and never badged. */
export const PLAIN_LANGUAGE = 'plaintext';

/** Names shown for language identifiers; any other identifier is shown as it is. */
export const LANGUAGE_DISPLAY_NAMES: Readonly<Record<string, string>> = {
  javascript: 'JavaScript',
  typescript: 'TypeScript',
  python: 'Python',
  rust: 'Rust',
  go: 'Go',
  java: 'Java',
  css: 'CSS',
  json: 'JSON',
  html: 'HTML',
  bash: 'Bash',
  shell: 'Shell',
  sql: 'SQL',
  ruby: 'Ruby',
  php: 'PHP',
  swift: 'Swift',
  kotlin: 'Kotlin',
  yaml: 'YAML',
  xml: 'XML',
  markdown: 'Markdown',
  c: 'C',
  cpp: 'C++',
  csharp: 'C#',
  scss: 'SCSS',
  dockerfile: 'Dockerfile',
  plaintext: 'Text',
};

export interface BadgeColors {
  background: string;
  color: string;
}

/** Badge colours per language, in the languages' customary colours. */
export const LANGUAGE_BADGE_COLORS: Readonly<Record<string, BadgeColors>> = {
  javascript: { background: 'rgba(247, 223, 30, 0.15)', color: '#f7df1e' },
  typescript: { background: 'rgba(49, 120, 198, 0.15)', color: '#3178c6' },
  python: { background: 'rgba(53, 114, 165, 0.15)', color: '#3572a5' },
  rust: { background: 'rgba(222, 165, 132, 0.15)', color: '#dea584' },
  go: { background: 'rgba(0, 173, 216, 0.15)', color: '#00add8' },
  java: { background: 'rgba(176, 114, 25, 0.15)', color: '#b07219' },
  css: { background: 'rgba(86, 61, 124, 0.15)', color: '#563d7c' },
  json: { background: 'rgba(41, 128, 185, 0.15)', color: '#2980b9' },
  html: { background: 'rgba(227, 76, 38, 0.15)', color: '#e34c26' },
  bash: { background: 'rgba(137, 224, 81, 0.15)', color: '#89e051' },
  shell: { background: 'rgba(137, 224, 81, 0.15)', color: '#89e051' },
  sql: { background: 'rgba(226, 118, 0, 0.15)', color: '#e2760b' },
  ruby: { background: 'rgba(112, 21, 22, 0.15)', color: '#cc342d' },
  php: { background: 'rgba(79, 93, 149, 0.15)', color: '#4F5D95' },
  swift: { background: 'rgba(240, 81, 56, 0.15)', color: '#F05138' },
  kotlin: { background: 'rgba(169, 123, 255, 0.15)', color: '#A97BFF' },
  yaml: { background: 'rgba(203, 23, 30, 0.15)', color: '#cb171e' },
  xml: { background: 'rgba(0, 96, 172, 0.15)', color: '#0060ac' },
  markdown: { background: 'rgba(8, 56, 77, 0.15)', color: '#519aba' },
  c: { background: 'rgba(85, 85, 85, 0.15)', color: '#555555' },
  cpp: { background: 'rgba(243, 75, 125, 0.15)', color: '#f34b7d' },
  csharp: { background: 'rgba(23, 134, 0, 0.15)', color: '#178600' },
  scss: { background: 'rgba(198, 83, 140, 0.15)', color: '#c6538c' },
  dockerfile: { background: 'rgba(56, 77, 84, 0.15)', color: '#384d54' },
};

/** A block without a language is plain text. */
export function effectiveLanguage(language: unknown): string {
  return typeof language === 'string' && language.trim() ? language.trim() : PLAIN_LANGUAGE;
}

export function languageDisplayName(language: string): string {
  return Object.hasOwn(LANGUAGE_DISPLAY_NAMES, language) ? LANGUAGE_DISPLAY_NAMES[language] : language;
}

export function languageBadgeColors(language: string): BadgeColors | null {
  return Object.hasOwn(LANGUAGE_BADGE_COLORS, language) ? LANGUAGE_BADGE_COLORS[language] : null;
}

export interface LanguageOption {
  value: string;
  label: string;
}

/**
 * The language choice: "Text" first, then every registered language under its display name, in
 * registry order. A block whose language is not registered (it came from a file) keeps its own
 * entry, so the choice never shows a language the block does not have.
 */
export function languageOptions(registered: readonly string[], current?: string): LanguageOption[] {
  const values = [PLAIN_LANGUAGE, ...registered.filter((name) => name !== PLAIN_LANGUAGE)];
  if (current && !values.includes(current)) values.push(current);
  return values.map((value) => ({ value, label: languageDisplayName(value) }));
}

/** A class-name token for the language; the identifier is free text from documents. */
export function languageClassToken(language: string): string {
  return language.replace(/[^\w+#.-]/g, '');
}
