// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { setupTestEditors } from '../testing/editorFixture';
import { SourceSync } from './sourceSync';
import { parseSource, splitTopLevel } from './sourceApply';

vi.mock('../../markdown', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../markdown')>();
  // Pieces holding "BROKEN" make the converter fail the way it reports failures.
  return { ...actual, markdownToHtml: (text: string) => (text.includes('BROKEN') ? actual.ERROR_HTML : actual.markdownToHtml(text)) };
});

const makeEditor = setupTestEditors({ attached: true });
const RED_SPAN = /<span style="color: (#ff0000|rgb\(255, 0, 0\));?">red words<\/span>/;

const paragraphs = Array.from({ length: 30 }, (_, i) => `<p>Paragraph ${i} ${'lorem ipsum dolor sit amet '.repeat(8)}</p>`).join('');
const COLOURED = '<h1>Title</h1><p>Plain <span style="color: #ff0000">red words</span> here</p>' + paragraphs;

function setup(html: string) {
  const ydoc = new Y.Doc();
  const editor = makeEditor({ ydoc });
  editor.commands.setContent(html);
  const flags: boolean[] = [];
  const sync = new SourceSync({ editor, setProgrammatic: (on) => flags.push(on) });
  return { ydoc, editor, sync, flags };
}

describe('keeping the source and the editor in step', () => {
  it('switching back without an edit leaves the document and its colours untouched', () => {
    const { ydoc, editor, sync } = setup(COLOURED);
    sync.regenerate();
    const before = Y.encodeStateVector(ydoc);
    const updates: Uint8Array[] = [];
    ydoc.on('update', (u: Uint8Array) => updates.push(u));
    expect(sync.flush()).toBe(false);
    expect(updates).toEqual([]);
    expect(Y.encodeStateVector(ydoc)).toEqual(before);
    expect(editor.getHTML()).toMatch(RED_SPAN);
  });

  it('a one-word edit writes one block, keeps colours elsewhere and a collaborator’s concurrent edit', () => {
    const { ydoc, editor, sync, flags } = setup(COLOURED);
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(ydoc));
    const source = sync.regenerate();
    expect(source).toContain('Paragraph 20 lorem');

    // A collaborator types into paragraph 5 while our edit is pending.
    const remoteParagraph = other.getXmlFragment('content').get(7) as Y.XmlElement;
    (remoteParagraph.get(0) as Y.XmlText).insert(0, 'REMOTE ');
    const remoteUpdate = Y.encodeStateAsUpdate(other, Y.encodeStateVector(ydoc));

    const updates: Uint8Array[] = [];
    ydoc.on('update', (u: Uint8Array) => updates.push(u));
    sync.input(source.replace('Paragraph 20 lorem', 'Paragraph 20 changed'));
    expect(sync.flush()).toBe(true);
    expect(flags).toEqual([true, false]);

    const written = updates.reduce((n, u) => n + u.length, 0);
    const documentBytes = Y.encodeStateAsUpdate(ydoc).length;
    const blockBytes = 'Paragraph 20 '.length + 'lorem ipsum dolor sit amet '.length * 8;
    expect(written).toBeGreaterThan(0);
    expect(written).toBeLessThan(blockBytes * 2);
    expect(written * 10).toBeLessThan(documentBytes);

    Y.applyUpdate(ydoc, remoteUpdate);
    Y.applyUpdate(other, Y.encodeStateAsUpdate(ydoc, Y.encodeStateVector(other)));
    for (const doc of [ydoc, other]) {
      const text = doc.getXmlFragment('content').toString();
      expect(text).toContain('REMOTE Paragraph 5');
      expect(text).toContain('Paragraph 20 changed');
      expect(text).not.toContain('Paragraph 20 lorem');
    }
    expect(editor.getHTML()).toMatch(RED_SPAN);
  });

  it('keeps the last keystrokes when the page leaves before the pause is over', () => {
    const { editor, sync } = setup('<p>Start</p>');
    const source = sync.regenerate();
    sync.input(source + '\n\nlast words typed');
    expect(editor.getText()).not.toContain('last words typed');
    sync.dispose();
    expect(editor.getText()).toContain('last words typed');
  });

  it('applies after one pause, each keystroke restarting the wait', () => {
    vi.useFakeTimers();
    try {
      const { editor, sync } = setup('<p>Start</p>');
      sync.regenerate();
      sync.input('Start a');
      vi.advanceTimersByTime(200);
      sync.input('Start ab');
      vi.advanceTimersByTime(200);
      expect(editor.getText()).toBe('Start');
      vi.advanceTimersByTime(100);
      expect(editor.getText()).toBe('Start ab');
    } finally {
      vi.useRealTimers();
    }
  });

  it('a piece that fails to convert stays as plain text; the error marker never replaces the document', () => {
    const { editor, sync } = setup('<p>Start</p>');
    sync.regenerate();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    sync.input('# Kept heading\n\nThis BROKEN piece\nhas two lines\n\nLast **bold** paragraph');
    sync.flush();
    errors.mockRestore();
    const html = editor.getHTML();
    expect(html).not.toContain('Error processing content');
    expect(html).toContain('<h1 id="kept-heading">Kept heading</h1>');
    expect(html).toContain('<p>This BROKEN piece</p><p>has two lines</p>');
    expect(html).toContain('<strong>bold</strong>');
  });

  it('clears the document when the source is emptied', () => {
    const { editor, sync } = setup('<p>Some text</p><p>More</p>');
    sync.regenerate();
    sync.input('');
    sync.flush();
    expect(editor.getText()).toBe('');
  });
});

describe('parsing the source', () => {
  const makeSchema = () => makeEditor().schema;
  it.each(['mermaid', 'Mermaid', 'MERMAID'])('a %s fence becomes a diagram block', (info) => {
    const parsed = parseSource(`Before\n\n\`\`\`${info}\ngraph TD; A-->B\n\`\`\`\n\nAfter`, makeSchema());
    const types: string[] = [];
    parsed.content.forEach((n) => types.push(n.type.name));
    expect(types).toEqual(['paragraph', 'mermaid', 'paragraph']);
    expect(parsed.content.child(1).attrs.code).toBe('graph TD; A-->B');
  });

  it('does not unwrap a document wrapped in a markdown fence', () => {
    const parsed = parseSource('```markdown\n# Not a heading\n```', makeSchema());
    expect(parsed.content.childCount).toBe(1);
    expect(parsed.content.child(0).type.name).toBe('codeBlock');
    expect(parsed.content.child(0).textContent).toBe('# Not a heading');
  });

  it('splits top-level pieces at blank lines, keeping fences whole', () => {
    expect(splitTopLevel('a\nb\n\n```\nx\n\ny\n```\n\n\nc')).toEqual(['a\nb', '```\nx\n\ny\n```', 'c']);
  });
});
