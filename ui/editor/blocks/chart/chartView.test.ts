// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { getInstanceByDom, setPlatformAPI } from 'echarts/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { DEFAULT_CHART, defaultChart, parseChartConfig, type ChartConfig } from './config';
import { insertChartBlock } from './insert';

// jsdom has no canvas to measure text with; a fixed advance keeps the layout deterministic.
setPlatformAPI({ measureText: (text = '') => ({ width: text.length * 7 }) });
// Drawing waits on the lazily loaded renderer; on a busy machine that alone can take seconds.
vi.setConfig({ testTimeout: 60000 });

const makeEditor = setupTestEditors({ attached: true });
afterEach(() => {
  document.body.replaceChildren();
});

interface ChartAttrs {
  config?: string;
  width?: number | null;
  height?: number;
}

/** A document holding one chart; 600 px wide unless given, since jsdom lays nothing out to measure a full width. */
function withChart(attrs: ChartAttrs, editable = true, ydoc = new Y.Doc()): Editor {
  const editor = makeEditor({ ydoc });
  editor.commands.setContent({ type: 'doc', content: [{ type: 'chartBlock', attrs: { width: 600, ...attrs } }, { type: 'paragraph' }] });
  if (!editable) editor.setEditable(false);
  return editor;
}

function chartNode(editor: Editor) {
  let found: { config: string; width: number | null; height: number } | null = null;
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'chartBlock' && !found) found = node.attrs as never;
  });
  return found as { config: string; width: number | null; height: number } | null;
}

function storedConfig(editor: Editor): ChartConfig | null {
  return parseChartConfig(chartNode(editor)?.config);
}

function block(editor: Editor): HTMLElement {
  const el = editor.view.dom.querySelector<HTMLElement>('.chart-block');
  if (!el) throw new Error('no chart block in the editor');
  return el;
}

function buttonByText(root: HTMLElement, text: string): HTMLButtonElement {
  const match = Array.from(root.querySelectorAll('button')).find((b) => b.textContent === text);
  if (!match) throw new Error(`no button "${text}"`);
  return match;
}

function type(input: HTMLInputElement, value: string): void {
  input.focus();
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

async function drawn(editor: Editor): Promise<SVGSVGElement> {
  await vi.waitFor(() => expect(block(editor).querySelector('.chart-canvas svg')).not.toBeNull(), { timeout: 15000, interval: 20 });
  return block(editor).querySelector<SVGSVGElement>('.chart-canvas svg')!;
}

const json = (config: ChartConfig) => JSON.stringify(config);

describe('chart block toolbar', () => {
  it('shows the six kinds with the current one active, the edit toggle and delete', () => {
    const editor = withChart({ config: json(defaultChart('area')) });
    const buttons = Array.from(block(editor).querySelectorAll<HTMLButtonElement>('.chart-type-button'));
    expect(buttons.map((b) => b.textContent)).toEqual(['📊 Bar', '📈 Line', '🥧 Pie', '📉 Area', '🔵 Scatter', '🕸️ Radar']);
    expect(buttons.filter((b) => b.classList.contains('active')).map((b) => b.dataset.chartType)).toEqual(['area']);
    expect(buttons.find((b) => b.dataset.chartType === 'area')!.getAttribute('aria-pressed')).toBe('true');
    expect(buttonByText(block(editor), '✏️ Edit Data')).toBeTruthy();
    expect(buttonByText(block(editor), '🗑️').getAttribute('aria-label')).toBe('Delete chart');
  });

  it('changing the kind is a transaction on the shared document, seen by a collaborator and undoable', async () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    a.on('update', (update: Uint8Array, origin: unknown) => origin !== 'peer' && Y.applyUpdate(b, update, 'peer'));
    b.on('update', (update: Uint8Array, origin: unknown) => origin !== 'peer' && Y.applyUpdate(a, update, 'peer'));
    // The block arrives from the collaborator, so the only local change to undo is the click below.
    const theirs = withChart({ config: json(defaultChart('bar')) }, true, b);
    const mine = makeEditor({ ydoc: a });
    expect(chartNode(mine)).not.toBeNull();

    buttonByText(block(mine), '🥧 Pie').click();
    expect(storedConfig(mine)?.chartType).toBe('pie');
    expect(storedConfig(theirs)?.chartType).toBe('pie');
    expect(block(theirs).querySelector('.chart-type-button.active')?.getAttribute('data-chart-type')).toBe('pie');

    mine.commands.undo();
    expect(storedConfig(mine)?.chartType).toBe('bar');
    expect(block(theirs).querySelector('.chart-type-button.active')?.getAttribute('data-chart-type')).toBe('bar');
  });

  it('deletes the block and disposes its drawing', async () => {
    const editor = withChart({ config: json(defaultChart()), width: 600 });
    await drawn(editor);
    const instance = getInstanceByDom(block(editor).querySelector<HTMLElement>('.chart-canvas')!)!;
    expect(instance.isDisposed()).toBeFalsy();
    buttonByText(block(editor), '🗑️').click();
    expect(chartNode(editor)).toBeNull();
    expect(instance.isDisposed()).toBe(true);
  });

  it('does nothing in a read-only editor', () => {
    const editor = withChart({ config: json(defaultChart()) }, false);
    const before = chartNode(editor)!.config;
    buttonByText(block(editor), '🥧 Pie').click();
    buttonByText(block(editor), '🗑️').click();
    expect(chartNode(editor)?.config).toBe(before);
  });

  it('inserts a chart of the asked kind at the selection, and none in a read-only editor', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const editor = makeEditor();
    expect(insertChartBlock(editor, 'radar')).toBe(true);
    expect(storedConfig(editor)).toEqual(defaultChart('radar'));
    const readOnly = makeEditor({ editable: false });
    expect(insertChartBlock(readOnly, 'pie')).toBe(false);
    expect(chartNode(readOnly)).toBeNull();
    // The inserted chart is full width; jsdom's zero width draws nothing worth checking, only wait for it.
    await drawn(editor);
    warn.mockRestore();
  });
});

describe('chart data editor', () => {
  function openEditor(config: ChartConfig) {
    const editor = withChart({ config: json(config) });
    const root = block(editor);
    buttonByText(root, '✏️ Edit Data').click();
    const panel = root.querySelector<HTMLElement>('.chart-data-editor')!;
    const headers = () => Array.from(panel.querySelectorAll('thead th')).map((th) => th.textContent);
    const rows = () => Array.from(panel.querySelectorAll('tbody tr'));
    return { editor, root, panel, headers, rows };
  }

  it('opens with the title, one line per dataset and the data table', () => {
    const { root, panel, headers, rows } = openEditor(defaultChart());
    expect(panel.hidden).toBe(false);
    expect(buttonByText(root, '👁️ Preview')).toBeTruthy();
    const title = panel.querySelector<HTMLInputElement>('.chart-title-input')!;
    expect(title.placeholder).toBe('Chart title...');
    expect(title.value).toBe('Chart Title');
    expect(Array.from(panel.querySelectorAll('.chart-dataset-label')).map((l) => l.textContent)).toEqual(['Dataset 1:']);
    expect(panel.querySelector<HTMLInputElement>('.chart-dataset-name')!.placeholder).toBe('Dataset name');
    expect(panel.querySelector('.chart-dataset-remove')).toBeNull();
    expect(headers()).toEqual(['Label', 'Series 1', '']);
    expect(rows().map((r) => r.querySelector<HTMLInputElement>('.chart-label-input')!.value)).toEqual(['Jan', 'Feb', 'Mar', 'Apr', 'May']);
    expect(rows().map((r) => r.querySelector<HTMLInputElement>('.chart-value-input')!.value)).toEqual(['120', '200', '150', '80', '240']);
    const remove = rows()[0].querySelector<HTMLButtonElement>('.chart-row-remove')!;
    expect([remove.textContent, remove.title, remove.getAttribute('aria-label')]).toEqual(['-', 'Remove row', 'Remove row']);

    buttonByText(root, '👁️ Preview').click();
    expect(panel.hidden).toBe(true);
    expect(buttonByText(root, '✏️ Edit Data')).toBeTruthy();
  });

  it('adds rows as "Item <n>" and datasets as "Series <n>", with zeros', () => {
    const { editor, root, panel, headers, rows } = openEditor(defaultChart());
    buttonByText(root, '+ Add Row').click();
    expect(storedConfig(editor)!.data.labels).toEqual(['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Item 6']);
    expect(storedConfig(editor)!.data.datasets[0].values).toEqual([120, 200, 150, 80, 240, 0]);
    expect(rows()).toHaveLength(6);
    expect(rows()[5].querySelector<HTMLInputElement>('.chart-label-input')!.value).toBe('Item 6');

    buttonByText(root, '+ Add Dataset').click();
    expect(storedConfig(editor)!.data.datasets[1]).toEqual({ name: 'Series 2', values: [0, 0, 0, 0, 0, 0] });
    expect(headers()).toEqual(['Label', 'Series 1', 'Series 2', '']);
    expect(Array.from(panel.querySelectorAll('.chart-dataset-label')).map((l) => l.textContent)).toEqual(['Dataset 1:', 'Dataset 2:']);
    expect(panel.querySelectorAll('.chart-dataset-remove')).toHaveLength(2);

    // A dataset without a name is headed by its place.
    type(panel.querySelectorAll<HTMLInputElement>('.chart-dataset-name')[1], '');
    expect(storedConfig(editor)!.data.datasets[1].name).toBe('');
    expect(headers()).toEqual(['Label', 'Series 1', 'Series 2', '']);
    type(panel.querySelectorAll<HTMLInputElement>('.chart-dataset-name')[0], 'Revenue');
    expect(headers()).toEqual(['Label', 'Revenue', 'Series 2', '']);

    buttonByText(panel.querySelectorAll<HTMLElement>('.chart-dataset-row')[0], 'Remove').click();
    expect(storedConfig(editor)!.data.datasets.map((d) => d.name)).toEqual(['']);
    expect(panel.querySelector('.chart-dataset-remove')).toBeNull();
  });

  it.each([
    ['12.5', 12.5],
    ['-4', -4],
    ['abc', 0],
    ['', 0],
  ])('a value typed as %j is stored as %d', (text, value) => {
    const { editor, rows } = openEditor(defaultChart());
    type(rows()[1].querySelector<HTMLInputElement>('.chart-value-input')!, text);
    expect(storedConfig(editor)!.data.datasets[0].values).toEqual([120, value, 150, 80, 240]);
  });

  it('edits labels and the title as they are typed, keeping what is being typed in the focused field', () => {
    const { editor, panel, rows } = openEditor(defaultChart());
    const title = panel.querySelector<HTMLInputElement>('.chart-title-input')!;
    type(title, 'Rev');
    type(title, 'Revenue ');
    expect(storedConfig(editor)!.title).toBe('Revenue ');
    expect(document.activeElement).toBe(title);
    expect(title.value).toBe('Revenue ');
    type(rows()[0].querySelector<HTMLInputElement>('.chart-label-input')!, 'January');
    expect(storedConfig(editor)!.data.labels[0]).toBe('January');
  });

  it('removes a row from every dataset, but never the last one', () => {
    const { editor, rows } = openEditor({ ...defaultChart(), data: { labels: ['a', 'b'], datasets: [{ name: 's', values: [1, 2] }, { name: 't', values: [3, 4] }] } });
    rows()[0].querySelector<HTMLButtonElement>('.chart-row-remove')!.click();
    expect(storedConfig(editor)!.data).toEqual({ labels: ['b'], datasets: [{ name: 's', values: [2] }, { name: 't', values: [4] }] });

    const updates: Uint8Array[] = [];
    const ydoc = (editor.extensionManager.extensions.find((e) => e.name === 'collaboration')!.options as { document: Y.Doc }).document;
    ydoc.on('update', (u: Uint8Array) => updates.push(u));
    const last = rows()[0].querySelector<HTMLButtonElement>('.chart-row-remove')!;
    expect(last.disabled).toBe(true);
    last.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(storedConfig(editor)!.data.labels).toEqual(['b']);
    expect(updates).toEqual([]);
  });
});

describe('a config that cannot be read', () => {
  it('shows the default chart and is replaced only when the user changes the chart', async () => {
    const ydoc = new Y.Doc();
    const editor = withChart({ config: 'not json {', width: 600 }, true, ydoc);
    const updates: Uint8Array[] = [];
    ydoc.on('update', (u: Uint8Array) => updates.push(u));

    await drawn(editor);
    const root = block(editor);
    expect(root.querySelector('.chart-type-button.active')?.getAttribute('data-chart-type')).toBe('bar');
    buttonByText(root, '✏️ Edit Data').click();
    expect(root.querySelector<HTMLInputElement>('.chart-title-input')!.value).toBe(DEFAULT_CHART.title);
    expect(root.querySelector('svg')!.textContent).toContain('Chart Title');
    // Opening the editor and clicking the kind already shown change nothing.
    buttonByText(root, '📊 Bar').click();
    expect(chartNode(editor)!.config).toBe('not json {');
    expect(updates).toEqual([]);

    buttonByText(root, '📈 Line').click();
    expect(storedConfig(editor)).toEqual(defaultChart('line'));
    expect(updates).toHaveLength(1);
  });
});

describe('the drawing follows the stored chart', () => {
  const text = async (editor: Editor) => (await drawn(editor)).textContent ?? '';

  it('redraws across kinds, rows and datasets without stale axes, labels or legends', async () => {
    const editor = withChart({ config: json(defaultChart()) });
    const root = block(editor);
    expect(await text(editor)).toContain('250'); // a value-axis tick of the bar chart
    expect(root.querySelector('.chart-canvas')!.getAttribute('aria-label')).toBe('Chart Title (bar chart)');

    buttonByText(root, '✏️ Edit Data').click();
    root.querySelectorAll<HTMLButtonElement>('.chart-row-remove')[4].click();
    await vi.waitFor(async () => expect(await text(editor)).not.toContain('May'), { timeout: 15000, interval: 20 });
    expect(await text(editor)).toContain('Apr');

    buttonByText(root, '+ Add Dataset').click();
    await vi.waitFor(async () => expect(await text(editor)).toContain('Series 2'), { timeout: 15000, interval: 20 });
    buttonByText(root.querySelectorAll<HTMLElement>('.chart-dataset-row')[1], 'Remove').click();
    // One dataset again: no legend, so neither name is drawn.
    await vi.waitFor(async () => expect(await text(editor)).not.toContain('Series'), { timeout: 15000, interval: 20 });

    buttonByText(root, '🥧 Pie').click();
    await vi.waitFor(async () => expect(await text(editor)).toContain('%'), { timeout: 15000, interval: 20 });
    expect(await text(editor)).not.toContain('250');
    expect(root.querySelector('.chart-canvas')!.getAttribute('aria-label')).toBe('Chart Title (pie chart)');
  });
});

describe('theme', () => {
  afterEach(() => document.documentElement.classList.remove('dark'));

  it('draws its text for the dark interface while the root has the dark class, and back', async () => {
    const editor = withChart({ config: json(defaultChart()) });
    const titleFill = async () => {
      const svg = await drawn(editor);
      const title = Array.from(svg.querySelectorAll('text')).find((t) => t.textContent === 'Chart Title');
      return title?.getAttribute('fill') ?? null;
    };
    const light = await titleFill();
    expect(light).toMatch(/^#|^rgb/);
    document.documentElement.classList.add('dark');
    await vi.waitFor(async () => expect(await titleFill()).not.toBe(light), { timeout: 15000, interval: 20 });
    const dark = await titleFill();
    document.documentElement.classList.remove('dark');
    await vi.waitFor(async () => expect(await titleFill()).toBe(light), { timeout: 15000, interval: 20 });
    expect(dark).not.toBeNull();
  });

  it('starts dark when the interface already is', async () => {
    const light = withChart({ config: json(defaultChart()) });
    const lightSvg = await drawn(light);
    const lightFill = Array.from(lightSvg.querySelectorAll('text')).find((t) => t.textContent === 'Chart Title')!.getAttribute('fill');
    document.documentElement.classList.add('dark');
    const dark = withChart({ config: json(defaultChart()) });
    const darkSvg = await drawn(dark);
    expect(Array.from(darkSvg.querySelectorAll('text')).find((t) => t.textContent === 'Chart Title')!.getAttribute('fill')).not.toBe(lightFill);
  });
});

describe('chart size', () => {
  function drag(editor: Editor, dx: number, dy: number) {
    const handle = block(editor).querySelector<HTMLElement>('.chart-resize-handle')!;
    expect(handle.title).toBe('Drag to resize');
    handle.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, clientX: 500, clientY: 500 }));
    document.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: 500 + dx / 2, clientY: 500 + dy / 2 }));
    document.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, clientX: 500 + dx, clientY: 500 + dy }));
  }

  it.each([
    [-5000, -5000, 240, 160],
    [5000, 5000, 1200, 900],
    [100.4, -20.6, 700, 299],
  ])('dragging the corner by (%d, %d) gives %d × %d', (dx, dy, width, height) => {
    const editor = withChart({ config: json(defaultChart()), width: 600, height: 320 });
    drag(editor, dx, dy);
    expect(chartNode(editor)).toMatchObject({ width, height });
    const frame = block(editor).querySelector<HTMLElement>('.chart-frame')!;
    expect([frame.style.width, frame.style.height]).toEqual([`${width}px`, `${height}px`]);
  });

  it('draws at the stored size, full width without one, and follows a new size', async () => {
    const editor = withChart({ config: json(defaultChart()), width: 500, height: 250 });
    const svg = await drawn(editor);
    expect([svg.getAttribute('width'), svg.getAttribute('height')]).toEqual(['500', '250']);
    editor.commands.command(({ tr }) => {
      tr.setNodeMarkup(0, undefined, { ...chartNode(editor), width: 800, height: 400 });
      return true;
    });
    const resized = block(editor).querySelector('.chart-canvas svg')!;
    expect([resized.getAttribute('width'), resized.getAttribute('height')]).toEqual(['800', '400']);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const full = withChart({ config: json(defaultChart()), width: null });
    expect(block(full).querySelector<HTMLElement>('.chart-frame')!.style.width).toBe('100%');
    expect(block(full).querySelector<HTMLElement>('.chart-frame')!.style.height).toBe('320px');
    await drawn(full);
    warn.mockRestore();
  });

  it('a read-only chart cannot be resized', () => {
    const editor = withChart({ config: json(defaultChart()), width: 600, height: 320 }, false);
    drag(editor, 200, 200);
    expect(chartNode(editor)).toMatchObject({ width: 600, height: 320 });
  });
});

describe('chart text is data', () => {
  it('a hostile title, label or dataset name never becomes an element, in the drawing, the tooltip or the editor', async () => {
    const pwned = vi.fn();
    (window as unknown as { __pwned: () => void }).__pwned = pwned;
    const hostile: ChartConfig = {
      chartType: 'bar',
      title: '<img src=x onerror=window.__pwned()>',
      data: { labels: ['<script>window.__pwned()</script>', 'b'], datasets: [{ name: '<img src=y onerror=window.__pwned()>', values: [1, 2] }] },
    };
    const editor = withChart({ config: json(hostile), width: 600 });
    const svg = await drawn(editor);
    buttonByText(block(editor), '✏️ Edit Data').click();
    const chart = getInstanceByDom(block(editor).querySelector<HTMLElement>('.chart-canvas')!)!;
    chart.dispatchAction({ type: 'showTip', seriesIndex: 0, dataIndex: 0 });
    // With one dataset there is no legend, so the series name appears in the drawing only through the tooltip.
    await vi.waitFor(() => expect(svg.textContent).toContain('<img src=y onerror=window.__pwned()>'), { timeout: 15000, interval: 20 });

    expect(svg.textContent).toContain('<img src=x onerror=window.__pwned()>');
    expect(svg.textContent).toContain('<script>window.__pwned()</script>');
    expect(block(editor).querySelector<HTMLInputElement>('.chart-title-input')!.value).toBe(hostile.title);
    expect(block(editor).querySelector('thead')!.textContent).toContain('<img src=y onerror=window.__pwned()>');
    expect(document.body.querySelectorAll('img, script')).toHaveLength(0);
    expect(pwned).not.toHaveBeenCalled();
  });
});
