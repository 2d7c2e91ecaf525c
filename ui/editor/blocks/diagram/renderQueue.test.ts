// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createTestEngine, settle } from './testEngine';
import { currentDiagramConfig, configureDiagramRenderer, INSERT_DIALOG_CONFIG, MERMAID_BASE_CONFIG, setDiagramEngineLoader } from './renderer';
import { isModuleLoadFailure, newRenderId, renderDiagram } from './renderQueue';

let test: ReturnType<typeof createTestEngine>;
beforeEach(() => {
  test = createTestEngine();
  setDiagramEngineLoader(async () => test.engine);
});
afterEach(async () => {
  // The queue is shared: a render a failed test left open would hold up the next test.
  for (const render of test.pending) render.resolve();
  await settle();
  setDiagramEngineLoader(null);
  document.body.replaceChildren();
});

describe('render queue', () => {
  it('draws one diagram at a time, in request order, whatever order the renderer would finish in', async () => {
    const done: string[] = [];
    const first = renderDiagram('r1', 'graph TD\nA').then((svg) => done.push(`r1 ${svg.includes('r1')}`));
    const second = renderDiagram('r2', 'graph TD\nB').then((svg) => done.push(`r2 ${svg.includes('r2')}`));
    await settle();
    expect(test.pending.map((p) => p.id)).toEqual(['r1']);
    test.pending[0].resolve();
    await first;
    await settle();
    expect(test.pending.map((p) => p.id)).toEqual(['r1', 'r2']);
    test.pending[1].resolve();
    await second;
    expect(done).toEqual(['r1 true', 'r2 true']);
    expect(test.maxActive).toBe(1);
  });

  it('removes what a failed render left in the page and goes on with the next one', async () => {
    const bystander = document.createElement('div');
    bystander.id = 'mine';
    document.body.append(bystander);
    const failed = renderDiagram('bad', 'graph TD\nA-->');
    const next = renderDiagram('good', 'graph TD\nA');
    await settle();
    expect(document.getElementById('dbad')).not.toBeNull();
    test.pending[0].reject(new Error('Parse error on line 2'));
    await expect(failed).rejects.toThrow('Parse error on line 2');
    expect(document.getElementById('dbad')).toBeNull();
    expect(document.getElementById('bad')).toBeNull();
    await settle();
    // Only the next render's own scratch element is in the page now.
    expect(Array.from(document.querySelectorAll('.mermaid svg')).map((el) => el.id)).toEqual(['good']);
    test.pending[1].resolve();
    await expect(next).resolves.toContain('svg');
    expect(document.getElementById('mine')).toBe(bystander);
  });

  it('passes the drawing through the diagram gate', async () => {
    const run = renderDiagram('x1', 'graph TD');
    await settle();
    test.pending[0].resolve('<svg id="x1"><foreignObject><div><img src=x onerror="alert(1)"><span>Label</span></div></foreignObject></svg>');
    const svg = await run;
    expect(svg).toContain('Label');
    expect(svg).not.toMatch(/onerror|<img/);
  });

  it('loads the renderer again after a failed load', async () => {
    let calls = 0;
    setDiagramEngineLoader(async () => {
      calls++;
      if (calls === 1) throw new TypeError('Failed to fetch dynamically imported module: /assets/mermaid.js');
      return test.engine;
    });
    await expect(renderDiagram('a', 'graph TD')).rejects.toThrow(/dynamically imported/);
    const again = renderDiagram('b', 'graph TD');
    await settle();
    test.pending[0].resolve();
    await expect(again).resolves.toContain('svg');
    expect(calls).toBe(2);
  });

  it('initialises the renderer with the strict configuration, and again only when it changes', async () => {
    const one = renderDiagram('c1', 'graph TD');
    await settle();
    test.pending[0].resolve();
    await one;
    expect(test.configs).toHaveLength(1);
    expect(test.configs[0]).toMatchObject({ startOnLoad: false, securityLevel: 'strict', theme: 'default', suppressErrorRendering: true, themeVariables: { background: 'transparent' } });
    configureDiagramRenderer({ ...INSERT_DIALOG_CONFIG, securityLevel: 'loose', secure: [] } as never);
    const two = renderDiagram('c2', 'graph TD');
    await settle();
    test.pending[1].resolve();
    await two;
    expect(test.configs).toHaveLength(2);
    expect(test.configs[1]).toMatchObject({ theme: 'base', securityLevel: 'strict', flowchart: { useMaxWidth: false, htmlLabels: true, curve: 'basis' }, themeVariables: { fontSize: '16px', fontFamily: 'inherit' } });
    expect((currentDiagramConfig().secure ?? []).slice().sort()).toEqual([...MERMAID_BASE_CONFIG.secure].sort());
  });
});

describe('render ids and failures', () => {
  it('makes ids from a prefix, the time and a random number', () => {
    expect(newRenderId('mermaid')).toMatch(/^mermaid-\d{13}-\d{1,6}$/);
  });

  it.each([
    ['Failed to fetch dynamically imported module: https://x/a.js', true],
    ['error loading dynamically imported module', true],
    ['Importing a module script failed.', true],
    ['IMPORTING A MODULE SCRIPT FAILED', true],
    ['Parse error on line 2', false],
    ['', false],
  ])('"%s" is a renderer load failure: %s', (message, expected) => {
    expect(isModuleLoadFailure(new Error(message))).toBe(expected);
  });
});
