import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { ContentAutoSave, type IdleScheduler } from './contentAutoSave';
import { ORIGIN_INITIAL_HYDRATION, ORIGIN_PROVIDER, ORIGIN_REMOTE_PULL, ORIGIN_REST_FALLBACK } from './origins';
import { DIRTY_DEBOUNCE_MS, YjsDocumentManager, type DocumentEntry, type LiveConnection } from './yjsDocumentManager';

// Only the debounce runs on a fake clock: IndexedDB (fake-indexeddb) schedules
// its work with setImmediate, which stays real.
const FAKE_TIMERS: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout'] };

/** Idle callbacks that run only when the test says the page is idle. */
class ManualIdle implements IdleScheduler {
  private readonly queue = new Map<number, () => void>();
  private next = 1;
  requested = 0;
  request(run: () => void): number {
    this.requested++;
    const handle = this.next++;
    this.queue.set(handle, run);
    return handle;
  }
  cancel(handle: unknown): void {
    this.queue.delete(handle as number);
  }
  get waiting(): number {
    return this.queue.size;
  }
  runAll(): void {
    const runs = [...this.queue.values()];
    this.queue.clear();
    for (const run of runs) run();
  }
}

// What the editor's binding gives its transactions: an object of its own.
const EDITOR_ORIGIN = { key: 'y-sync$' };

let counter = 0;
const freshId = () => `22222222-0000-4000-8000-${String(Date.now() % 1e6).padStart(6, '0')}${String(counter++).padStart(6, '0')}`;

let manager: YjsDocumentManager;
let idle: ManualIdle;
let saved: { id: string; markdown: string }[];
let targets: Map<string, string>;
let autoSave: ContentAutoSave;

beforeEach(() => {
  manager = new YjsDocumentManager({ markDirty: () => {}, sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  idle = new ManualIdle();
  saved = [];
  targets = new Map();
  autoSave = new ContentAutoSave(manager, { target: (id) => targets.get(id) ?? null, save: (id, markdown) => void saved.push({ id, markdown }) }, idle);
});

afterEach(() => {
  autoSave.dispose();
  manager.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A document with a heading and an empty paragraph, opened as the editor opens it. */
async function openDocument(options: { live?: LiveConnection } = {}): Promise<{ id: string; entry: DocumentEntry; paragraph: Y.XmlText }> {
  const id = freshId();
  targets.set(id, 'doc_' + id);
  if (options.live) manager.configure({ openConnection: () => options.live! });
  const entry = manager.getDocument(id, options.live ? { enableWebSocket: true, isAuthenticated: true } : {});
  await entry.indexeddbProvider.whenSynced;
  const heading = new Y.XmlElement('heading');
  heading.setAttribute('level', 1 as never);
  heading.insert(0, [new Y.XmlText('Minutes')]);
  const paragraph = new Y.XmlElement('paragraph');
  const text = new Y.XmlText('');
  paragraph.insert(0, [text]);
  // Built as loaded content: suppressed, like the editor's first load.
  manager.setDirtySuppressed(id, true);
  entry.ydoc.transact(() => entry.ydoc.getXmlFragment('content').insert(0, [heading, paragraph]), EDITOR_ORIGIN);
  manager.setDirtySuppressed(id, false);
  return { id, entry, paragraph: text };
}

function typeKeys(entry: DocumentEntry, text: Y.XmlText, keys: string, origin: unknown = EDITOR_ORIGIN): void {
  for (const key of keys) entry.ydoc.transact(() => text.insert(text.length, key), origin);
}

describe('ContentAutoSave', () => {
  it('saves the Markdown once per pause, in idle time, not on the keystrokes', async () => {
    const { id, entry, paragraph } = await openDocument();
    vi.useFakeTimers(FAKE_TIMERS);
    typeKeys(entry, paragraph, 'Agreed');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS - 1);
    expect(idle.requested).toBe(0);
    typeKeys(entry, paragraph, ' today');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS - 1);
    expect(idle.requested).toBe(0);
    vi.advanceTimersByTime(1);
    // The pause asked for idle time; nothing was converted or saved yet.
    expect(idle.waiting).toBe(1);
    expect(saved).toEqual([]);
    idle.runAll();
    expect(saved).toEqual([{ id: 'doc_' + id, markdown: '# Minutes\n\nAgreed today' }]);
    vi.advanceTimersByTime(10 * DIRTY_DEBOUNCE_MS);
    idle.runAll();
    expect(saved).toHaveLength(1);
  });

  it('a keystroke cancels a save still waiting for idle time; the next pause saves the newer text', async () => {
    const { entry, paragraph } = await openDocument();
    vi.useFakeTimers(FAKE_TIMERS);
    typeKeys(entry, paragraph, 'Draft');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    expect(idle.waiting).toBe(1);
    typeKeys(entry, paragraph, 's');
    expect(idle.waiting).toBe(0);
    idle.runAll();
    expect(saved).toEqual([]);
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    idle.runAll();
    expect(saved.map((s) => s.markdown)).toEqual(['# Minutes\n\nDrafts']);
  });

  it('keeps documents apart: each pause saves its own document', async () => {
    const a = await openDocument();
    const b = await openDocument();
    vi.useFakeTimers(FAKE_TIMERS);
    typeKeys(a.entry, a.paragraph, 'one');
    typeKeys(b.entry, b.paragraph, 'two');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    // Typing in one document does not cancel the other's save.
    typeKeys(b.entry, b.paragraph, '!');
    idle.runAll();
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    idle.runAll();
    expect(saved).toEqual([
      { id: 'doc_' + a.id, markdown: '# Minutes\n\none' },
      { id: 'doc_' + b.id, markdown: '# Minutes\n\ntwo!' },
    ]);
  });

  // Changes that bring in content the library already has, or someone else's edits.
  const notLocal: { name: string; origin: (entry: DocumentEntry) => unknown; suppressed?: boolean }[] = [
    { name: 'hydration', origin: () => ORIGIN_INITIAL_HYDRATION },
    { name: 'a pull', origin: () => ORIGIN_REMOTE_PULL },
    { name: 'the provider', origin: () => ORIGIN_PROVIDER },
    { name: 'the REST fallback', origin: () => ORIGIN_REST_FALLBACK },
    { name: 'the live connection', origin: (entry) => entry.websocketProvider },
    { name: 'the local store', origin: (entry) => entry.indexeddbProvider },
    { name: 'a load with dirty marking suppressed', origin: () => EDITOR_ORIGIN, suppressed: true },
  ];
  it.each(notLocal)('never saves for changes made by $name', async ({ origin, suppressed }) => {
    const live: LiveConnection = { destroy: () => {} };
    const { id, entry, paragraph } = await openDocument({ live });
    vi.useFakeTimers(FAKE_TIMERS);
    if (suppressed) manager.setDirtySuppressed(id, true);
    typeKeys(entry, paragraph, 'from elsewhere', origin(entry));
    if (suppressed) manager.setDirtySuppressed(id, false);
    vi.advanceTimersByTime(5 * DIRTY_DEBOUNCE_MS);
    idle.runAll();
    expect(idle.requested).toBe(0);
    expect(saved).toEqual([]);
  });

  it('leaves alone documents the library does not hold, and documents destroyed before idle time', async () => {
    const stranger = await openDocument();
    targets.delete(stranger.id);
    const closed = await openDocument();
    const convert = vi.spyOn(closed.entry.ydoc, 'getXmlFragment');
    vi.useFakeTimers(FAKE_TIMERS);
    typeKeys(stranger.entry, stranger.paragraph, 'x');
    typeKeys(closed.entry, closed.paragraph, 'y');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    manager.destroyDocument(closed.id);
    convert.mockClear();
    idle.runAll();
    expect(saved).toEqual([]);
    expect(convert).not.toHaveBeenCalled();
  });

  it('stops listening when disposed, dropping a save that was waiting', async () => {
    const { entry, paragraph } = await openDocument();
    vi.useFakeTimers(FAKE_TIMERS);
    typeKeys(entry, paragraph, 'late');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    expect(idle.waiting).toBe(1);
    autoSave.dispose();
    expect(idle.waiting).toBe(0);
    typeKeys(entry, paragraph, 'r');
    vi.advanceTimersByTime(DIRTY_DEBOUNCE_MS);
    expect(idle.waiting).toBe(0);
    expect(saved).toEqual([]);
  });
});
