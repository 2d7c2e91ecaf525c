import type { NodeViewRenderer } from '@tiptap/core';
import { sanitizeHtml } from '../sanitize';

const DIAGRAM_START = /^(flowchart|graph|sequenceDiagram|classDiagram|stateDiagram|erDiagram|pie|gantt|journey|mindmap|gitGraph|quadrantChart|timeline|sankey|block|packet|xychart|kanban|architecture|%%\{)/i;
const FRONT_MATTER_KEY = /^(tags|title|description|robots|lang|dir|breaks|GA|disqus|slideOptions|type)\s*:/i;

/** Drops prose before the first diagram keyword and front-matter keys at the end; the stored code keeps them. */
export function cleanDiagramCode(code: string): string {
  let lines = code.split(/\r?\n/);
  const first = lines.findIndex((line) => DIAGRAM_START.test(line.trim()));
  if (first > 0) lines = lines.slice(first);
  while (lines.length && (lines[lines.length - 1].trim() === '' || FRONT_MATTER_KEY.test(lines[lines.length - 1].trim()))) lines.pop();
  return lines.join('\n').trim();
}

/** Keys of an init directive that could loosen the renderer's safety; directives may set looks, never these. */
const GUARDED_KEYS = ['securityLevel', 'secure', 'startOnLoad', 'maxTextSize', 'maxEdges', 'dompurifyConfig', 'htmlLabels'];

export const MERMAID_BASE_CONFIG = {
  startOnLoad: false,
  securityLevel: 'strict',
  theme: 'default',
  suppressErrorRendering: true,
  themeVariables: { background: 'transparent' },
  secure: GUARDED_KEYS,
} as const;

type MermaidApi = typeof import('mermaid').default;
let mermaidLoad: Promise<MermaidApi> | null = null;

export function loadMermaid(): Promise<MermaidApi> {
  mermaidLoad ??= import('mermaid')
    .then((m) => {
      m.default.initialize({ ...MERMAID_BASE_CONFIG, secure: [...GUARDED_KEYS] });
      return m.default;
    })
    .catch((error: unknown) => {
      mermaidLoad = null;
      throw error;
    });
  return mermaidLoad;
}

let queue: Promise<unknown> = Promise.resolve();

function removeLeftovers(id: string): void {
  const el = document.getElementById(id);
  (el?.closest('.mermaid') ?? el)?.remove();
  document.getElementById(`d${id}`)?.remove();
}

/** Renders one diagram at a time, in request order; the SVG passes the shared sanitiser. */
export function renderDiagram(id: string, code: string): Promise<string> {
  const run = queue.then(async () => {
    try {
      const mermaid = await loadMermaid();
      const { svg } = await mermaid.render(id, cleanDiagramCode(code));
      return sanitizeHtml(svg);
    } catch (error) {
      removeLeftovers(id);
      throw error;
    }
  });
  queue = run.catch(() => undefined);
  return run;
}

const MODULE_LOAD_FAILURE = /failed to fetch dynamically imported module|error loading dynamically imported module|importing a module script failed/i;

export function isModuleLoadFailure(error: unknown): boolean {
  return MODULE_LOAD_FAILURE.test(error instanceof Error ? error.message : String(error));
}

export const DIAGRAM_MIN_WIDTH = 200;
export const DIAGRAM_MAX_WIDTH = 1200;

export function clampDiagramWidth(startWidth: number, dx: number): string {
  return `${Math.round(Math.min(DIAGRAM_MAX_WIDTH, Math.max(DIAGRAM_MIN_WIDTH, startWidth + dx)))}px`;
}

export const mermaidNodeView: NodeViewRenderer = ({ node, editor, getPos }) => {
  const dom = document.createElement('div');
  dom.className = 'mermaid-block';
  dom.setAttribute('data-type', 'mermaid');
  dom.contentEditable = 'false';
  const canvas = document.createElement('div');
  canvas.className = 'mermaid-canvas';
  canvas.textContent = 'Loading diagram...';
  dom.append(canvas);
  let current = node;
  let generation = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const showError = (message: string, engine: boolean) => {
    canvas.replaceChildren();
    const box = document.createElement('div');
    box.className = 'mermaid-error';
    const title = document.createElement('strong');
    title.textContent = 'Diagram Error';
    const text = document.createElement('p');
    text.textContent = engine ? 'Couldn’t load the diagram engine. This usually happens right after an app update — reload the page to fix it.' : message || 'Failed to render diagram';
    const action = document.createElement('button');
    action.type = 'button';
    action.textContent = engine ? 'Reload page' : 'Edit Diagram';
    if (engine) action.onclick = () => window.location.reload();
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Delete';
    remove.onclick = () => {
      const pos = typeof getPos === 'function' ? getPos() : undefined;
      if (pos !== undefined && editor.isEditable) editor.chain().deleteRange({ from: pos, to: pos + current.nodeSize }).run();
    };
    box.append(title, text, action, remove);
    canvas.append(box);
  };

  const render = (attempt = 0) => {
    const mine = ++generation;
    const id = `mermaid-${Date.now()}-${Math.floor(Math.random() * 1000000)}`;
    renderDiagram(id, current.attrs.code).then(
      (svg) => {
        if (mine !== generation) return;
        canvas.innerHTML = svg;
        canvas.querySelector('svg')?.classList.add('mermaid-animated', 'mermaid-interactive');
      },
      (error: unknown) => {
        if (mine !== generation) return;
        if (isModuleLoadFailure(error) && attempt < 2) {
          timer = setTimeout(() => render(attempt + 1), 400 * 2 ** attempt);
          return;
        }
        showError(error instanceof Error ? error.message : String(error), isModuleLoadFailure(error));
      },
    );
  };
  const schedule = () => {
    clearTimeout(timer);
    dom.style.width = current.attrs.width || '100%';
    dom.style.maxWidth = '100%';
    timer = setTimeout(() => render(), 50);
  };
  schedule();

  return {
    dom,
    update: (updated) => {
      if (updated.type !== current.type) return false;
      const changed = updated.attrs.code !== current.attrs.code || updated.attrs.width !== current.attrs.width;
      current = updated;
      if (changed) schedule();
      return true;
    },
    ignoreMutation: () => true,
    stopEvent: () => false,
    destroy: () => {
      generation++;
      clearTimeout(timer);
    },
  };
};
