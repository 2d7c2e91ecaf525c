import type { Editor, NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import type { ECharts } from 'echarts/core';
import {
  CHART_DEFAULT_HEIGHT,
  CHART_MAX_HEIGHT,
  CHART_MAX_WIDTH,
  CHART_MIN_HEIGHT,
  CHART_MIN_WIDTH,
  addDataset,
  addRow,
  datasetDisplayName,
  readChartConfig,
  removeDataset,
  removeRow,
  resizeChart,
  serializeChartConfig,
  setChartTitle,
  setChartType,
  setDatasetName,
  setLabel,
  setValue,
  type ChartConfig,
  type ChartType,
} from './config';
import { buildChartOption } from './option';
import { loadChartRenderer } from './load';
import './chart.css';

export const CHART_TYPE_BUTTONS: readonly { type: ChartType; label: string; icon: string }[] = [
  { type: 'bar', label: 'Bar', icon: '📊' },
  { type: 'line', label: 'Line', icon: '📈' },
  { type: 'pie', label: 'Pie', icon: '🥧' },
  { type: 'area', label: 'Area', icon: '📉' },
  { type: 'scatter', label: 'Scatter', icon: '🔵' },
  { type: 'radar', label: 'Radar', icon: '🕸️' },
];

export const EDIT_DATA_TEXT = '✏️ Edit Data';
export const PREVIEW_TEXT = '👁️ Preview';

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function button(className: string, text: string, onClick: () => void): HTMLButtonElement {
  const el = element('button', className, text);
  el.type = 'button';
  el.addEventListener('click', (event) => {
    event.preventDefault();
    onClick();
  });
  return el;
}

/** The size a block is drawn at: stored values kept within the handle's range; no width means the page's width. */
function displaySize(node: PMNode): { width: number | null; height: number } {
  const width = Number(node.attrs.width);
  const height = Number(node.attrs.height);
  return {
    width: node.attrs.width !== null && Number.isFinite(width) && width > 0 ? Math.min(CHART_MAX_WIDTH, Math.max(CHART_MIN_WIDTH, Math.round(width))) : null,
    height: Number.isFinite(height) && height > 0 ? Math.min(CHART_MAX_HEIGHT, Math.max(CHART_MIN_HEIGHT, Math.round(height))) : CHART_DEFAULT_HEIGHT,
  };
}

/**
 * The chart block: a toolbar, an optional data editor and the drawing. The view never keeps its own copy of the
 * data: every edit becomes a transaction on `config`, so it is shared with collaborators and undoable, and the
 * drawing follows whatever node the editor hands back in update().
 */
export class ChartBlockView implements NodeView {
  readonly dom: HTMLElement;
  private node: PMNode;
  private config: ChartConfig;
  private editing = false;
  private chart: ECharts | null = null;
  private loading = false;
  private destroyed = false;
  private observer: ResizeObserver | null = null;
  private themeWatch: MutationObserver | null = null;
  private stopDrag: (() => void) | null = null;

  private readonly controls: HTMLElement;
  private readonly typeButtons = new Map<ChartType, HTMLButtonElement>();
  private readonly toggle: HTMLButtonElement;
  private readonly panel: HTMLElement;
  private readonly titleInput: HTMLInputElement;
  private readonly datasetsBox: HTMLElement;
  private readonly table: HTMLTableElement;
  private readonly frame: HTMLElement;
  private readonly canvas: HTMLElement;
  private readonly handle: HTMLElement;
  private shape = '';
  private painted = '';

  constructor(
    node: PMNode,
    private readonly editor: Editor,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.config = readChartConfig(node.attrs.config);

    this.dom = element('div', 'chart-block');
    this.dom.setAttribute('data-type', 'chart-block');
    this.dom.contentEditable = 'false';

    this.controls = element('div', 'chart-controls');
    const toolbar = element('div', 'chart-toolbar');
    const types = element('div', 'chart-type-buttons');
    types.setAttribute('role', 'group');
    types.setAttribute('aria-label', 'Chart type');
    for (const { type, label, icon } of CHART_TYPE_BUTTONS) {
      const b = button('chart-type-button', `${icon} ${label}`, () => this.change(setChartType(this.config, type)));
      b.setAttribute('data-chart-type', type);
      this.typeButtons.set(type, b);
      types.append(b);
    }
    this.toggle = button('chart-edit-toggle', EDIT_DATA_TEXT, () => this.setEditing(!this.editing));
    const remove = button('chart-delete', '🗑️', () => this.deleteBlock());
    remove.title = 'Delete chart';
    remove.setAttribute('aria-label', 'Delete chart');
    toolbar.append(types, this.toggle, remove);

    this.panel = element('div', 'chart-data-editor');
    this.panel.hidden = true;
    this.titleInput = element('input', 'chart-title-input');
    this.titleInput.type = 'text';
    this.titleInput.placeholder = 'Chart title...';
    this.titleInput.setAttribute('aria-label', 'Chart title');
    this.titleInput.addEventListener('input', () => this.change(setChartTitle(this.config, this.titleInput.value)));
    this.titleInput.addEventListener('blur', () => this.syncInputs());
    this.datasetsBox = element('div', 'chart-datasets');
    this.table = element('table', 'chart-data-table');
    const actions = element('div', 'chart-data-actions');
    actions.append(
      button('chart-add-row', '+ Add Row', () => this.change(addRow(this.config))),
      button('chart-add-dataset', '+ Add Dataset', () => this.change(addDataset(this.config))),
    );
    this.panel.append(this.titleInput, this.datasetsBox, this.table, actions);
    this.controls.append(toolbar, this.panel);

    this.frame = element('div', 'chart-frame');
    this.canvas = element('div', 'chart-canvas');
    this.canvas.setAttribute('role', 'img');
    this.handle = element('div', 'chart-resize-handle');
    this.handle.title = 'Drag to resize';
    this.handle.setAttribute('aria-label', 'Drag to resize');
    this.handle.addEventListener('mousedown', (event) => this.startResize(event));
    this.frame.append(this.canvas, this.handle);

    this.dom.append(this.controls, this.frame);
    this.renderControls();
    this.applySize();
    this.draw();
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    const previous = this.node;
    this.node = node;
    if (node.attrs.config !== previous.attrs.config) {
      this.config = readChartConfig(node.attrs.config);
      this.renderControls();
      this.draw();
    }
    if (node.attrs.width !== previous.attrs.width || node.attrs.height !== previous.attrs.height) this.applySize();
    return true;
  }

  /** Events inside the controls belong to them, not to the editor (typing must not edit the document around). */
  stopEvent(event: Event): boolean {
    const target = event.target;
    return target instanceof Node && (this.controls.contains(target) || this.handle.contains(target));
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.destroyed = true;
    this.stopDrag?.();
    this.observer?.disconnect();
    this.observer = null;
    this.themeWatch?.disconnect();
    this.themeWatch = null;
    this.chart?.dispose();
    this.chart = null;
  }

  private setEditing(editing: boolean): void {
    this.editing = editing;
    this.panel.hidden = !editing;
    this.toggle.textContent = editing ? PREVIEW_TEXT : EDIT_DATA_TEXT;
    this.toggle.setAttribute('aria-expanded', String(editing));
  }

  /** Writes a changed config into the document; an edit that changed nothing writes nothing. */
  private change(next: ChartConfig): void {
    if (next === this.config) return;
    const pos = this.position();
    if (pos === null) return;
    this.editor.view.dispatch(this.editor.state.tr.setNodeAttribute(pos, 'config', serializeChartConfig(next)));
  }

  /**
   * Where this block is now, or null when it may not be changed (read-only, gone). The node found there is compared
   * by type, not identity: an equal node from a collaborative re-render keeps this view without an update() call.
   */
  private position(): number | null {
    if (!this.editor.isEditable || this.destroyed) return null;
    const pos = this.getPos();
    if (typeof pos !== 'number') return null;
    return this.editor.state.doc.nodeAt(pos)?.type === this.node.type ? pos : null;
  }

  private deleteBlock(): void {
    const pos = this.position();
    if (pos === null) return;
    this.editor.view.dispatch(this.editor.state.tr.delete(pos, pos + this.editor.state.doc.nodeAt(pos)!.nodeSize));
  }

  private renderControls(): void {
    for (const [type, b] of this.typeButtons) {
      const active = type === this.config.chartType;
      b.classList.toggle('active', active);
      b.setAttribute('aria-pressed', String(active));
    }
    // Rebuilding the inputs would take the caret out of the one being typed in, so only a change in the number
    // of rows or datasets rebuilds them; otherwise values are copied into the inputs not being edited.
    const shape = `${this.config.data.labels.length}x${this.config.data.datasets.length}`;
    if (shape !== this.shape) {
      this.shape = shape;
      this.buildDatasets();
      this.buildTable();
    }
    this.syncInputs();
  }

  private buildDatasets(): void {
    const { datasets } = this.config.data;
    this.datasetsBox.replaceChildren(
      ...datasets.map((_, i) => {
        const row = element('div', 'chart-dataset-row');
        const name = element('input', 'chart-dataset-name');
        name.type = 'text';
        name.placeholder = 'Dataset name';
        name.setAttribute('data-dataset', String(i));
        name.setAttribute('aria-label', `Dataset ${i + 1} name`);
        name.addEventListener('input', () => this.change(setDatasetName(this.config, i, name.value)));
        name.addEventListener('blur', () => this.syncInputs());
        row.append(element('label', 'chart-dataset-label', `Dataset ${i + 1}:`), name);
        if (datasets.length > 1) row.append(button('chart-dataset-remove', 'Remove', () => this.change(removeDataset(this.config, i))));
        return row;
      }),
    );
  }

  private buildTable(): void {
    const { labels, datasets } = this.config.data;
    const head = element('thead');
    const headRow = element('tr');
    headRow.append(element('th', undefined, 'Label'), ...datasets.map(() => element('th', 'chart-dataset-heading')));
    headRow.append(element('th'));
    head.append(headRow);
    const body = element('tbody');
    labels.forEach((_, row) => {
      const tr = element('tr');
      const label = element('input', 'chart-label-input');
      label.type = 'text';
      label.setAttribute('aria-label', `Label ${row + 1}`);
      label.addEventListener('input', () => this.change(setLabel(this.config, row, label.value)));
      label.addEventListener('blur', () => this.syncInputs());
      const labelCell = element('td');
      labelCell.append(label);
      tr.append(labelCell);
      datasets.forEach((_, d) => {
        const value = element('input', 'chart-value-input');
        value.type = 'number';
        value.setAttribute('data-row', String(row));
        value.setAttribute('data-dataset', String(d));
        value.setAttribute('aria-label', `Row ${row + 1}, dataset ${d + 1}`);
        value.addEventListener('input', () => this.change(setValue(this.config, row, d, value.value)));
        value.addEventListener('blur', () => this.syncInputs());
        const cell = element('td');
        cell.append(value);
        tr.append(cell);
      });
      const removeCell = element('td');
      const remove = button('chart-row-remove', '-', () => this.change(removeRow(this.config, row)));
      remove.title = 'Remove row';
      remove.setAttribute('aria-label', 'Remove row');
      removeCell.append(remove);
      tr.append(removeCell);
      body.append(tr);
    });
    this.table.replaceChildren(head, body);
  }

  /** Copies the config into every input except the one being typed in (it shows exactly what the user typed). */
  private syncInputs(): void {
    const active = this.dom.ownerDocument.activeElement;
    const put = (input: HTMLInputElement, value: string) => {
      if (input !== active && input.value !== value) input.value = value;
    };
    const { labels, datasets } = this.config.data;
    put(this.titleInput, this.config.title);
    this.datasetsBox.querySelectorAll<HTMLInputElement>('input.chart-dataset-name').forEach((input, i) => put(input, datasets[i]?.name ?? ''));
    this.table.querySelectorAll<HTMLElement>('th.chart-dataset-heading').forEach((th, i) => {
      if (datasets[i]) th.textContent = datasetDisplayName(datasets[i], i);
    });
    this.table.querySelectorAll<HTMLInputElement>('input.chart-label-input').forEach((input, i) => put(input, labels[i] ?? ''));
    this.table.querySelectorAll<HTMLInputElement>('input.chart-value-input').forEach((input) => {
      const value = datasets[Number(input.dataset.dataset)]?.values[Number(input.dataset.row)] ?? 0;
      put(input, String(value));
    });
    const removeButtons = this.table.querySelectorAll<HTMLButtonElement>('button.chart-row-remove');
    removeButtons.forEach((b) => (b.disabled = labels.length <= 1));
  }

  private applySize(): void {
    const { width, height } = displaySize(this.node);
    this.frame.style.width = width === null ? '100%' : `${width}px`;
    this.frame.style.height = `${height}px`;
    this.chart?.resize({ width: width ?? 'auto', height });
  }

  private draw(): void {
    if (this.chart) {
      this.paint(this.chart);
      return;
    }
    if (this.loading) return;
    this.loading = true;
    loadChartRenderer().then(
      ({ init }) => {
        this.loading = false;
        if (this.destroyed) return;
        const { width, height } = displaySize(this.node);
        this.canvas.classList.remove('chart-load-error');
        this.canvas.textContent = '';
        let theme = this.themeName();
        this.chart = init(this.canvas, theme, { renderer: 'svg', width: width ?? undefined, height });
        this.paint(this.chart);
        // The interface switches between light and dark by a class on the root element; the chart's text and axes
        // follow it (the series keep their own colours).
        this.themeWatch = new MutationObserver(() => {
          const next = this.themeName();
          if (next === theme || !this.chart) return;
          theme = next;
          this.chart.setTheme(next);
        });
        this.themeWatch.observe(this.dom.ownerDocument.documentElement, { attributes: true, attributeFilter: ['class'] });
        // A chart without a width follows the page; the observer exists only in real browsers.
        if (typeof ResizeObserver !== 'undefined') {
          this.observer = new ResizeObserver(() => {
            if (displaySize(this.node).width === null) this.chart?.resize({ width: 'auto', height: displaySize(this.node).height });
          });
          this.observer.observe(this.frame);
        }
      },
      (error: unknown) => {
        this.loading = false;
        if (this.destroyed) return;
        console.error('❌ [ChartBlock] Chart renderer failed to load:', error);
        this.canvas.classList.add('chart-load-error');
        this.canvas.textContent = 'The chart could not be drawn. Reload the page to try again.';
      },
    );
  }

  private themeName(): 'dark' | 'default' {
    return this.dom.ownerDocument.documentElement.classList.contains('dark') ? 'dark' : 'default';
  }

  /**
   * Gives the renderer the current option. A new kind of chart, or a legend coming or going, starts from a clean
   * slate; an edit of the data merges, so the drawing moves from the old values to the new ones instead of
   * replaying its entry animation at every keystroke.
   */
  private paint(chart: ECharts): void {
    const option = buildChartOption(this.config);
    const layout = `${this.config.chartType}:${'legend' in option}`;
    if (layout !== this.painted) chart.setOption(option, { notMerge: true });
    else chart.setOption(option, { replaceMerge: ['series'] });
    this.painted = layout;
    this.canvas.setAttribute('aria-label', this.config.title ? `${this.config.title} (${this.config.chartType} chart)` : `${this.config.chartType} chart`);
  }

  private startResize(event: MouseEvent): void {
    if (event.button !== 0 || !this.editor.isEditable) return;
    event.preventDefault();
    event.stopPropagation();
    this.stopDrag?.();
    const doc = this.dom.ownerDocument;
    const size = displaySize(this.node);
    const start = { width: size.width ?? this.frame.getBoundingClientRect().width, height: size.height };
    const [x0, y0] = [event.clientX, event.clientY];
    let next = resizeChart(start, 0, 0);
    const move = (e: MouseEvent) => {
      next = resizeChart(start, e.clientX - x0, e.clientY - y0);
      this.frame.style.width = `${next.width}px`;
      this.frame.style.height = `${next.height}px`;
      this.chart?.resize(next);
    };
    const up = (e: MouseEvent) => {
      move(e);
      finish();
      // The drag shows live; the document takes the final size once, as one undo step.
      const pos = this.position();
      if (pos === null || (next.width === this.node.attrs.width && next.height === this.node.attrs.height)) {
        this.applySize();
        return;
      }
      this.editor.view.dispatch(this.editor.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, width: next.width, height: next.height }));
    };
    const finish = () => {
      doc.removeEventListener('mousemove', move);
      doc.removeEventListener('mouseup', up);
      this.dom.classList.remove('chart-resizing');
      this.stopDrag = null;
    };
    doc.addEventListener('mousemove', move);
    doc.addEventListener('mouseup', up);
    this.dom.classList.add('chart-resizing');
    this.stopDrag = finish;
  }
}

export const chartNodeView: NodeViewRenderer = ({ node, editor, getPos }) => new ChartBlockView(node as PMNode, editor, getPos as () => number | undefined);
