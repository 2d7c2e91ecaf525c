import { CodeBlockLowlight, type CodeBlockLowlightOptions } from '@tiptap/extension-code-block-lowlight';
import { codeBlockView } from './codeBlockView';

/**
 * Highlighted code block with its header. Exit rules (third Enter at the end, Arrow Down at the
 * end), no Tab indentation and the "```lang" / "~~~lang" input rules are the framework's own
 * defaults; they are pinned here so a framework upgrade cannot change them silently.
 */
export const HighlightedCodeBlock = CodeBlockLowlight.extend<CodeBlockLowlightOptions>({
  addOptions() {
    return {
      ...this.parent!(),
      exitOnTripleEnter: true,
      exitOnArrowDown: true,
      enableTabIndentation: false,
    };
  },
  addNodeView() {
    const lowlight = this.options.lowlight as { listLanguages: () => string[] };
    return codeBlockView({ listLanguages: () => lowlight.listLanguages() });
  },
});
