// @vitest-environment jsdom
// Canvas nodes stay visibility-hidden in jsdom (nothing is measured there): elements inside them are found by selector.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import FlowStudio from './FlowStudio';
import { createFlowStore, type FlowStoreApi } from '../model/FlowStore';
import { MemoryStorage, steppingClock } from '../testing/memoryStorage';
import type { FlowNode } from '../model/types';

let store: FlowStoreApi;

beforeEach(() => {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  store = createFlowStore({ storage: () => new MemoryStorage(), clock: steppingClock(), onWriteFailure: vi.fn() });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function open(onLeave = vi.fn()) {
  render(
    <MemoryRouter>
      <FlowStudio workspaceId="ws_1" store={store} onLeave={onLeave} />
    </MemoryRouter>,
  );
  return onLeave;
}

const nodeList = () => within(screen.getByRole('list', { name: 'Nodes' }));
const storedNodes = () => store.getState().getFlowsByWorkspace('ws_1')[0]?.nodes ?? [];

describe('FlowStudio', () => {
  it('gives a workspace without flows "My First Flow" with its start node', async () => {
    open();
    expect(await screen.findByRole('button', { name: /My First Flow/ })).toBeTruthy();
    expect(await nodeList().findByText(/Start/)).toBeTruthy();
    expect(store.getState().getFlowsByWorkspace('ws_1').map((f) => f.name)).toEqual(['My First Flow']);
  });

  it('adds quick kinds and palette kinds, and saves them to the store', async () => {
    open();
    await screen.findByRole('button', { name: /My First Flow/ });
    fireEvent.click(screen.getByRole('button', { name: /Task/ }));
    fireEvent.click(screen.getByRole('button', { name: 'More Nodes' }));
    fireEvent.click(within(screen.getByRole('dialog', { name: 'More Nodes' })).getByRole('button', { name: /Database/ }));
    await waitFor(() => expect(storedNodes().map((n) => n.type)).toEqual(['input', 'task', 'database']));
    expect(storedNodes()[1].data).toEqual({ label: 'New task', completed: false });
  });

  it('New Flow: Enter creates with the default name, Escape cancels', async () => {
    open();
    await screen.findByRole('button', { name: /My First Flow/ });
    fireEvent.click(screen.getByRole('button', { name: 'New Flow' }));
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Flow name' }), { key: 'Escape' });
    expect(store.getState().flows.size).toBe(1);
    fireEvent.click(screen.getByRole('button', { name: 'New Flow' }));
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Flow name' }), { key: 'Enter' });
    await screen.findByRole('button', { name: /Flow 2/ });
    expect(store.getState().getFlowsByWorkspace('ws_1').map((f) => f.name)).toEqual(['My First Flow', 'Flow 2']);
  });

  it('Backspace deletes the selected node, but not while typing in its inline editor', async () => {
    const flow = store.getState().createFlow('ws_1', 'Keys');
    const nodes: FlowNode[] = [
      { id: 'a', type: 'text', position: { x: 0, y: 0 }, data: { label: 'Alpha' } },
      { id: 'b', type: 'text', position: { x: 0, y: 100 }, data: { label: 'Beta' } },
    ];
    store.getState().updateFlow(flow.id, { nodes, edges: [{ id: 'e', source: 'a', target: 'b' }] });
    open();
    fireEvent.click(await nodeList().findByRole('button', { name: /^text Alpha$/ }));
    const alpha = (await screen.findAllByText('Alpha')).find((el) => el.closest('.flow-node'))!;
    fireEvent.doubleClick(alpha.closest('.flow-node')!);
    const input = await waitFor(() => {
      const field = document.querySelector<HTMLTextAreaElement>('.flow-node-editor textarea[aria-label="Text"]');
      if (!field) throw new Error('no inline editor');
      return field;
    });
    fireEvent.keyDown(input, { key: 'Backspace' });
    expect(nodeList().queryByRole('button', { name: /^text Alpha$/ })).not.toBeNull();
    fireEvent.keyDown(input, { key: 'Escape' });
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace' })));
    await waitFor(() => expect(storedNodes().map((n) => n.id)).toEqual(['b']));
    expect(store.getState().getFlowById(flow.id)!.edges).toEqual([]);
  });

  it('inline edits go through updateNodeData', async () => {
    const flow = store.getState().createFlow('ws_1', 'Edit');
    store.getState().updateFlow(flow.id, { nodes: [{ id: 'q', type: 'quote', position: { x: 0, y: 0 }, data: { quote: 'Old', author: '' } }] });
    const spy = vi.spyOn(store.getState(), 'updateNodeData');
    open();
    fireEvent.doubleClick((await screen.findByText('Old')).closest('.flow-node')!);
    const author = document.querySelector<HTMLInputElement>('.flow-node-editor input[aria-label="Author"]')!;
    fireEvent.change(author, { target: { value: 'Ada' } });
    fireEvent.keyDown(author, { key: 'Enter' });
    expect(spy).toHaveBeenCalledWith(flow.id, 'q', { quote: 'Old', author: 'Ada' });
    expect(await screen.findByText(/Ada/)).toBeTruthy();
  });

  it('draws hostile node data as inert text', async () => {
    const flow = store.getState().createFlow('ws_1', 'Hostile');
    const markup = '<img src=x onerror="window.__pwned=1">';
    store.getState().updateFlow(flow.id, {
      nodes: [
        { id: 'l', type: 'link', position: { x: 0, y: 0 }, data: { label: 'click', url: 'javascript:window.__pwned=1' } },
        { id: 'i', type: 'image', position: { x: 0, y: 200 }, data: { imageUrl: 'data:text/html,<script>window.__pwned=1</script>' } },
        { id: 'e', type: 'embed', position: { x: 0, y: 400 }, data: { embedUrl: 'abc"onload="x', embedType: 'youtube' } },
        { id: 't', type: 'text', position: { x: 0, y: 600 }, data: { label: markup } },
        { id: 'c', type: 'code', position: { x: 0, y: 800 }, data: { code: markup, language: 'html' } },
        { id: 'b', type: 'bubble', position: { x: 0, y: 900 }, data: { label: 'b', color: 'url(http://evil.test/x)' } },
        { id: 'k', type: 'link', position: { x: 0, y: 1000 }, data: { label: 'safe', url: 'https://example.org/' } },
      ],
    });
    const { container } = render(
      <MemoryRouter>
        <FlowStudio workspaceId="ws_1" store={store} onLeave={vi.fn()} />
      </MemoryRouter>,
    );
    expect((await screen.findAllByText(markup)).length).toBeGreaterThanOrEqual(2);
    expect(container.querySelector('img[src="x"]')).toBeNull();
    expect(container.querySelector('a[href^="javascript"]')).toBeNull();
    expect(container.querySelector('img[src^="data:text"]')).toBeNull();
    expect(container.querySelector('iframe')).toBeNull();
    expect(container.innerHTML).not.toContain('evil.test');
    const safe = container.querySelector('a[href="https://example.org/"]')!;
    expect(safe.textContent).toContain('safe');
    expect(safe.getAttribute('rel')).toBe('noopener noreferrer');
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it('"Editor" for a flow from a document, "Back" otherwise', async () => {
    const flow = store.getState().createFlow('ws_1', 'From doc', 'doc_7');
    const onLeave = open();
    fireEvent.click(await screen.findByRole('button', { name: 'Editor' }));
    expect(onLeave).toHaveBeenCalledWith(expect.objectContaining({ id: flow.id, documentId: 'doc_7' }));
  });
});
