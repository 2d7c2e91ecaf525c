import { Extension } from '@tiptap/core';
import { DOMParser as PmDOMParser, DOMSerializer, type Schema } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { toast } from 'sonner';
import type * as Y from 'yjs';
import { markdownToHtml } from '../../../markdown';
import { sanitizeHtml } from '../../../markdown/sanitize';
import { ASSET_SCHEME, assetsOf, storeImageAsset } from '../../core/assets';
import { documentOf } from '../assets/documentAssets';
import { leaveInsertedBlock } from '../../page/insertActions';
import { adoptPastedSlice } from './sliceTransforms';
import {
  MAX_IMAGE_BYTES,
  UNSUPPORTED_DROP_DESCRIPTION,
  cleanPastedHtml,
  documentIdOfAddress,
  isOpenableAddress,
  looksLikeMarkdown,
  normalizeLinkAddress,
  unsupportedFilesTitle,
  youtubeIdOf,
} from './pasteRules';

export const SIDEBAR_ITEM_TYPE = 'application/x-quorvel-sidebar-item';
export const SIDEBAR_DROP_TITLE = 'Can’t drop a document here';
export const SIDEBAR_DROP_DESCRIPTION = 'To move a document, drop it onto a folder in the sidebar.';
export const IMAGE_TOO_LARGE_TITLE = 'Image too large';
export const IMAGE_TOO_LARGE_DESCRIPTION = 'Images over 10 MB cannot be added to a document.';

export interface InteractionCallbacks {
  /** Shows an error toast. */
  notifyError?: (title: string, description?: string) => void;
  /** Opens a document of the workspace inside the application. */
  navigateToDocument?: (documentId: string, title: string) => void;
  /** Opens an address outside the application. */
  openExternal?: (address: string) => void;
  /** The platform string deciding between Ctrl and Cmd (navigator.platform by default). */
  platform?: string;
}

const interactionsKey = new PluginKey('editorInteractions');

function defaultNotifyError(title: string, description?: string): void {
  toast.error(title, description ? { description } : undefined);
}

function defaultOpenExternal(address: string): void {
  window.open(address, '_blank', 'noopener,noreferrer');
}

export function isApplePlatform(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): boolean {
  return /Mac|iPhone|iPad|iPod/i.test(platform);
}

function readAsDataUri(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsDataURL(file);
  });
}

function htmlHasText(html: string): boolean {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  return (doc.body.textContent ?? '').trim() !== '';
}

/** A copy carries its pictures: references to the document's assets become the stored images. */
function resolvingSerializer(schema: Schema, documentNow: () => Y.Doc | null): DOMSerializer {
  const base = DOMSerializer.fromSchema(schema);
  const serializer = new DOMSerializer(base.nodes, base.marks);
  const serializeFragment = serializer.serializeFragment.bind(serializer);
  serializer.serializeFragment = ((...args: Parameters<DOMSerializer['serializeFragment']>) => {
    const out = serializeFragment(...args);
    const ydoc = documentNow();
    if (!ydoc) return out;
    const assets = assetsOf(ydoc);
    out.querySelectorAll?.('img').forEach((img) => {
      const src = img.getAttribute('src') ?? '';
      if (!src.startsWith(ASSET_SCHEME)) return;
      const stored = assets.get(src.slice(ASSET_SCHEME.length));
      // Collaborators write the assets map: only a well-formed picture goes into the copy.
      if (stored && /^data:image\/[a-z0-9.+-]+;base64,[A-Za-z0-9+/]+=*$/i.test(stored)) img.setAttribute('src', stored);
    });
    return out;
  }) as DOMSerializer['serializeFragment'];
  return serializer;
}

/**
 * Paste, drop, copy and link clicks on the visual editor. Every piece of
 * HTML that arrives goes through the sanitiser before the editor parses it.
 */
export const EditorInteractions = Extension.create<InteractionCallbacks>({
  name: 'editorInteractions',
  addOptions() {
    return {};
  },
  addProseMirrorPlugins() {
    const editor = this.editor;
    const options = this.options;
    const notifyError = (title: string, description?: string) => (options.notifyError ?? defaultNotifyError)(title, description);

    const insertImages = (files: File[]) => {
      for (const file of files) {
        if (file.size > MAX_IMAGE_BYTES) {
          notifyError(IMAGE_TOO_LARGE_TITLE, IMAGE_TOO_LARGE_DESCRIPTION);
          continue;
        }
        readAsDataUri(file)
          .then((uri) => {
            if (editor.isDestroyed || !editor.isEditable || !uri.startsWith('data:image/')) return;
            const ydoc = documentOf(editor);
            const src = ydoc ? storeImageAsset(ydoc, uri) : uri;
            // Each picture lands after the one before: an inserted image is left selected, and the next would replace it.
            editor.chain().focus().insertContent({ type: 'image', attrs: { src } }).command(leaveInsertedBlock).run();
          })
          .catch((error: unknown) => console.warn('Image could not be read:', error));
      }
    };

    const insertMarkdown = (view: EditorView, text: string) => {
      const template = document.createElement('template');
      template.innerHTML = sanitizeHtml(markdownToHtml(text));
      const parsed = PmDOMParser.fromSchema(view.state.schema).parseSlice(template.content, { preserveWhitespace: false, context: view.state.selection.$from });
      const slice = adoptPastedSlice(parsed, documentOf(editor));
      view.dispatch(view.state.tr.replaceSelection(slice).scrollIntoView().setMeta('paste', true).setMeta('uiEvent', 'paste'));
    };

    return [
      new Plugin({
        key: interactionsKey,
        props: {
          clipboardSerializer: resolvingSerializer(editor.schema, () => documentOf(editor)),
          transformPastedHTML: (html) => cleanPastedHtml(html),
          transformPasted: (slice) => adoptPastedSlice(slice, documentOf(editor)),
          handlePaste: (view, event) => {
            if (!editor.isEditable) return false;
            const data = event.clipboardData;
            if (!data) return false;
            // Code keeps exactly what was copied: ProseMirror pastes the plain text there.
            if (view.state.selection.$from.parent.type.spec.code) return false;
            const html = data.getData('text/html');
            const text = data.getData('text/plain');
            const images = Array.from(data.items ?? [])
              .filter((item) => item.kind === 'file' && item.type.startsWith('image/'))
              .map((item) => item.getAsFile())
              .filter((file): file is File => !!file);
            // Spreadsheets and word processors add a picture of what was copied; the text is what the user wants.
            const carriesText = text.trim() !== '' || (html !== '' && htmlHasText(html));
            if (images.length > 0 && !carriesText) {
              insertImages(images.slice(0, 1));
              return true;
            }
            const videoId = youtubeIdOf(text);
            if (videoId) {
              editor.chain().deleteSelection().setYouTubeVideo(videoId).run();
              return true;
            }
            if (html) return false;
            if (text && looksLikeMarkdown(text)) {
              insertMarkdown(view, text);
              return true;
            }
            return false;
          },
          handleDrop: (_view, event, _slice, moved) => {
            if (moved) return false;
            const data = (event as DragEvent).dataTransfer;
            if (!data) return false;
            if (Array.from(data.types ?? []).includes(SIDEBAR_ITEM_TYPE)) {
              event.preventDefault();
              notifyError(SIDEBAR_DROP_TITLE, SIDEBAR_DROP_DESCRIPTION);
              return true;
            }
            const files = Array.from(data.files ?? []);
            if (files.length === 0) return false;
            event.preventDefault();
            if (!editor.isEditable) return true;
            const images = files.filter((file) => file.type.startsWith('image/'));
            const others = files.filter((file) => !file.type.startsWith('image/'));
            if (others.length > 0) notifyError(unsupportedFilesTitle(others.map((file) => file.name)), UNSUPPORTED_DROP_DESCRIPTION);
            insertImages(images);
            return true;
          },
          handleClickOn: (_view, _pos, node, _nodePos, event) => {
            if (node.type.name !== 'documentLink') return false;
            event.preventDefault();
            options.navigateToDocument?.(String(node.attrs.documentId ?? ''), (node.attrs.documentTitle as string | null) || 'Untitled');
            return true;
          },
          handleDOMEvents: {
            click: (view, event) => {
              const target = event.target instanceof Element ? event.target : null;
              const anchor = target?.closest('a[href]');
              if (!anchor || !view.dom.contains(anchor)) return false;
              // Links never follow a plain click: the text around them is being edited.
              event.preventDefault();
              const href = anchor.getAttribute('href') ?? '';
              const documentId = documentIdOfAddress(href);
              if (documentId) {
                options.navigateToDocument?.(documentId, anchor.textContent?.trim() || 'Untitled');
                return true;
              }
              const modifier = isApplePlatform(options.platform) ? event.metaKey : event.ctrlKey;
              if (!modifier) return true;
              const address = normalizeLinkAddress(href);
              if (isOpenableAddress(address)) (options.openExternal ?? defaultOpenExternal)(address);
              return true;
            },
          },
        },
      }),
    ];
  },
});
