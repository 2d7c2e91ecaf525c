// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { common } from 'lowlight';
import { lowlight } from '../../core/extensions';
import { HIGHLIGHT_LANGUAGES, loadGrammars } from './highlighter';
import { copyText } from './copyText';
import { HIGHLIGHT_MAX_CHARS, highlightTokens } from './highlightPlugin';
import { COPIED_ARIA, COPIED_LABEL, COPIED_RESET_MS, COPY_ARIA, COPY_LABEL } from './codeBlockView';
import { LANGUAGE_BADGE_COLORS, languageBadgeColors, languageDisplayName, languageOptions } from './languages';

beforeAll(async () => {
  await loadGrammars();
});

const makeEditor = setupTestEditors({ attached: true });
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete (document as { execCommand?: unknown }).execCommand;
  delete (navigator as { clipboard?: unknown }).clipboard;
  while (layoutStubs.length) layoutStubs.pop()!();
});

/** jsdom has no copy command; each test installs its own on the page's document. */
function installExecCommand(impl: (command: string) => boolean) {
  const execCommand = vi.fn(impl);
  Object.defineProperty(document, 'execCommand', { value: execCommand, configurable: true, writable: true });
  return execCommand;
}

/** Settles promise chains that involve no timer; a fixed count keeps the test independent of load. */
async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

/** jsdom does no layout; the vertical-motion checks only need rectangles to exist. */
const layoutStubs: (() => void)[] = [];
function stubLayout(): void {
  const rect = { x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON: () => ({}) } as DOMRect;
  const rects = Object.assign([rect], { item: () => rect });
  for (const proto of [Element.prototype, Range.prototype] as object[]) {
    for (const [name, value] of [['getClientRects', () => rects], ['getBoundingClientRect', () => rect]] as const) {
      const before = Object.getOwnPropertyDescriptor(proto, name);
      Object.defineProperty(proto, name, { value, configurable: true, writable: true });
      layoutStubs.push(() => (before ? Object.defineProperty(proto, name, before) : delete (proto as Record<string, unknown>)[name]));
    }
  }
}

function press(editor: Editor, key: string): boolean {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  return editor.view.someProp('handleKeyDown', (handle) => handle(editor.view, event)) ?? false;
}

function cursorAtEndOfFirstCodeBlock(editor: Editor): void {
  let end = -1;
  editor.state.doc.descendants((node, pos) => {
    if (end < 0 && node.type.name === 'codeBlock') end = pos + node.nodeSize - 1;
    return end < 0;
  });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end)));
}

const REGISTERED = ['arduino', 'bash', 'c', 'cpp', 'csharp', 'css', 'diff', 'go', 'graphql', 'ini', 'java', 'javascript', 'json', 'kotlin', 'less', 'lua', 'makefile', 'markdown', 'objectivec', 'perl', 'php', 'php-template', 'plaintext', 'python', 'python-repl', 'r', 'ruby', 'rust', 'scss', 'shell', 'sql', 'swift', 'typescript', 'vbnet', 'wasm', 'xml', 'yaml'];

describe('highlighting bounds', () => {
  beforeAll(() => loadGrammars());

  it('highlights ordinary code and leaves code past the bound plain', () => {
    const line = 'const answer = 42; // the answer\n';
    expect(highlightTokens(lowlight, 'javascript', line).length).toBeGreaterThan(0);
    const huge = line.repeat(Math.ceil(HIGHLIGHT_MAX_CHARS / line.length) + 1);
    expect(highlightTokens(lowlight, 'javascript', huge)).toEqual([]);
    expect(highlightTokens(lowlight, 'a-language-nobody-registered', huge)).toEqual([]);
  });
});

describe('language registry', () => {
  it('registers exactly the common language set', () => {
    expect([...HIGHLIGHT_LANGUAGES].sort()).toEqual(REGISTERED);
    expect(Object.keys(common).sort()).toEqual(REGISTERED);
    expect([...lowlight.listLanguages()].sort()).toEqual(REGISTERED);
  });

  it('offers "Text" first, then every other registered language under its display name', () => {
    const options = languageOptions(HIGHLIGHT_LANGUAGES);
    expect(options[0]).toEqual({ value: 'plaintext', label: 'Text' });
    expect(options.map((o) => o.value).sort()).toEqual(REGISTERED);
    expect(options.filter((o) => o.value === 'plaintext')).toHaveLength(1);
    expect(options.find((o) => o.value === 'cpp')!.label).toBe('C++');
    expect(options.find((o) => o.value === 'vbnet')!.label).toBe('vbnet');
  });

  it('keeps an unregistered language of a block as its own entry', () => {
    const options = languageOptions(['javascript'], 'dockerfile');
    expect(options).toEqual([
      { value: 'plaintext', label: 'Text' },
      { value: 'javascript', label: 'JavaScript' },
      { value: 'dockerfile', label: 'Dockerfile' },
    ]);
  });

  it.each([
    ['javascript', 'JavaScript', 'rgba(247, 223, 30, 0.15)', '#f7df1e'],
    ['typescript', 'TypeScript', 'rgba(49, 120, 198, 0.15)', '#3178c6'],
    ['python', 'Python', 'rgba(53, 114, 165, 0.15)', '#3572a5'],
    ['rust', 'Rust', 'rgba(222, 165, 132, 0.15)', '#dea584'],
    ['go', 'Go', 'rgba(0, 173, 216, 0.15)', '#00add8'],
    ['java', 'Java', 'rgba(176, 114, 25, 0.15)', '#b07219'],
    ['css', 'CSS', 'rgba(86, 61, 124, 0.15)', '#563d7c'],
    ['json', 'JSON', 'rgba(41, 128, 185, 0.15)', '#2980b9'],
    ['html', 'HTML', 'rgba(227, 76, 38, 0.15)', '#e34c26'],
    ['bash', 'Bash', 'rgba(137, 224, 81, 0.15)', '#89e051'],
    ['shell', 'Shell', 'rgba(137, 224, 81, 0.15)', '#89e051'],
    ['sql', 'SQL', 'rgba(226, 118, 0, 0.15)', '#e2760b'],
    ['ruby', 'Ruby', 'rgba(112, 21, 22, 0.15)', '#cc342d'],
    ['php', 'PHP', 'rgba(79, 93, 149, 0.15)', '#4F5D95'],
    ['swift', 'Swift', 'rgba(240, 81, 56, 0.15)', '#F05138'],
    ['kotlin', 'Kotlin', 'rgba(169, 123, 255, 0.15)', '#A97BFF'],
    ['yaml', 'YAML', 'rgba(203, 23, 30, 0.15)', '#cb171e'],
    ['xml', 'XML', 'rgba(0, 96, 172, 0.15)', '#0060ac'],
    ['markdown', 'Markdown', 'rgba(8, 56, 77, 0.15)', '#519aba'],
    ['c', 'C', 'rgba(85, 85, 85, 0.15)', '#555555'],
    ['cpp', 'C++', 'rgba(243, 75, 125, 0.15)', '#f34b7d'],
    ['csharp', 'C#', 'rgba(23, 134, 0, 0.15)', '#178600'],
    ['scss', 'SCSS', 'rgba(198, 83, 140, 0.15)', '#c6538c'],
    ['dockerfile', 'Dockerfile', 'rgba(56, 77, 84, 0.15)', '#384d54'],
  ])('%s is shown as %s on %s in %s', (language, name, background, color) => {
    expect(languageDisplayName(language)).toBe(name);
    expect(languageBadgeColors(language)).toEqual({ background, color });
  });

  it('has badge colours for exactly the languages listed, and names others by their identifier', () => {
    expect(Object.keys(LANGUAGE_BADGE_COLORS)).toHaveLength(24);
    expect(languageDisplayName('plaintext')).toBe('Text');
    expect(languageDisplayName('lua')).toBe('lua');
    expect(languageBadgeColors('lua')).toBeNull();
    expect(languageBadgeColors('toString')).toBeNull();
    expect(languageDisplayName('constructor')).toBe('constructor');
  });
});

describe('code block view', () => {
  it('draws the header, the badge in the language colours and the highlighted code', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code class="language-javascript">const answer = 42;</code></pre>');
    const block = editor.view.dom.querySelector('.code-block') as HTMLElement;
    const select = block.querySelector('select') as HTMLSelectElement;
    const badge = block.querySelector('.code-block-badge') as HTMLElement;
    const pre = block.querySelector('pre') as HTMLElement;
    expect(select.value).toBe('javascript');
    expect(badge.hidden).toBe(false);
    expect(badge.textContent).toBe('JavaScript');
    expect(badge.style.backgroundColor).toBe('rgba(247, 223, 30, 0.15)');
    expect(badge.style.color).toBe('rgb(247, 223, 30)');
    expect(pre.className).toBe('hljs language-javascript');
    expect(pre.querySelector('.hljs-keyword')?.textContent).toBe('const');
    expect(pre.querySelector('.hljs-number')?.textContent).toBe('42');
  });

  it('shows no badge for plain text and highlights again while typing', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>plain</code></pre>');
    const block = editor.view.dom.querySelector('.code-block') as HTMLElement;
    expect((block.querySelector('.code-block-badge') as HTMLElement).hidden).toBe(true);
    expect(block.querySelector('pre')!.className).toBe('hljs language-plaintext');

    editor.commands.setContent('<pre><code class="language-python">x = 1</code></pre>');
    cursorAtEndOfFirstCodeBlock(editor);
    editor.commands.insertContent('\ndef f(): pass');
    const keywords = Array.from(editor.view.dom.querySelectorAll('pre .hljs-keyword')).map((el) => el.textContent);
    expect(keywords).toContain('def');
  });

  it('changing the language choice writes the node and redraws the badge', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>SELECT 1</code></pre>');
    const select = editor.view.dom.querySelector('.code-block select') as HTMLSelectElement;
    select.dispatchEvent(new FocusEvent('focus'));
    select.value = 'sql';
    select.dispatchEvent(new Event('change'));
    expect(editor.getJSON().content![0].attrs!.language).toBe('sql');
    const badge = editor.view.dom.querySelector('.code-block-badge') as HTMLElement;
    expect(badge.textContent).toBe('SQL');
    expect(badge.style.color).toBe('rgb(226, 118, 11)');
    expect(editor.getHTML()).toContain('<pre class="hljs"><code class="language-sql">SELECT 1</code></pre>');
  });

  it.each([
    ['focus', () => new FocusEvent('focus')],
    ['pointer press', () => new MouseEvent('mousedown', { bubbles: true })],
    ['key press', () => new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true })],
  ])('lists only the block\'s language until the choice is used (%s), then "Text" first and every language once', (_name, event) => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code class="language-rust">fn main() {}</code></pre><pre><code>two</code></pre>');
    const [first, second] = Array.from(editor.view.dom.querySelectorAll('.code-block select')) as HTMLSelectElement[];
    const values = (select: HTMLSelectElement) => Array.from(select.options).map((o) => o.value);
    expect(values(first)).toEqual(['rust']);
    expect(first.options[0].textContent).toBe('Rust');
    expect(values(second)).toEqual(['plaintext']);

    first.dispatchEvent(event());
    expect(first.options[0].textContent).toBe('Text');
    expect(values(first).sort()).toEqual(REGISTERED);
    expect(new Set(values(first)).size).toBe(first.options.length);
    expect(first.value).toBe('rust');
    // The other block is left as it was.
    expect(values(second)).toEqual(['plaintext']);

    // A language change from elsewhere keeps the full list and shows the new language.
    editor.view.dispatch(editor.state.tr.setNodeAttribute(0, 'language', 'go'));
    const updated = editor.view.dom.querySelector('.code-block select') as HTMLSelectElement;
    expect(updated.value).toBe('go');
    expect(values(updated).sort()).toEqual(REGISTERED);
  });

  it('a language the registry does not know keeps its own entry in the full list', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code class="language-dockerfile">FROM x</code></pre>');
    const select = editor.view.dom.querySelector('.code-block select') as HTMLSelectElement;
    select.dispatchEvent(new FocusEvent('focus'));
    const values = Array.from(select.options).map((o) => o.value);
    expect(values[0]).toBe('plaintext');
    expect(values.filter((v) => v === 'dockerfile')).toHaveLength(1);
    expect(select.value).toBe('dockerfile');
  });

  it('a read-only editor keeps the language', () => {
    const editor = makeEditor({ editable: false });
    editor.commands.setContent('<pre><code class="language-go">package main</code></pre>');
    const select = editor.view.dom.querySelector('.code-block select') as HTMLSelectElement;
    expect(select.disabled).toBe(true);
    select.dispatchEvent(new FocusEvent('focus'));
    select.value = 'rust';
    select.dispatchEvent(new Event('change'));
    expect(select.value).toBe('go');
    expect(editor.getJSON().content![0].attrs!.language).toBe('go');
  });

  it('copies the block text and says "Copied!" for 2 seconds', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const editor = makeEditor();
    editor.commands.setContent('<pre><code class="language-bash">echo one\necho two</code></pre>');
    const button = editor.view.dom.querySelector('.code-block-copy') as HTMLButtonElement;
    expect(button.textContent).toBe(COPY_LABEL);
    expect(button.getAttribute('aria-label')).toBe(COPY_ARIA);
    button.click();
    await settle();
    expect(button.textContent).toBe(COPIED_LABEL);
    expect(writeText).toHaveBeenCalledWith('echo one\necho two');
    expect(button.getAttribute('aria-label')).toBe(COPIED_ARIA);
    await vi.advanceTimersByTimeAsync(COPIED_RESET_MS - 1);
    expect(button.textContent).toBe(COPIED_LABEL);
    await vi.advanceTimersByTimeAsync(1);
    expect(button.textContent).toBe(COPY_LABEL);
    expect(button.getAttribute('aria-label')).toBe(COPY_ARIA);
  });
});

describe('highlighting kept across edits', () => {
  const keywords = (editor: Editor) => Array.from(editor.view.dom.querySelectorAll('pre .hljs-keyword')).map((el) => el.textContent);
  const blockPositions = (editor: Editor) => {
    const out: number[] = [];
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === 'codeBlock') out.push(pos);
      return node.type.name !== 'codeBlock';
    });
    return out;
  };

  it('typing in one block, moving a block and changing a language redraw exactly what changed', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code class="language-javascript">let a;</code></pre><p>between</p><pre><code class="language-python">import os</code></pre>');
    expect(keywords(editor)).toEqual(['let', 'import']);

    cursorAtEndOfFirstCodeBlock(editor);
    editor.commands.insertContent('\nconst b;');
    expect(keywords(editor)).toEqual(['let', 'const', 'import']);

    // Move the Python block (the same node object) to the top.
    const [, second] = blockPositions(editor);
    const python = editor.state.doc.nodeAt(second)!;
    editor.view.dispatch(editor.state.tr.delete(second, second + python.nodeSize).insert(0, python));
    expect(editor.state.doc.firstChild!.textContent).toBe('import os');
    expect(keywords(editor)).toEqual(['import', 'let', 'const']);

    const [first] = blockPositions(editor);
    editor.view.dispatch(editor.state.tr.setNodeMarkup(first, undefined, { language: 'plaintext' }));
    expect(keywords(editor)).toEqual(['let', 'const']);

    // Deleting a block takes its highlighting with it; the other stays.
    const [plain] = blockPositions(editor);
    editor.view.dispatch(editor.state.tr.delete(plain, plain + editor.state.doc.nodeAt(plain)!.nodeSize));
    expect(keywords(editor)).toEqual(['let', 'const']);
  });
});

describe('copying text', () => {
  it('uses the clipboard when it accepts the text', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    const execCommand = installExecCommand(() => true);
    const ok = await copyText('abc', { clipboard: { writeText }, document });
    expect(ok).toBe(true);
    expect(writeText).toHaveBeenCalledWith('abc');
    expect(execCommand).not.toHaveBeenCalled();
  });

  it('falls back to a hidden text area and the copy command when the clipboard refuses', async () => {
    const writeText = vi.fn(() => Promise.reject(new Error('NotAllowedError')));
    let copied: string | null = null;
    let areaWasInPage = false;
    const execCommand = installExecCommand((command: string) => {
      const area = document.querySelector('textarea') as HTMLTextAreaElement;
      areaWasInPage = document.activeElement === area;
      copied = area.value.slice(area.selectionStart, area.selectionEnd);
      return command === 'copy';
    });
    const ok = await copyText('line 1\nline 2', { clipboard: { writeText }, document });
    expect(ok).toBe(true);
    expect(execCommand).toHaveBeenCalledWith('copy');
    expect(areaWasInPage).toBe(true);
    expect(copied).toBe('line 1\nline 2');
    expect(document.querySelector('textarea')).toBeNull();
  });

  it('falls back without a clipboard and reports a refused copy command', async () => {
    const execCommand = installExecCommand(() => false);
    expect(await copyText('x', { clipboard: null, document })).toBe(false);
    expect(execCommand).toHaveBeenCalledWith('copy');
  });
});

describe('code block keys and input rules', () => {
  it('a third Enter at the end leaves the block, dropping the two blank lines', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>abc</code></pre>');
    cursorAtEndOfFirstCodeBlock(editor);
    expect(press(editor, 'Enter')).toBe(true);
    expect(press(editor, 'Enter')).toBe(true);
    expect(editor.state.doc.firstChild!.textContent).toBe('abc\n\n');
    expect(editor.state.selection.$from.parent.type.name).toBe('codeBlock');
    expect(press(editor, 'Enter')).toBe(true);
    expect(editor.state.doc.firstChild!.textContent).toBe('abc');
    expect(editor.state.selection.$from.parent.type.name).toBe('paragraph');
    expect(editor.state.selection.$from.index(0)).toBe(1);
  });

  it('Enter in the middle stays in the block', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>a\n\nb</code></pre>');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 3)));
    press(editor, 'Enter');
    expect(editor.state.selection.$from.parent.type.name).toBe('codeBlock');
    expect(editor.state.doc.firstChild!.textContent).toBe('a\n\n\nb');
  });

  it('Arrow Down at the end moves below the block; elsewhere it does not', () => {
    stubLayout();
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>one\ntwo</code></pre><p>after</p>');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 2)));
    expect(press(editor, 'ArrowDown')).toBe(false);
    expect(editor.state.selection.$from.parent.type.name).toBe('codeBlock');
    cursorAtEndOfFirstCodeBlock(editor);
    expect(press(editor, 'ArrowDown')).toBe(true);
    expect(editor.state.selection.$from.parent.textContent).toBe('after');
  });

  it('Tab inserts no indentation', () => {
    const editor = makeEditor();
    editor.commands.setContent('<pre><code>x</code></pre>');
    cursorAtEndOfFirstCodeBlock(editor);
    press(editor, 'Tab');
    expect(editor.state.doc.firstChild!.textContent).toBe('x');
  });

  it.each([
    ['```ts ', 'ts'],
    ['~~~python ', 'python'],
    ['``` ', 'plaintext'],
  ])('typing %j at the start of a line makes a code block in %s', (typed, language) => {
    const editor = makeEditor();
    editor.commands.setContent('<p></p>');
    editor.commands.setTextSelection(1);
    const text = typed.slice(0, -1);
    editor.commands.insertContent(text);
    const from = editor.state.selection.from;
    const handled = editor.view.someProp('handleTextInput', (handle) => handle(editor.view, from, from, ' ', () => editor.state.tr.insertText(' ', from, from)));
    expect(handled).toBe(true);
    const block = editor.state.doc.firstChild!;
    expect(block.type.name).toBe('codeBlock');
    expect(block.attrs.language ?? 'plaintext').toBe(language);
    expect(block.textContent).toBe('');
  });
});
