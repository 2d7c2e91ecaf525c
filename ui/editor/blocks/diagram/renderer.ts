import type { MermaidConfig } from 'mermaid';

/** The two calls of the diagram renderer this program uses. */
export interface DiagramEngine {
  initialize(config: MermaidConfig): void;
  render(id: string, text: string): Promise<{ svg: string }>;
}

export type DiagramEngineLoader = () => Promise<DiagramEngine>;

/**
 * Keys an init directive (or front matter) inside a diagram may not set.
 * Directives may change how a diagram looks, never how safe it is: the
 * security level, the HTML purifier's settings and the size limits stay as
 * configured here. `themeCSS` is raw CSS that the renderer applies to the page
 * while it draws, before any purifying, so a diagram could make the page load
 * outside addresses or restyle it; directives choose a theme instead.
 */
export const GUARDED_KEYS = ['securityLevel', 'secure', 'startOnLoad', 'maxTextSize', 'maxEdges', 'dompurifyConfig', 'htmlLabels', 'suppressErrorRendering', 'themeCSS'];

/**
 * The configuration blocks render with. "strict" rather than "loose": labels
 * may still be HTML (the renderer purifies them), but click handlers and
 * script links in diagrams are never bound.
 */
export const MERMAID_BASE_CONFIG = {
  startOnLoad: false,
  securityLevel: 'strict',
  theme: 'default',
  suppressErrorRendering: true,
  themeVariables: { background: 'transparent' },
  secure: GUARDED_KEYS,
} as const;

/** The configuration the diagram dialog sets when it is first shown. */
export const INSERT_DIALOG_CONFIG = {
  theme: 'base',
  securityLevel: 'strict',
  suppressErrorRendering: true,
  flowchart: { useMaxWidth: false, htmlLabels: true, curve: 'basis' },
  themeVariables: { fontSize: '16px', fontFamily: 'inherit' },
} as const;

const importEngine: DiagramEngineLoader = () => import('mermaid').then((m) => m.default as DiagramEngine);

let loader: DiagramEngineLoader = importEngine;
let engine: Promise<DiagramEngine> | null = null;
let config: MermaidConfig = MERMAID_BASE_CONFIG as MermaidConfig;
let configured: MermaidConfig | null = null;

/**
 * Every configuration passes through here, so none can loosen security: the
 * renderer resets to its defaults on each initialize, so the guarded values
 * are written every time.
 */
function secured(next: MermaidConfig): MermaidConfig {
  return { ...next, startOnLoad: false, securityLevel: 'strict', secure: [...GUARDED_KEYS] };
}

/**
 * configureDiagramRenderer sets the renderer's global configuration: every
 * render after it, of any block, uses it, until the next call.
 */
export function configureDiagramRenderer(next: MermaidConfig): void {
  config = secured(next);
}

/** loadDiagramEngine loads the renderer on first use; a failed load is tried afresh next time. */
export async function loadDiagramEngine(): Promise<DiagramEngine> {
  engine ??= loader().catch((error: unknown) => {
    engine = null;
    throw error;
  });
  const loaded = await engine;
  if (configured !== config) {
    loaded.initialize(config);
    configured = config;
  }
  return loaded;
}

/** setDiagramEngineLoader replaces how the renderer is loaded (tests, or a host with its own copy); null restores the default. */
export function setDiagramEngineLoader(next: DiagramEngineLoader | null): void {
  loader = next ?? importEngine;
  engine = null;
  configured = null;
  config = MERMAID_BASE_CONFIG as MermaidConfig;
}

/** The configuration the next render will use. */
export function currentDiagramConfig(): MermaidConfig {
  return config;
}
