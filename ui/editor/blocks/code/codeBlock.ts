import { CodeBlock, type CodeBlockOptions } from '@tiptap/extension-code-block';
import { codeBlockView } from './codeBlockView';
import { codeHighlightPlugin } from './highlightPlugin';
import { HIGHLIGHT_LANGUAGES, lowlight, loadGrammars } from './highlighter';

/**
 * Highlighted code block with its header. Exit rules (third Enter at the end, Arrow Down at the
 * end), no Tab indentation and the "```lang" / "~~~lang" input rules are the framework's own
 * defaults; they are pinned here so a framework upgrade cannot change them silently.
 */
export const HighlightedCodeBlock = CodeBlock.extend<CodeBlockOptions>({
  addOptions() {
    return {
      ...this.parent!(),
      exitOnTripleEnter: true,
      exitOnArrowDown: true,
      enableTabIndentation: false,
    };
  },
  addNodeView() {
    return codeBlockView({ listLanguages: () => [...HIGHLIGHT_LANGUAGES] });
  },
  addProseMirrorPlugins() {
    return [
      ...(this.parent?.() ?? []),
      codeHighlightPlugin({
        name: this.name,
        // The shared instance: option objects are deep-copied by the framework, which would split it.
        lowlight,
        defaultLanguage: this.options.defaultLanguage ?? 'plaintext',
        loadGrammars,
      }),
    ];
  },
});
