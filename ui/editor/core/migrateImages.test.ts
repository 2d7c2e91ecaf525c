// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { JSONContent } from '@tiptap/core';
import { createDocumentEditor } from './createEditor';
import { migrateInlineImages, scheduleImageMigration } from './migrateImages';
import { ASSET_SCHEME, assetKey } from './assets';

const URI = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==';

afterEach(() => vi.useRealTimers());

function imagesOf(json: JSONContent): string[] {
  return (json.content ?? []).filter((n) => n.type === 'image').map((n) => n.attrs!.src as string);
}

describe('inline image migration', () => {
  it('stores the same image once, points both nodes at it, and keeps other sources', () => {
    const ydoc = new Y.Doc();
    const editor = createDocumentEditor({ ydoc, element: document.createElement('div') });
    editor.commands.setContent(`<img src="${URI}"><p>between</p><img src="${URI}"><img src="https://example.com/a.png">`);
    expect(migrateInlineImages(editor, ydoc)).toBe(2);
    expect(imagesOf(editor.getJSON() as JSONContent)).toEqual([ASSET_SCHEME + assetKey(URI), ASSET_SCHEME + assetKey(URI), 'https://example.com/a.png']);
    expect(Array.from(ydoc.getMap('assets').values())).toEqual([URI]);
    expect(migrateInlineImages(editor, ydoc)).toBe(0);
    editor.destroy();
  });

  it('waits until the editor is editable, with dirty marking suppressed while it runs', async () => {
    vi.useFakeTimers();
    const ydoc = new Y.Doc();
    const editor = createDocumentEditor({ ydoc, element: document.createElement('div'), editable: false });
    editor.commands.setContent(`<img src="${URI}">`);
    const suppress = vi.fn();
    scheduleImageMigration(editor, ydoc, suppress);
    await vi.advanceTimersByTimeAsync(200 + 250 * 3);
    expect(suppress).not.toHaveBeenCalled();
    editor.setEditable(true);
    await vi.advanceTimersByTimeAsync(250);
    expect(suppress.mock.calls).toEqual([[true], [false]]);
    expect(imagesOf(editor.getJSON() as JSONContent)[0].startsWith(ASSET_SCHEME)).toBe(true);
    editor.destroy();
  });
});
