import { cleanDiagramCode } from './cleanDiagramCode';

export const DIAGRAM_THEMES = [
  { value: 'default', label: 'Default' },
  { value: 'dark', label: 'Dark' },
  { value: 'forest', label: 'Forest' },
  { value: 'neutral', label: 'Neutral' },
  { value: 'base', label: 'Base' },
] as const;

export const DIAGRAM_LAYOUTS = [
  { value: 'dagre', label: 'Dagre' },
  { value: 'elk', label: 'ELK' },
] as const;

export type DiagramTheme = (typeof DIAGRAM_THEMES)[number]['value'];
export type DiagramLayout = (typeof DIAGRAM_LAYOUTS)[number]['value'];

export const DEFAULT_THEME: DiagramTheme = 'default';
export const DEFAULT_LAYOUT: DiagramLayout = 'dagre';

const isTheme = (value: string): value is DiagramTheme => DIAGRAM_THEMES.some((t) => t.value === value);
const isLayout = (value: string): value is DiagramLayout => DIAGRAM_LAYOUTS.some((l) => l.value === value);

export interface FrontMatter {
  /** The code after the front-matter block. */
  body: string;
  theme?: DiagramTheme;
  layout?: DiagramLayout;
}

const unquote = (value: string) => value.trim().replace(/^(['"])(.*)\1$/, '$2').trim();

/**
 * readFrontMatter splits a leading front-matter block ("---", lines, "---")
 * off diagram code, picking up its "theme:" and "layout:" lines at any depth
 * (the renderer's own form nests them under "config:"). Returns null when the
 * code does not start with such a block. Values that are not one of the
 * dialog's choices are left out.
 */
export function readFrontMatter(code: string): FrontMatter | null {
  const lines = code.split(/\r?\n/);
  if (lines[0]?.trim() !== '---') return null;
  const end = lines.findIndex((line, index) => index > 0 && line.trim() === '---');
  if (end < 0) return null;
  const result: FrontMatter = { body: lines.slice(end + 1).join('\n') };
  for (const line of lines.slice(1, end)) {
    const match = /^\s*(theme|layout)\s*:\s*(.+)$/i.exec(line);
    if (!match) continue;
    const value = unquote(match[2]).toLowerCase();
    if (match[1].toLowerCase() === 'theme' && isTheme(value)) result.theme = value;
    if (match[1].toLowerCase() === 'layout' && isLayout(value)) result.layout = value;
  }
  return result;
}

/**
 * initDirective gives the line that carries the dialog's theme and layout
 * choices inside the code itself (so the block keeps them), or "" when both
 * are the defaults.
 */
export function initDirective(theme: DiagramTheme, layout: DiagramLayout): string {
  const settings: { theme?: string; flowchart?: { layout: string } } = {};
  if (theme !== DEFAULT_THEME) settings.theme = theme;
  if (layout !== DEFAULT_LAYOUT) settings.flowchart = { layout };
  if (!settings.theme && !settings.flowchart) return '';
  return `%%{init: ${JSON.stringify(settings)}}%%\n`;
}

/** finalDiagramCode is what the diagram dialog previews and inserts for the given choices. */
export function finalDiagramCode(code: string, theme: DiagramTheme, layout: DiagramLayout): string {
  return initDirective(theme, layout) + cleanDiagramCode(code);
}

/**
 * fitPreviewSvg makes a drawn diagram scale with its pane: it gets a viewBox
 * from its own size when it has none, and loses its fixed width and height.
 */
export function fitPreviewSvg(svg: SVGSVGElement): void {
  if (!svg.getAttribute('viewBox')) {
    const width = parseFloat(svg.getAttribute('width') ?? '');
    const height = parseFloat(svg.getAttribute('height') ?? '');
    if (width > 0 && height > 0) svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  }
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  svg.style.removeProperty('max-width');
  svg.style.width = '100%';
  svg.style.height = 'auto';
  svg.setAttribute('preserveAspectRatio', 'xMidYMid meet');
}
