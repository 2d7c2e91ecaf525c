// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { DocumentRecord } from '../../data/records';
import { replaceFragmentWithHtml } from '../../editor/core/fragmentContent';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { CONTENT_FRAGMENT, yjsToMarkdown } from '../../markdown/yjs';
import { MindmapGenerator } from '../model/MindmapGenerator';
import type { CanvasNode } from '../model/types';
import { MERGE_VERSION_COMMENT, mergeBackIntoDocument, readDocumentMarkdown, saveMindmapToDocument, type StudioDocuments } from './documentBridge';

const TEXT = '# Plan\n\nIntro paragraph.\n\n## Setup\n\nInstall it:\n\n```sh\n# not a heading\nmake\n```\n\n## Usage\n\nUse it.';

function openDoc(markdown: string) {
  const ydoc = new Y.Doc();
  if (markdown) replaceFragmentWithHtml(ydoc.getXmlFragment(CONTENT_FRAGMENT), markdownToHtml(markdown), 'test');
  const manager = {
    getDocument: vi.fn(() => ({ ydoc })),
    ensureLoadedFromStorage: vi.fn(async () => ({ ydoc })),
    releaseDocument: vi.fn(),
  };
  return { ydoc, manager: manager as never as Parameters<typeof mergeBackIntoDocument>[2]['manager'], raw: manager };
}

function documents(record: Partial<DocumentRecord> | undefined): StudioDocuments & { updateDocument: ReturnType<typeof vi.fn> } {
  return {
    getDocument: vi.fn(async () => (record ? ({ id: 'doc_1', type: 'markdown', content: 'stale', metadata: {}, ...record } as DocumentRecord) : undefined)),
    updateDocument: vi.fn(async () => undefined),
  };
}

const canvasOf = (markdown: string): CanvasNode[] =>
  new MindmapGenerator().generateFromHeadings(markdown).nodes.map((n) => ({ id: n.id, type: 'mindNode', position: { x: 0, y: 0 }, data: { label: n.text, level: n.level, lineNumber: n.lineNumber } }));

describe('document bridge', () => {
  it('reads the collaborative text, not the stale record', async () => {
    const { manager, raw } = openDoc(TEXT);
    const text = await readDocumentMarkdown('doc_1', { documents: documents({ content: 'stale' }), manager });
    expect(text).toContain('## Setup');
    expect(raw.releaseDocument).toHaveBeenCalledTimes(1);
  });

  it('Back renames a heading in place in the collaborative document and keeps a version first', async () => {
    const { ydoc, manager } = openDoc(TEXT);
    const source = yjsToMarkdown(ydoc);
    const nodes = canvasOf(source).map((n) => (n.data.label === 'Setup' ? { ...n, data: { ...n.data, label: 'Installation' } } : n));
    // Text typed in the editor after the studio opened.
    replaceFragmentWithHtml(ydoc.getXmlFragment(CONTENT_FRAGMENT), markdownToHtml(`${source}\n\nTyped later.`), 'test');
    const before = yjsToMarkdown(ydoc);
    const createVersion = vi.fn(async () => 1);
    const outcome = await mergeBackIntoDocument('doc_1', { source, nodes, edges: [] }, { documents: documents({}), manager, createVersion });
    expect(outcome).toEqual({ kind: 'merged', changed: true });
    expect(createVersion).toHaveBeenCalledWith('doc_1', before, MERGE_VERSION_COMMENT);
    const after = yjsToMarkdown(ydoc);
    expect(after).toBe(before.replace('## Setup', '## Installation'));
    expect(after).toContain('# not a heading');
    expect(after).toContain('Typed later.');
  });

  it.each([
    ['a deleted document', undefined, { kind: 'deleted' }],
    ['a map document', { type: 'mindmap' as const, content: '{"nodes": []}' }, { kind: 'map-document' }],
  ])('Back leaves %s alone', async (_name, record, expected) => {
    const { ydoc, manager } = openDoc(TEXT);
    const before = yjsToMarkdown(ydoc);
    const createVersion = vi.fn(async () => 1);
    expect(await mergeBackIntoDocument('doc_1', { source: TEXT, nodes: [], edges: [] }, { documents: documents(record), manager, createVersion })).toEqual(expected);
    expect(yjsToMarkdown(ydoc)).toBe(before);
    expect(createVersion).not.toHaveBeenCalled();
  });

  it('saving never re-creates a deleted document', async () => {
    const gone = documents(undefined);
    expect(await saveMindmapToDocument('doc_1', { nodes: [], edges: [], title: 't', savedAt: '' }, { documents: gone })).toBe('deleted');
    expect(gone.updateDocument).not.toHaveBeenCalled();
    const present = documents({ metadata: { other: 1 } });
    expect(await saveMindmapToDocument('doc_1', { nodes: [], edges: [], title: 't', savedAt: 'x' }, { documents: present })).toBe('saved');
    expect(present.updateDocument).toHaveBeenCalledWith('doc_1', { metadata: { other: 1, mindmapData: { nodes: [], edges: [], title: 't', savedAt: 'x' } } });
  });
});
