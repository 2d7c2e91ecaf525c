import type { NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { copyText } from './copyText';
import { PLAIN_LANGUAGE, effectiveLanguage, languageBadgeColors, languageClassToken, languageDisplayName, languageOptions } from './languages';
import './codeBlock.css';

export const COPY_LABEL = 'Copy code';
export const COPIED_LABEL = 'Copied!';
export const COPY_ARIA = 'Copy code to clipboard';
export const COPIED_ARIA = 'Copied to clipboard';
export const COPIED_RESET_MS = 2000;

export interface CodeBlockViewOptions {
  /** Languages the highlighter knows, in registry order. */
  listLanguages: () => string[];
  copy?: (text: string) => Promise<boolean>;
}

/**
 * A code block with a header (language choice, badge, copy button) above the highlighted text.
 * The header is outside the editable content: ProseMirror neither sees its events nor its DOM.
 */
export function codeBlockView(options: CodeBlockViewOptions): NodeViewRenderer {
  const copy = options.copy ?? ((text: string) => copyText(text));
  return ({ node, editor, getPos }) => {
    let current: PMNode = node;
    let resetTimer: ReturnType<typeof setTimeout> | undefined;

    const dom = document.createElement('div');
    dom.className = 'code-block';
    const header = document.createElement('div');
    header.className = 'code-block-header';
    header.contentEditable = 'false';

    const select = document.createElement('select');
    select.className = 'code-block-language';
    select.setAttribute('aria-label', 'Code language');

    const badge = document.createElement('span');
    badge.className = 'code-block-badge';

    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'code-block-copy';
    const showCopyState = (copied: boolean) => {
      button.textContent = copied ? COPIED_LABEL : COPY_LABEL;
      button.setAttribute('aria-label', copied ? COPIED_ARIA : COPY_ARIA);
      button.classList.toggle('copied', copied);
    };
    showCopyState(false);

    const spacer = document.createElement('span');
    spacer.className = 'code-block-spacer';
    header.append(select, spacer, badge, button);

    const pre = document.createElement('pre');
    const code = document.createElement('code');
    pre.append(code);
    dom.append(header, pre);

    // The full list (some 40 options) is built when the choice is about to be used: with one
    // list per block a long document carried tens of thousands of options the browser had to
    // keep and lay out. Until then the choice holds only the block's own language.
    let filled = false;
    const fillChoice = (all: boolean) => {
      const language = effectiveLanguage(current.attrs.language);
      const choices = all ? languageOptions(options.listLanguages(), language) : [{ value: language, label: languageDisplayName(language) }];
      select.replaceChildren(
        ...choices.map(({ value, label }) => {
          const option = document.createElement('option');
          option.value = value;
          option.textContent = label;
          return option;
        }),
      );
      select.value = language;
    };
    const fillOnUse = () => {
      if (filled) return;
      filled = true;
      fillChoice(true);
    };
    for (const type of ['focus', 'pointerdown', 'mousedown', 'keydown', 'touchstart']) select.addEventListener(type, fillOnUse);

    let shownLanguage: string | null = null;
    const showLanguage = () => {
      const language = effectiveLanguage(current.attrs.language);
      select.disabled = !editor.isEditable;
      if (language === shownLanguage) return;
      shownLanguage = language;
      const token = languageClassToken(language);
      dom.setAttribute('data-language', language);
      pre.className = `hljs language-${token}`;
      code.className = `language-${token}`;
      fillChoice(filled);
      const colors = languageBadgeColors(language);
      badge.hidden = language === PLAIN_LANGUAGE;
      badge.textContent = language === PLAIN_LANGUAGE ? '' : languageDisplayName(language);
      badge.style.backgroundColor = colors?.background ?? '';
      badge.style.color = colors?.color ?? '';
    };
    showLanguage();

    select.addEventListener('change', () => {
      const pos = typeof getPos === 'function' ? getPos() : undefined;
      if (!editor.isEditable || typeof pos !== 'number') {
        select.value = effectiveLanguage(current.attrs.language);
        return;
      }
      const language = select.value;
      editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { ...current.attrs, language }));
    });

    button.addEventListener('click', () => {
      void copy(current.textContent).then((ok) => {
        if (!ok) return;
        clearTimeout(resetTimer);
        showCopyState(true);
        resetTimer = setTimeout(() => showCopyState(false), COPIED_RESET_MS);
      });
    });

    // Editability changes do not re-create node views; the choice follows them here.
    const onEditableChange = () => {
      select.disabled = !editor.isEditable;
    };
    editor.on('update', onEditableChange);

    return {
      dom,
      contentDOM: code,
      update: (updated) => {
        if (updated.type !== current.type) return false;
        current = updated;
        showLanguage();
        return true;
      },
      stopEvent: (event) => header.contains(event.target as Node),
      ignoreMutation: (mutation) => mutation.type !== 'selection' && !code.contains(mutation.target),
      destroy: () => {
        clearTimeout(resetTimer);
        editor.off('update', onEditableChange);
      },
    };
  };
}
