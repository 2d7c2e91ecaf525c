/** The colour roles of the Markdown source. */
export const SOURCE_ROLES = ['heading', 'bold', 'italic', 'link', 'code', 'codeBlock', 'quote', 'list', 'comment', 'hr'] as const;
export type SourceRole = (typeof SOURCE_ROLES)[number];

export interface SourceTheme {
  id: string;
  label: string;
  background: string;
  /** null: the interface's own foreground. */
  foreground: string | null;
  colors: Record<SourceRole, string>;
}

function theme(id: string, label: string, background: string, foreground: string | null, c: string[]): SourceTheme {
  const [heading, bold, italic, link, code, codeBlock, quote, list, comment, hr] = c;
  return { id, label, background, foreground, colors: { heading, bold, italic, link, code, codeBlock, quote, list, comment, hr } };
}

/** In menu order. */
export const SOURCE_THEMES: readonly SourceTheme[] = [
  theme('default', 'Default', 'transparent', null, ['#2563eb', '#c026d3', '#0891b2', '#2563eb', '#e11d48', '#059669', '#6b7280', '#d97706', '#9ca3af', '#9ca3af']),
  theme('vscode-dark', 'VS Code Dark', '#1e1e1e', '#d4d4d4', ['#569cd6', '#d4d4d4', '#d4d4d4', '#4ec9b0', '#ce9178', '#ce9178', '#608b4e', '#6796e6', '#6a9955', '#808080']),
  theme('github', 'GitHub', '#ffffff', '#24292e', ['#005cc5', '#24292e', '#6f42c1', '#0366d6', '#d73a49', '#22863a', '#6a737d', '#e36209', '#6a737d', '#e1e4e8']),
  theme('github-dark', 'GitHub Dark', '#0d1117', '#c9d1d9', ['#79c0ff', '#c9d1d9', '#d2a8ff', '#58a6ff', '#ff7b72', '#7ee787', '#8b949e', '#ffa657', '#8b949e', '#30363d']),
  theme('monokai', 'Monokai', '#272822', '#f8f8f2', ['#a6e22e', '#f8f8f2', '#e6db74', '#66d9ef', '#f92672', '#a6e22e', '#75715e', '#fd971f', '#75715e', '#49483e']),
  theme('one-dark', 'One Dark', '#282c34', '#abb2bf', ['#e06c75', '#abb2bf', '#c678dd', '#61afef', '#e06c75', '#98c379', '#5c6370', '#d19a66', '#5c6370', '#3e4451']),
  theme('nord', 'Nord', '#2e3440', '#d8dee9', ['#88c0d0', '#eceff4', '#b48ead', '#81a1c1', '#bf616a', '#a3be8c', '#4c566a', '#ebcb8b', '#4c566a', '#3b4252']),
  theme('matrix', 'Matrix', '#0a0a0a', '#00ff41', ['#00ff41', '#39ff14', '#00e639', '#00cc33', '#33ff77', '#00ff41', '#008f26', '#00d438', '#005f1a', '#003d10']),
];

export function sourceTheme(id: string): SourceTheme {
  return SOURCE_THEMES.find((t) => t.id === id) ?? SOURCE_THEMES[0];
}

/** CSS custom properties that colour the highlight layer's role classes. */
export function themeVariables(t: SourceTheme): Record<string, string> {
  const vars: Record<string, string> = { '--md-bg': t.background, '--md-fg': t.foreground ?? 'hsl(var(--foreground, 222 47% 11%))' };
  for (const role of SOURCE_ROLES) vars[`--md-${role}`] = t.colors[role];
  return vars;
}
