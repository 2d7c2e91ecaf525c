// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { InsertDiagramDialog, PREVIEW_DELAY_MS } from './InsertDiagramDialog';
import { currentDiagramConfig, setDiagramEngineLoader } from './renderer';
import { DIAGRAM_TEMPLATES } from './templates';
import { createTestEngine, settle } from './testEngine';

let test: ReturnType<typeof createTestEngine>;
const inserted: string[] = [];

function Harness({ initiallyOpen = true }: { initiallyOpen?: boolean }) {
  const [open, setOpen] = useState(initiallyOpen);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open dialog
      </button>
      <InsertDiagramDialog open={open} onOpenChange={setOpen} onInsert={(code) => inserted.push(code)} />
    </>
  );
}

const codeArea = () => screen.getByPlaceholderText('Edit mermaid diagram code...') as HTMLTextAreaElement;
const insertButton = () => screen.getByRole('button', { name: 'Insert Diagram' }) as HTMLButtonElement;
const themeSelect = () => screen.getByLabelText('Theme') as HTMLSelectElement;
const layoutSelect = () => screen.getByLabelText('Layout') as HTMLSelectElement;
const pressed = () => Array.from(document.querySelectorAll('.diagram-template[aria-pressed="true"]')).map((el) => el.getAttribute('data-template-id'));

async function waitPreview(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(PREVIEW_DELAY_MS);
  });
}

async function finish(index: number, result: string | Error = '<svg width="200" height="100"><g class="node"></g></svg>'): Promise<void> {
  await act(async () => {
    if (result instanceof Error) test.pending[index].reject(result);
    else test.pending[index].resolve(result);
    await settle();
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  test = createTestEngine();
  inserted.length = 0;
  setDiagramEngineLoader(async () => test.engine);
});

afterEach(async () => {
  cleanup();
  for (const render of test.pending) render.resolve();
  await settle();
  setDiagramEngineLoader(null);
  vi.useRealTimers();
});

describe('Insert Diagram dialog', () => {
  it('opens with its title, the first template selected and its code, and configures the renderer for the dialog', async () => {
    render(<Harness />);
    expect(screen.getByRole('dialog', { name: 'Insert Diagram' })).toBeTruthy();
    expect(screen.getByText('Choose a template or paste Mermaid code')).toBeTruthy();
    expect(pressed()).toEqual(['flowchart-basic']);
    expect(codeArea().value).toBe(DIAGRAM_TEMPLATES[0].code);
    expect(DIAGRAM_TEMPLATES.map((t) => t.name)).toEqual([
      'Flowchart', 'Horizontal Flow', 'Sequence Diagram', 'Class Diagram', 'State Diagram', 'ER Diagram', 'Pie Chart',
      'Gantt Chart', 'User Journey', 'Mindmap', 'Git Graph', 'Quadrant Chart', 'Timeline',
    ]);
    expect(currentDiagramConfig()).toMatchObject({ theme: 'base', securityLevel: 'strict', flowchart: { useMaxWidth: false, htmlLabels: true, curve: 'basis' } });
    expect([themeSelect().value, layoutSelect().value]).toEqual(['default', 'dagre']);
  });

  it('previews 300 ms after the last change, with the directive prefix, and fits the drawing to the pane', async () => {
    render(<Harness />);
    fireEvent.change(codeArea(), { target: { value: 'flowchart LR\n  A --> B' } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(200);
    });
    fireEvent.change(themeSelect(), { target: { value: 'dark' } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PREVIEW_DELAY_MS - 1);
    });
    expect(test.pending).toHaveLength(0);
    await waitPreview();
    expect(test.pending).toHaveLength(1);
    expect(test.pending[0].id).toMatch(/^mermaid-preview-\d+$/);
    expect(test.pending[0].text).toBe('%%{init: {"theme":"dark"}}%%\nflowchart LR\n  A --> B');
    await finish(0);
    const svg = screen.getByTestId('diagram-preview').querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 200 100');
    expect(svg.hasAttribute('width') || svg.hasAttribute('height')).toBe(false);
  });

  it.each([
    ['the renderer’s message', new Error('Parse error on line 1'), 'Parse error on line 1'],
    ['a fallback', new Error(''), 'Invalid mermaid syntax'],
  ])('shows a failed preview with %s and empties the pane', async (_name, failure, message) => {
    render(<Harness />);
    await waitPreview();
    await finish(0);
    expect(screen.getByTestId('diagram-preview').querySelector('svg')).not.toBeNull();
    fireEvent.change(codeArea(), { target: { value: 'flowchart TD\n  A -->' } });
    await waitPreview();
    await finish(1, failure);
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(screen.getByTestId('diagram-preview').querySelector('svg')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Sequence Diagram/ }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(codeArea().value.startsWith('sequenceDiagram')).toBe(true);
    expect(pressed()).toEqual(['sequence']);
  });

  it.each([
    ['nested under config', '---\nconfig:\n  theme: forest\n  layout: elk\n---\nflowchart LR\n  A --> B', 'forest', 'elk'],
    ['flat with quotes', "---\ntitle: Plan\ntheme: 'neutral'\n---\nflowchart LR\n  A --> B", 'neutral', 'dagre'],
    ['unknown theme left alone', '---\ntheme: sparkly\nlayout: elk\n---\nflowchart LR\n  A --> B', 'default', 'elk'],
  ])('takes theme and layout from front matter (%s) and strips the block', (_name, pasted, theme, layout) => {
    render(<Harness />);
    fireEvent.change(codeArea(), { target: { value: pasted } });
    expect(codeArea().value).toBe('flowchart LR\n  A --> B');
    expect([themeSelect().value, layoutSelect().value]).toEqual([theme, layout]);
  });

  it.each([
    ['default', 'dagre', ''],
    ['forest', 'dagre', '%%{init: {"theme":"forest"}}%%\n'],
    ['default', 'elk', '%%{init: {"flowchart":{"layout":"elk"}}}%%\n'],
    ['dark', 'elk', '%%{init: {"theme":"dark","flowchart":{"layout":"elk"}}}%%\n'],
  ])('inserts the cleaned code with theme %s and layout %s, then closes', (theme, layout, prefix) => {
    render(<Harness />);
    fireEvent.change(codeArea(), { target: { value: 'Here it is:\nflowchart TD\n  A --> B\ntitle: x\n' } });
    fireEvent.change(themeSelect(), { target: { value: theme } });
    fireEvent.change(layoutSelect(), { target: { value: layout } });
    fireEvent.click(insertButton());
    expect(inserted).toEqual([`${prefix}flowchart TD\n  A --> B`]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('disables Insert Diagram while the code is blank', () => {
    render(<Harness />);
    expect(insertButton().disabled).toBe(false);
    fireEvent.change(codeArea(), { target: { value: '  \n ' } });
    expect(insertButton().disabled).toBe(true);
    expect(screen.getByText('Select a template to see preview')).toBeTruthy();
    fireEvent.click(insertButton());
    expect(inserted).toEqual([]);
  });

  it('forgets template, code, theme, layout and error when closed', async () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: /Pie Chart/ }));
    fireEvent.change(codeArea(), { target: { value: 'pie\n  "a" : ' } });
    fireEvent.change(themeSelect(), { target: { value: 'dark' } });
    fireEvent.change(layoutSelect(), { target: { value: 'elk' } });
    await waitPreview();
    await finish(0, new Error('Parse error'));
    expect(screen.getByRole('alert')).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'open dialog' }));
    expect(pressed()).toEqual(['flowchart-basic']);
    expect(codeArea().value).toBe(DIAGRAM_TEMPLATES[0].code);
    expect([themeSelect().value, layoutSelect().value]).toEqual(['default', 'dagre']);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
