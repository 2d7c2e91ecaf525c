// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import * as Y from 'yjs';
import { createDocumentEditor } from '../../core/createEditor';
import { setDiagramEngineLoader } from './renderer';
import { createTestEngine, settle } from './testEngine';
import { ENGINE_ERROR_TEXT, LOADING_TEXT } from './diagramView';

let test: ReturnType<typeof createTestEngine>;
let editor: Editor;
let loads = 0;

function diagramHtml(code: string, width = '780px'): string {
  const encoded = code.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\n/g, '&#10;');
  return `<p>before</p><div data-type="mermaid" data-code="${encoded}" data-scale="1" data-width="${width}"></div><p>after</p>`;
}

function open(code: string, width?: string): HTMLElement {
  editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.body.appendChild(document.createElement('div')) });
  editor.commands.setContent(diagramHtml(code, width), { emitUpdate: false });
  return block();
}

const block = () => editor.view.dom.querySelector<HTMLElement>('.mermaid-block')!;
const canvas = () => block().querySelector<HTMLElement>('.mermaid-canvas')!;
const buttons = (root: Element) => Array.from(root.querySelectorAll('button')).map((b) => b.textContent);

function diagramPos(): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'mermaid') found = pos;
  });
  return found;
}
const diagramNode = () => editor.state.doc.nodeAt(diagramPos());

function setCode(code: string): void {
  const pos = diagramPos();
  editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { ...diagramNode()!.attrs, code }));
}

beforeEach(() => {
  vi.useFakeTimers();
  test = createTestEngine();
  loads = 0;
  setDiagramEngineLoader(async () => {
    loads++;
    return test.engine;
  });
});

afterEach(async () => {
  editor?.destroy();
  for (const render of test.pending) render.resolve();
  await settle();
  setDiagramEngineLoader(null);
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('diagram block view', () => {
  it('shows "Loading diagram..." and draws the cleaned code 50 ms later, keeping the stored code', async () => {
    open('Our plan:\nflowchart TD\n  A[Start] --> B[End]\ntitle: x');
    expect(canvas().textContent).toBe(LOADING_TEXT);
    await vi.advanceTimersByTimeAsync(49);
    expect(test.pending).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(test.pending).toHaveLength(1);
    expect(test.pending[0].id).toMatch(/^mermaid-\d+-\d+$/);
    expect(test.pending[0].text).toBe('flowchart TD\n  A[Start] --> B[End]');
    test.pending[0].resolve();
    await settle();
    const svg = canvas().querySelector('svg')!;
    expect(svg.classList.contains('mermaid-animated') && svg.classList.contains('mermaid-interactive')).toBe(true);
    expect(diagramNode()!.attrs.code).toBe('Our plan:\nflowchart TD\n  A[Start] --> B[End]\ntitle: x');
  });

  it('marks paths and nodes for the entry animation and shows a node tooltip', async () => {
    open('flowchart TD\n  A --> B');
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].resolve(
      '<svg id="s"><path d="M0 0"></path><line x1="0" y1="0" x2="1" y2="1"></line><g class="node"><text>Alpha</text></g><g class="cluster"></g><g class="node"><text>Beta</text></g><g class="edgeLabel"><text>yes</text></g></svg>',
    );
    await settle();
    const svg = canvas().querySelector('svg')!;
    const paths = Array.from(svg.querySelectorAll<SVGElement>('path, line'));
    expect(paths.map((p) => [p.classList.contains('mermaid-anim-path'), p.style.getPropertyValue('--path-length'), p.style.animationDelay])).toEqual([
      [true, '300', '0s'],
      [true, '300', '0.08s'],
    ]);
    const animated = Array.from(svg.querySelectorAll<SVGElement>('.mermaid-anim-node'));
    expect(animated.map((el) => [el.getAttribute('class'), el.style.animationDelay])).toEqual([
      ['node mermaid-anim-node', '0s'],
      ['cluster mermaid-anim-node', '0.1s'],
      ['node mermaid-anim-node', '0.2s'],
      ['edgeLabel mermaid-anim-node', '0.3s'],
    ]);
    const beta = svg.querySelectorAll('.node')[1].querySelector('text')!;
    beta.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, clientX: 200, clientY: 100 }));
    const tooltip = block().querySelector<HTMLElement>('.mermaid-tooltip')!;
    expect(tooltip.classList.contains('visible')).toBe(true);
    expect(tooltip.textContent).toBe('Beta');
    expect([tooltip.style.left, tooltip.style.top]).toEqual(['200px', '64px']);
    beta.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: 210, clientY: 90 }));
    expect([tooltip.style.left, tooltip.style.top]).toEqual(['210px', '54px']);
    beta.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: svg }));
    expect(tooltip.classList.contains('visible')).toBe(false);
  });

  it('drops the result of a render that a newer code change superseded', async () => {
    open('flowchart TD\n  Old');
    await vi.advanceTimersByTimeAsync(50);
    expect(test.pending.map((p) => p.text)).toEqual(['flowchart TD\n  Old']);
    setCode('flowchart TD\n  New');
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].resolve();
    await settle();
    expect(canvas().textContent).toBe(LOADING_TEXT);
    expect(test.pending.map((p) => p.text)).toEqual(['flowchart TD\n  Old', 'flowchart TD\n  New']);
    test.pending[1].resolve();
    await settle();
    expect(canvas().textContent).toContain('flowchart TD');
    expect(canvas().querySelector('svg')!.id).toBe(test.pending[1].id);
  });

  it('retries a renderer that failed to load after 400 ms and 800 ms, then offers a reload', async () => {
    setDiagramEngineLoader(async () => {
      loads++;
      throw new TypeError('Failed to fetch dynamically imported module: http://localhost/assets/mermaid-abc.js');
    });
    open('flowchart TD\n  A --> B');
    await vi.advanceTimersByTimeAsync(50);
    expect(loads).toBe(1);
    await vi.advanceTimersByTimeAsync(399);
    expect(loads).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads).toBe(2);
    expect(canvas().textContent).toBe(LOADING_TEXT);
    await vi.advanceTimersByTimeAsync(799);
    expect(loads).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads).toBe(3);
    const error = canvas().querySelector('.mermaid-error')!;
    expect(error.querySelector('strong')!.textContent).toBe('Diagram Error');
    expect(error.querySelector('p')!.textContent).toBe(ENGINE_ERROR_TEXT);
    expect(ENGINE_ERROR_TEXT).toBe('Couldn’t load the diagram engine. This usually happens right after an app update — reload the page to fix it.');
    expect(buttons(error)).toEqual(['Reload page', 'Delete']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(loads).toBe(3);
  });

  it('recovers when a retry loads the renderer', async () => {
    setDiagramEngineLoader(async () => {
      loads++;
      if (loads === 1) throw new Error('error loading dynamically imported module');
      return test.engine;
    });
    open('flowchart TD\n  A --> B');
    await vi.advanceTimersByTimeAsync(450);
    expect(test.pending).toHaveLength(1);
    test.pending[0].resolve();
    await settle();
    expect(canvas().querySelector('svg')).not.toBeNull();
  });

  it.each([
    ['the renderer’s message', new Error('Parse error on line 2: unexpected ---'), 'Parse error on line 2: unexpected ---'],
    ['a fallback when there is none', new Error(''), 'Failed to render diagram'],
  ])('shows a syntax error with %s, without retrying, and keeps the code', async (_name, failure, message) => {
    open('flowchart TD\n  A -->');
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].reject(failure);
    await settle();
    const error = canvas().querySelector('.mermaid-error')!;
    expect(error.querySelector('strong')!.textContent).toBe('Diagram Error');
    expect(error.querySelector('p')!.textContent).toBe(message);
    expect(buttons(error)).toEqual(['Edit Diagram', 'Delete']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(test.pending).toHaveLength(1);
    expect(diagramNode()!.attrs.code).toBe('flowchart TD\n  A -->');
  });

  it('opens the edit dialog from its error state and draws the saved code', async () => {
    open('flowchart TD\n  A -->');
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].reject(new Error('Parse error'));
    await settle();
    Array.from(canvas().querySelectorAll('button')).find((b) => b.textContent === 'Edit Diagram')!.click();
    await vi.advanceTimersByTimeAsync(20);
    const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
    expect(dialog.querySelector('h2')!.textContent).toBe('Edit Mermaid Diagram');
    const area = dialog.querySelector('textarea')!;
    expect(area.value).toBe('flowchart TD\n  A -->');
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
    setValue.call(area, 'flowchart TD\n  A --> B');
    area.dispatchEvent(new Event('input', { bubbles: true }));
    await vi.advanceTimersByTimeAsync(20);
    Array.from(dialog.querySelectorAll('button')).find((b) => b.textContent === 'Save')!.click();
    await vi.advanceTimersByTimeAsync(20);
    expect(test.pending[1].id).toMatch(/^validate-/);
    test.pending[1].resolve();
    await vi.advanceTimersByTimeAsync(20);
    expect(diagramNode()!.attrs.code).toBe('flowchart TD\n  A --> B');
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    await vi.advanceTimersByTimeAsync(50);
    expect(test.pending[2].text).toBe('flowchart TD\n  A --> B');
  });

  it('deletes the block from its error state', async () => {
    open('flowchart TD\n  A -->');
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].reject(new Error('Parse error'));
    await settle();
    const remove = Array.from(canvas().querySelectorAll('button')).find((b) => b.textContent === 'Delete')!;
    remove.click();
    expect(diagramPos()).toBe(-1);
    expect(editor.getText()).toContain('before');
  });

  it('shows Edit and Delete only while selected and drawn', async () => {
    open('flowchart TD\n  A --> B');
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, diagramPos())));
    const toolbar = block().querySelector('.mermaid-toolbar')!;
    expect(buttons(toolbar)).toEqual([]);
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].resolve();
    await settle();
    expect(buttons(toolbar)).toEqual(['Edit', 'Delete']);
    editor.commands.setTextSelection(1);
    expect(buttons(toolbar)).toEqual([]);
  });

  it.each([
    ['below the minimum', -700, '200px'],
    ['above the maximum', 1000, '1200px'],
    ['in range, rounded', 100.4, '880px'],
  ])('resizes %s to %s', async (_name, dx, width) => {
    open('flowchart TD\n  A --> B', '780px');
    const handle = block().querySelector<HTMLElement>('.mermaid-resize-handle')!;
    expect(handle.title).toBe('Drag to resize');
    handle.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, clientX: 500 }));
    window.dispatchEvent(new MouseEvent('pointermove', { clientX: 500 + dx / 2 }));
    window.dispatchEvent(new MouseEvent('pointerup', { clientX: 500 + dx }));
    expect(diagramNode()!.attrs.width).toBe(width);
    expect(block().style.width).toBe(width);
  });

  it('sizes the block from its width, full width without one', () => {
    open('flowchart TD\n  A --> B', '640px');
    expect(block().style.width).toBe('640px');
    editor.view.dispatch(editor.state.tr.setNodeMarkup(diagramPos(), undefined, { ...diagramNode()!.attrs, width: null }));
    expect(block().style.width).toBe('100%');
  });

  it('does not resize or delete in a read-only editor', async () => {
    open('flowchart TD\n  A -->', '780px');
    editor.setEditable(false);
    block().querySelector('.mermaid-resize-handle')!.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, clientX: 500 }));
    window.dispatchEvent(new MouseEvent('pointerup', { clientX: 100 }));
    expect(diagramNode()!.attrs.width).toBe('780px');
    await vi.advanceTimersByTimeAsync(50);
    test.pending[0].reject(new Error('Parse error'));
    await settle();
    Array.from(canvas().querySelectorAll('button')).find((b) => b.textContent === 'Delete')!.click();
    expect(diagramPos()).toBeGreaterThan(-1);
  });
});
