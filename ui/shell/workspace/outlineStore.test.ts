import { beforeEach, describe, expect, it } from 'vitest';
import { useOutlineStore } from './outlineStore';

const store = () => useOutlineStore.getState();

beforeEach(() => useOutlineStore.setState({ documentId: null, headings: [], active: null, view: null, navigate: null, addHeading: null }));

describe('outline store: the editor page view', () => {
  it('keeps the reported view while the same document reports its headings and actions', () => {
    store().setView('doc_a', 'markdown');
    store().setHeadings('doc_a', ['# One']);
    store().setNavigate('doc_a', { navigate: () => {}, addHeading: () => {} });
    expect(store()).toMatchObject({ documentId: 'doc_a', view: 'markdown', headings: ['# One'] });
    store().setView('doc_a', 'split');
    expect(store().view).toBe('split');
  });

  it.each([
    ['headings', () => store().setHeadings('doc_b', ['# Two'])],
    ['actions', () => store().setNavigate('doc_b', { navigate: () => {}, addHeading: () => {} })],
  ])("another document's %s drop the previous document's view", (_, report) => {
    store().setView('doc_a', 'markdown');
    report();
    expect(store()).toMatchObject({ documentId: 'doc_b', view: null });
  });

  it("another document's view replaces the previous document's outline", () => {
    store().setHeadings('doc_a', ['# One']);
    store().setActive('doc_a', 'One');
    store().setView('doc_b', 'wysiwyg');
    expect(store()).toMatchObject({ documentId: 'doc_b', headings: [], active: null, view: 'wysiwyg' });
  });
});
