import type { Editor, NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { attachNodeTooltip, animateDiagram } from './animate';
import { cleanDiagramCode } from './cleanDiagramCode';
import { EditDiagramDialog } from './EditDiagramDialog';
import { errorMessage, isModuleLoadFailure, newRenderId, renderDiagram } from './renderQueue';
import './diagram.css';

/** Time after the block appears or its code changes before it draws: typing does not draw every keystroke. */
export const RENDER_DELAY_MS = 50;
/** Waits before the second and third try when the renderer's module failed to load. */
export const ENGINE_RETRY_DELAYS_MS = [400, 800];
export const DIAGRAM_MIN_WIDTH = 200;
export const DIAGRAM_MAX_WIDTH = 1200;
/** Width a resize starts from when the block's width cannot be measured. */
export const DIAGRAM_FALLBACK_WIDTH = 780;

export const LOADING_TEXT = 'Loading diagram...';
export const ERROR_TITLE = 'Diagram Error';
export const ENGINE_ERROR_TEXT = 'Couldn’t load the diagram engine. This usually happens right after an app update — reload the page to fix it.';
export const RENDER_ERROR_FALLBACK = 'Failed to render diagram';

/** clampDiagramWidth gives the width a resize drag ends at, as the attribute text "<n>px". */
export function clampDiagramWidth(startWidth: number, dx: number): string {
  return `${Math.round(Math.min(DIAGRAM_MAX_WIDTH, Math.max(DIAGRAM_MIN_WIDTH, startWidth + dx)))}px`;
}

function button(label: string, className: string, onClick: () => void): HTMLButtonElement {
  const el = document.createElement('button');
  el.type = 'button';
  el.className = className;
  el.textContent = label;
  el.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    onClick();
  });
  return el;
}

/**
 * DiagramBlockView draws a `mermaid` node: the rendered diagram (or its loading
 * and error states), Edit/Delete while selected, a resize handle and the edit
 * dialog.
 */
export class DiagramBlockView {
  readonly dom: HTMLElement;
  private readonly canvas: HTMLElement;
  private readonly toolbar: HTMLElement;
  private readonly handle: HTMLElement;
  private node: PMNode;
  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private rendered = false;
  private selected = false;
  private detachTooltip: (() => void) | null = null;
  private dialogRoot: Root | null = null;
  private dialogHost: HTMLElement | null = null;
  private endResize: (() => void) | null = null;

  constructor(
    node: PMNode,
    private readonly editor: Editor,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.dom = document.createElement('div');
    this.dom.className = 'mermaid-block';
    this.dom.setAttribute('data-type', 'mermaid');
    this.dom.contentEditable = 'false';
    this.canvas = document.createElement('div');
    this.canvas.className = 'mermaid-canvas';
    this.canvas.textContent = LOADING_TEXT;
    this.toolbar = document.createElement('div');
    this.toolbar.className = 'mermaid-toolbar';
    this.handle = document.createElement('div');
    this.handle.className = 'mermaid-resize-handle';
    this.handle.title = 'Drag to resize';
    this.handle.setAttribute('aria-label', 'Drag to resize');
    this.handle.draggable = false;
    this.handle.addEventListener('pointerdown', (event) => this.startResize(event));
    this.dom.append(this.canvas, this.toolbar, this.handle);
    this.applyWidth();
    this.schedule();
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    const codeChanged = node.attrs.code !== this.node.attrs.code;
    this.node = node;
    this.applyWidth();
    if (codeChanged) this.schedule();
    return true;
  }

  selectNode(): void {
    this.selected = true;
    this.dom.classList.add('is-selected');
    this.syncToolbar();
  }

  deselectNode(): void {
    this.selected = false;
    this.dom.classList.remove('is-selected');
    this.syncToolbar();
  }

  stopEvent(event: Event): boolean {
    const target = event.target as Node | null;
    // The block's own controls handle their events; the editor would otherwise start a node drag or move the selection.
    return !!target && (this.toolbar.contains(target) || this.handle.contains(target) || !!(target as Element).closest?.('.mermaid-error'));
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.generation++;
    clearTimeout(this.timer);
    this.endResize?.();
    this.detachTooltip?.();
    const root = this.dialogRoot;
    const host = this.dialogHost;
    this.dialogRoot = null;
    this.dialogHost = null;
    // Unmounting during the editor's own update would warn; the next task is soon enough.
    if (root) queueMicrotask(() => {
      root.unmount();
      host?.remove();
    });
  }

  private applyWidth(): void {
    const width = this.node.attrs.width as string | null;
    this.dom.style.width = width || '100%';
  }

  private schedule(): void {
    clearTimeout(this.timer);
    this.generation++;
    this.timer = setTimeout(() => this.render(0), RENDER_DELAY_MS);
  }

  /** The addresses of the document's own images: the only ones an image shape may show. */
  private picturesOfDocument(): Set<string> {
    const pictures = new Set<string>();
    if (this.editor.isDestroyed) return pictures;
    this.editor.state.doc.descendants((node) => {
      if (node.type.name === 'image' && typeof node.attrs.src === 'string') pictures.add(node.attrs.src.trim());
      return true;
    });
    return pictures;
  }

  private render(attempt: number): void {
    const mine = ++this.generation;
    renderDiagram(newRenderId('mermaid'), cleanDiagramCode(this.node.attrs.code as string), this.picturesOfDocument()).then(
      (svg) => {
        if (mine === this.generation) this.show(svg);
      },
      (error: unknown) => {
        if (mine !== this.generation) return;
        const engine = isModuleLoadFailure(error);
        if (engine && attempt < ENGINE_RETRY_DELAYS_MS.length) {
          this.timer = setTimeout(() => {
            if (mine === this.generation) this.render(attempt + 1);
          }, ENGINE_RETRY_DELAYS_MS[attempt]);
          return;
        }
        this.showError(engine ? ENGINE_ERROR_TEXT : errorMessage(error) || RENDER_ERROR_FALLBACK, engine);
      },
    );
  }

  private show(svgText: string): void {
    this.detachTooltip?.();
    this.detachTooltip = null;
    this.canvas.innerHTML = svgText;
    const svg = this.canvas.querySelector('svg');
    if (svg) {
      animateDiagram(svg);
      this.detachTooltip = attachNodeTooltip(svg, this.dom);
    }
    this.rendered = true;
    this.syncToolbar();
  }

  private showError(message: string, engine: boolean): void {
    this.detachTooltip?.();
    this.detachTooltip = null;
    this.rendered = false;
    this.syncToolbar();
    const box = document.createElement('div');
    box.className = 'mermaid-error';
    box.setAttribute('role', 'alert');
    const title = document.createElement('strong');
    title.className = 'mermaid-error-title';
    title.textContent = ERROR_TITLE;
    const text = document.createElement('p');
    text.className = 'mermaid-error-message';
    text.textContent = message;
    const actions = document.createElement('div');
    actions.className = 'mermaid-error-actions';
    actions.append(
      engine ? button('Reload page', 'btn btn-sm btn-primary', () => window.location.reload()) : button('Edit Diagram', 'btn btn-sm btn-primary', () => this.openEditor()),
      button('Delete', 'btn btn-sm btn-danger', () => this.deleteBlock()),
    );
    box.append(title, text, actions);
    this.canvas.replaceChildren(box);
  }

  private syncToolbar(): void {
    const show = this.selected && this.rendered;
    if (show && this.toolbar.childElementCount === 0) {
      this.toolbar.append(button('Edit', 'mermaid-toolbar-button', () => this.openEditor()), button('Delete', 'mermaid-toolbar-button', () => this.deleteBlock()));
    } else if (!show) {
      this.toolbar.replaceChildren();
    }
  }

  private deleteBlock(): void {
    const pos = this.getPos();
    if (pos === undefined || !this.editor.isEditable) return;
    this.editor.chain().deleteRange({ from: pos, to: pos + this.node.nodeSize }).run();
  }

  private setAttributes(attrs: Record<string, unknown>): void {
    const pos = this.getPos();
    if (pos === undefined || !this.editor.isEditable) return;
    const { tr } = this.editor.state;
    this.editor.view.dispatch(tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, ...attrs }));
  }

  private openEditor(): void {
    if (!this.editor.isEditable) return;
    if (!this.dialogRoot) {
      this.dialogHost = document.createElement('div');
      this.dialogHost.className = 'mermaid-dialog-host';
      document.body.append(this.dialogHost);
      this.dialogRoot = createRoot(this.dialogHost);
    }
    this.renderDialog(true);
  }

  private renderDialog(open: boolean): void {
    this.dialogRoot?.render(
      createElement(EditDiagramDialog, {
        open,
        code: this.node.attrs.code as string,
        onSave: (code: string) => this.setAttributes({ code }),
        onClose: () => this.renderDialog(false),
      }),
    );
  }

  private startResize(event: PointerEvent): void {
    if (!this.editor.isEditable || event.button > 0) return;
    event.preventDefault();
    event.stopPropagation();
    const measured = this.dom.getBoundingClientRect().width;
    const startWidth = measured > 0 ? measured : parseFloat(String(this.node.attrs.width)) || DIAGRAM_FALLBACK_WIDTH;
    const startX = event.clientX;
    let width = clampDiagramWidth(startWidth, 0);
    const move = (e: PointerEvent) => {
      width = clampDiagramWidth(startWidth, e.clientX - startX);
      this.dom.style.width = width;
    };
    const up = (e: PointerEvent) => {
      width = clampDiagramWidth(startWidth, e.clientX - startX);
      finish();
      this.setAttributes({ width });
    };
    const finish = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      this.dom.classList.remove('is-resizing');
      this.endResize = null;
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    this.dom.classList.add('is-resizing');
    this.endResize = finish;
  }
}

export const diagramNodeView: NodeViewRenderer = ({ node, editor, getPos }) =>
  new DiagramBlockView(node, editor, () => (typeof getPos === 'function' ? getPos() : undefined));
