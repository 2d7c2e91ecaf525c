export interface ShortcutRow {
  /** Key names joined by "+": "Mod" is Ctrl, or Cmd on Apple systems; "Ctrl" is always Ctrl. */
  keys: string[];
  label: string;
}

export interface ShortcutCategory {
  title: string;
  rows: ShortcutRow[];
}

const row = (keys: string | string[], label: string): ShortcutRow => ({ keys: Array.isArray(keys) ? keys : [keys], label });

/** The panel's categories, in order. */
export const SHORTCUT_CATEGORIES: readonly ShortcutCategory[] = [
  {
    title: 'Text Formatting',
    rows: [row('Mod+B', 'Bold'), row('Mod+I', 'Italic'), row('Mod+U', 'Underline'), row('Mod+Shift+X', 'Strikethrough'), row('Mod+E', 'Code'), row('Mod+Shift+H', 'Highlight')],
  },
  { title: 'Headings', rows: [row('Mod+Alt+1', 'Heading 1'), row('Mod+Alt+2', 'Heading 2'), row('Mod+Alt+3', 'Heading 3')] },
  { title: 'Lists', rows: [row('Mod+Shift+7', 'Numbered list'), row('Mod+Shift+8', 'Bullet list'), row('Mod+Shift+9', 'Task list')] },
  {
    title: 'Editing',
    rows: [row('Mod+Z', 'Undo'), row('Mod+Shift+Z', 'Redo'), row('Mod+C', 'Copy'), row('Mod+X', 'Cut'), row('Mod+V', 'Paste'), row('Mod+A', 'Select all')],
  },
  {
    title: 'Insert',
    rows: [row('/', 'Slash command menu'), row(['[', '['], 'Link to document'), row('Mod+K', 'Insert link'), row('Mod+Alt+C', 'Insert code block'), row('Tab', 'Indent'), row('Shift+Tab', 'Outdent')],
  },
  { title: 'AI Tools', rows: [row('Mod+Shift+A', 'Open AI Assistant'), row('Mod+Shift+D', 'Insert diagram'), row('Mod+Shift+M', 'Open mindmap studio')] },
  { title: 'Voice', rows: [row('Mod+Shift+V', 'Toggle voice dictation')] },
  {
    title: 'Navigation & UI',
    rows: [
      row('Mod+M', 'Toggle Visual / Markdown mode'),
      row('Mod++', 'Increase editor font size'),
      row('Mod+-', 'Decrease editor font size'),
      row('Mod+0', 'Reset editor font size'),
      row('?', 'Show this help panel'),
      row('Mod+\\', 'Toggle sidebar'),
      row('Mod+Home', 'Go to start'),
      row('Mod+End', 'Go to end'),
    ],
  },
];

/** The desktop window's tab keys: Ctrl on every system. */
export const DOCUMENT_TAB_CATEGORY: ShortcutCategory = {
  title: 'Document Tabs',
  rows: [row('Ctrl+W', 'Close current document tab'), row('Ctrl+Tab', 'Next document tab'), row('Ctrl+Shift+Tab', 'Previous document tab'), row('Ctrl+1-9', 'Go to document tab N')],
};

const APPLE_NAMES: Record<string, string> = { Mod: '⌘', Alt: '⌥', Shift: '⇧' };
const OTHER_NAMES: Record<string, string> = { Mod: 'Ctrl' };

/** The key caps of one shortcut as the platform writes them. */
export function keyCaps(keys: string, apple: boolean): string[] {
  // "Mod++" is Mod and "+": split on "+" between names, keeping a trailing "+" key.
  const parts = keys.endsWith('++') ? [...keys.slice(0, -2).split('+'), '+'] : keys.split('+');
  return parts.map((part) => (part === 'Ctrl' ? 'Ctrl' : ((apple ? APPLE_NAMES : OTHER_NAMES)[part] ?? part)));
}
