import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { boundHtml } from '../../markdown/htmlLimits';
import './largeDocument.css';

/** From this many top-level blocks on, blocks out of view are left unrendered by the browser. */
export const LARGE_DOCUMENT_BLOCKS = 400;
export const LARGE_DOCUMENT_CLASS = 'quorvel-editor--large';

/**
 * In a long document every keystroke made the browser lay out, hit-test and walk the text of
 * the whole editable area (hundreds of ms per key with a megabyte of text). With this class the
 * top-level blocks get `content-visibility: auto` (see largeDocument.css), so the browser skips
 * the blocks that are out of view. Short documents keep plain rendering.
 */
export const LargeDocument = Extension.create({
  name: 'largeDocument',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('largeDocument'),
        props: {
          attributes: (state): Record<string, string> => (state.doc.childCount >= LARGE_DOCUMENT_BLOCKS ? { class: LARGE_DOCUMENT_CLASS } : {}),
          // Pasted HTML meets the same bounds as opened documents: thousands of nested
          // elements or a 10,000-column table would otherwise stall the editor.
          transformPastedHTML: (html: string) => boundHtml(html),
        },
      }),
    ];
  },
});
