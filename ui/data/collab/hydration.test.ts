import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { bytesToBase64 } from './base64';
import { YjsHydration } from './hydration';
import { YjsDocumentManager, type LiveConnection } from './yjsDocumentManager';

let counter = 0;
const freshUuid = () => `11111111-2222-4333-8444-${String(Date.now() % 1e6).padStart(6, '0')}${String(counter++).padStart(6, '0')}`;

let manager: YjsDocumentManager;
let hydration: YjsHydration;
let markDirty: ReturnType<typeof vi.fn<(id: string) => unknown>>;

beforeEach(() => {
  markDirty = vi.fn<(id: string) => unknown>();
  manager = new YjsDocumentManager({ markDirty, sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  hydration = new YjsHydration({ manager });
});

afterEach(() => {
  manager.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function stateWithParagraph(text: string): string {
  const doc = new Y.Doc();
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(text)]);
  doc.getXmlFragment('content').insert(0, [paragraph]);
  return bytesToBase64(Y.encodeStateAsUpdate(doc));
}

async function storeContent(id: string, text: string): Promise<void> {
  const entry = manager.getDocument(id);
  await entry.indexeddbProvider.whenSynced;
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(text)]);
  entry.ydoc.getXmlFragment('content').insert(0, [paragraph]);
  await entry.indexeddbProvider.whenPersisted();
  manager.destroyDocument(id);
}

describe('hydrateDocument', () => {
  it('changes nothing when the local database already holds content', async () => {
    const id = freshUuid();
    await storeContent(id, 'local words');
    // Hydration gives the database half a second before treating it as empty. On a
    // busy machine opening it can take longer; this test is about a database that
    // has answered, so that half second stands still (IndexedDB's own scheduling,
    // setImmediate, stays real).
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await hydration.hydrateDocument('doc_' + id, '# Other', stateWithParagraph('service words'));
    const entry = manager.getDocumentInstance(id)!;
    expect(entry.ydoc.getXmlFragment('content').toString()).toBe('<paragraph>local words</paragraph>');
    expect(entry.ydoc.getText('_init_markdown').toString()).toBe('');
    expect(manager.getRefCount(id)).toBe(0);
  });

  it('waits for a slow database instead of filling over the content it loads', async () => {
    const id = freshUuid();
    await storeContent(id, 'local words');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const cases = [
      { markdown: '# Other', state: null },
      { markdown: '# Other', state: stateWithParagraph('service words') },
    ];
    for (const { markdown, state } of cases) {
      const done = hydration.hydrateDocument('doc_' + id, markdown, state);
      // The half second passes before the database can answer (its work is scheduled with setImmediate).
      vi.advanceTimersByTime(500);
      await done;
      const entry = manager.getDocumentInstance(id)!;
      expect(entry.isInitialized).toBe(false);
      await entry.indexeddbProvider.whenSynced;
      expect(entry.ydoc.getXmlFragment('content').toString()).toBe('<paragraph>local words</paragraph>');
      expect(entry.ydoc.getText('_init_markdown').toString()).toBe('');
      expect(manager.getRefCount(id)).toBe(0);
      manager.destroyDocument(id);
    }
  });

  it('fills a slow but empty database once it has answered', async () => {
    const id = freshUuid();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const done = hydration.hydrateDocument(id, '# Late', null);
    vi.advanceTimersByTime(500);
    await done;
    const entry = manager.getDocumentInstance(id)!;
    expect(entry.ydoc.getText('_init_markdown').toString()).toBe('');
    await entry.indexeddbProvider.whenSynced;
    expect(entry.ydoc.getText('_init_markdown').toString()).toBe(markdownToHtml('# Late'));
  });

  it('falls back to the Markdown when the state cannot be decoded', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const id = freshUuid();
    const markdown = '# Title\n\nSome **bold** text.';
    await hydration.hydrateDocument('doc_' + id, markdown, '@@ not base64 @@');
    const entry = manager.getDocumentInstance(id)!;
    expect(entry.ydoc.getText('_init_markdown').toString()).toBe(markdownToHtml(markdown));
    expect(entry.ydoc.getXmlFragment('content').length).toBe(0);
    expect(warn.mock.calls[0][0]).toBe('⚠️ [YjsHydration] Binary failed, falling back to markdown:');
  });

  it('falls back to the Markdown when decoded bytes are not an update', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const id = freshUuid();
    await hydration.hydrateDocument(id, 'plain', bytesToBase64(new Uint8Array([200, 1, 255, 7, 42, 13])));
    expect(manager.getDocumentInstance(id)!.ydoc.getText('_init_markdown').toString()).toBe(markdownToHtml('plain'));
  });

  it('applies a stored state without marking the document dirty', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const id = freshUuid();
    const done = hydration.hydrateDocument(id, '# Ignored', stateWithParagraph('from state'));
    await vi.advanceTimersByTimeAsync(600);
    await done;
    const entry = manager.getDocumentInstance(id)!;
    // Past the half second the fill waits for the database's answer.
    await entry.indexeddbProvider.whenSynced;
    expect(entry.ydoc.getXmlFragment('content').toString()).toBe('<paragraph>from state</paragraph>');
    expect(entry.ydoc.getText('_init_markdown').toString()).toBe('');
    await vi.advanceTimersByTimeAsync(2000);
    expect(markDirty).not.toHaveBeenCalled();
  });

  it('does nothing without Markdown or state, and never twice', async () => {
    const id = freshUuid();
    await hydration.hydrateDocument(id, '', null);
    expect(manager.getDocumentInstance(id)!.ydoc.getText('_init_markdown').length).toBe(0);
    await hydration.hydrateDocument(id, 'first', null);
    await hydration.hydrateDocument(id, 'second', null);
    expect(manager.getDocumentInstance(id)!.ydoc.getText('_init_markdown').toString()).toBe(markdownToHtml('first'));
  });

  it('skips a document whose live connection already brought content', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const connection: LiveConnection = { destroy: () => {} };
    manager.configure({ openConnection: () => connection });
    const id = freshUuid();
    const entry = manager.getDocument(id, { enableWebSocket: true, isAuthenticated: true });
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText('live')]);
    entry.ydoc.getXmlFragment('content').insert(0, [paragraph]);
    await hydration.hydrateDocument(id, '# md', null, true);
    expect(entry.ydoc.getText('_init_markdown').length).toBe(0);
    expect(manager.getRefCount(id)).toBe(1);
  });

  it('logs a converter failure and still releases the document', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = new YjsHydration({
      manager,
      markdownToHtml: () => {
        throw new Error('converter down');
      },
    });
    const id = freshUuid();
    await failing.hydrateDocument(id, 'text', null);
    expect(error.mock.calls[0][0]).toBe('❌ [YjsHydration] Failed:');
    expect(manager.getRefCount(id)).toBe(0);
  });
});
