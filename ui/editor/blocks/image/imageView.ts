import type { Editor, NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type * as Y from 'yjs';
import { onRemoteImagesChange, remoteImagesAllowed } from '../../../markdown/sanitize';
import { ASSET_SCHEME, assetsOf, resolveAssetSource } from '../../core/assets';
import {
  IMAGE_ALIGNMENTS,
  IMAGE_PLACEHOLDER_MIN_HEIGHT,
  IMAGE_PLACEHOLDER_TEXT,
  IMAGE_PLACEHOLDER_WIDTH,
  alignmentStyle,
  isDisplayableImageSource,
  normalizeAlign,
  pixels,
  resizedImage,
  type ImageSize,
  type ResizeEdge,
} from './imageModel';
import './image.css';

const CORNERS: readonly { corner: string; edge: ResizeEdge }[] = [
  { corner: 'nw', edge: 'west' },
  { corner: 'ne', edge: 'east' },
  { corner: 'sw', edge: 'west' },
  { corner: 'se', edge: 'east' },
];

function assetKeyOf(src: unknown): string | null {
  return typeof src === 'string' && src.startsWith(ASSET_SCHEME) ? src.slice(ASSET_SCHEME.length) : null;
}

/** The address the <img> may load for a node's `src`, or null when it must show the placeholder. */
export function displayedImageSource(ydoc: Y.Doc, src: unknown): string | null {
  if (!isDisplayableImageSource(src)) return null;
  const resolved = resolveAssetSource(ydoc, src.trim());
  // An asset's value comes from whoever wrote the shared document: check it like any other source.
  if (resolved === null || resolved.startsWith(ASSET_SCHEME) || !isDisplayableImageSource(resolved)) return null;
  // A picture on another host is fetched only while the user lets remote images load.
  if (/^https?:/i.test(resolved) && !remoteImagesAllowed()) return null;
  return resolved;
}

function positionOf(getPos: (() => number | undefined) | boolean): number | undefined {
  return typeof getPos === 'function' ? getPos() : undefined;
}

function setAttributes(editor: Editor, pos: number, attrs: Record<string, unknown>): void {
  let tr = editor.state.tr;
  for (const [name, value] of Object.entries(attrs)) tr = tr.setNodeAttribute(pos, name, value);
  editor.view.dispatch(tr);
}

/**
 * The image block: shows the image behind an asset reference (and again when the asset arrives
 * from another device), a placeholder when there is nothing safe to show, an alignment toolbar
 * while selected and four corner handles that resize it keeping its proportions.
 */
export function imageNodeView(ydoc: Y.Doc, imageAttributes: Record<string, unknown> = {}): NodeViewRenderer {
  return ({ node, editor, getPos }) => {
    let current: PMNode = node;
    const dom = document.createElement('div');
    dom.className = 'image-block';
    dom.setAttribute('data-type', 'image');
    dom.contentEditable = 'false';

    const img = document.createElement('img');
    if (typeof imageAttributes.class === 'string') img.className = imageAttributes.class;
    img.draggable = false;
    const placeholder = document.createElement('div');
    placeholder.className = 'image-placeholder';
    placeholder.textContent = IMAGE_PLACEHOLDER_TEXT;
    placeholder.style.minHeight = `${IMAGE_PLACEHOLDER_MIN_HEIGHT}px`;

    const toolbar = document.createElement('div');
    toolbar.className = 'image-toolbar';
    toolbar.setAttribute('role', 'toolbar');
    toolbar.setAttribute('aria-label', 'Image alignment');
    toolbar.hidden = true;
    const alignButtons = IMAGE_ALIGNMENTS.map(({ align, label }) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = `image-toolbar-button image-align-${align}`;
      button.title = label;
      button.setAttribute('aria-label', label);
      button.dataset.align = align;
      button.addEventListener('mousedown', (event) => event.preventDefault());
      button.addEventListener('click', () => {
        const pos = positionOf(getPos);
        if (pos === undefined || !editor.isEditable) return;
        setAttributes(editor, pos, { align });
      });
      toolbar.append(button);
      return button;
    });

    const handles = CORNERS.map(({ corner, edge }) => {
      const handle = document.createElement('span');
      handle.className = `image-resize-handle image-resize-${corner}`;
      handle.dataset.corner = corner;
      handle.addEventListener('pointerdown', (event) => startResize(event, edge));
      return handle;
    });

    dom.append(img, toolbar, ...handles);
    // The block itself is draggable; a drag that begins on a handle is a resize, not a move.
    dom.addEventListener('dragstart', (event) => {
      if (dom.classList.contains('is-resizing')) event.preventDefault();
    });
    let media: HTMLElement = img;

    const draw = () => {
      const source = displayedImageSource(ydoc, current.attrs.src);
      const width = pixels(current.attrs.width);
      const next = source === null ? placeholder : img;
      if (source !== null) {
        if (img.getAttribute('src') !== source) img.setAttribute('src', source);
        img.alt = typeof current.attrs.alt === 'string' ? current.attrs.alt : '';
        if (typeof current.attrs.title === 'string') img.title = current.attrs.title;
        else img.removeAttribute('title');
        img.style.width = width ? `${width}px` : '';
      } else {
        img.removeAttribute('src');
        placeholder.style.width = `${width ?? IMAGE_PLACEHOLDER_WIDTH}px`;
      }
      if (next !== media) {
        media.replaceWith(next);
        media = next;
      }
      const align = normalizeAlign(current.attrs.align);
      const { float, margin } = alignmentStyle(align);
      dom.setAttribute('data-align', align);
      dom.style.float = float;
      dom.style.margin = margin;
      for (const button of alignButtons) button.setAttribute('aria-pressed', String(button.dataset.align === align));
    };

    function startResize(event: PointerEvent, edge: ResizeEdge) {
      const pos = positionOf(getPos);
      if (pos === undefined || !editor.isEditable || event.button !== 0) return;
      event.preventDefault();
      event.stopPropagation();
      const rect = media.getBoundingClientRect();
      const width = pixels(current.attrs.width) ?? (rect.width || img.naturalWidth || IMAGE_PLACEHOLDER_WIDTH);
      const height = pixels(current.attrs.height) ?? aspectHeight(width, rect, img);
      const start: ImageSize = { width, height };
      const startX = event.clientX;
      let size = start;
      const move = (e: PointerEvent) => {
        size = resizedImage(start, e.clientX - startX, edge);
        media.style.width = `${size.width}px`;
      };
      const stop = (e: PointerEvent) => {
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', stop);
        window.removeEventListener('pointercancel', stop);
        dom.classList.remove('is-resizing');
        const at = positionOf(getPos);
        if (e.type === 'pointerup' && at !== undefined && !editor.isDestroyed && editor.isEditable) {
          size = resizedImage(start, e.clientX - startX, edge);
          setAttributes(editor, at, { width: size.width, height: size.height });
        } else {
          draw();
        }
      };
      dom.classList.add('is-resizing');
      window.addEventListener('pointermove', move);
      window.addEventListener('pointerup', stop);
      window.addEventListener('pointercancel', stop);
    }

    const assets = assetsOf(ydoc);
    const onAssets = (event: Y.YMapEvent<string>) => {
      const key = assetKeyOf(current.attrs.src);
      if (key && event.keysChanged.has(key)) draw();
    };
    assets.observe(onAssets);
    const stopFollowingPreference = onRemoteImagesChange(() => draw());
    draw();

    return {
      dom,
      update: (updated) => {
        if (updated.type !== current.type) return false;
        current = updated;
        draw();
        return true;
      },
      selectNode: () => {
        dom.classList.add('is-selected');
        toolbar.hidden = !editor.isEditable;
      },
      deselectNode: () => {
        dom.classList.remove('is-selected');
        toolbar.hidden = true;
      },
      // The toolbar and the handles handle their own pointer events; the image itself stays selectable and draggable.
      stopEvent: (event) =>
        (event.type === 'dragstart' && dom.classList.contains('is-resizing')) ||
        (event.target instanceof Node && (toolbar.contains(event.target) || handles.some((h) => h.contains(event.target as Node)))),
      ignoreMutation: () => true,
      destroy: () => {
        assets.unobserve(onAssets);
        stopFollowingPreference();
      },
    };
  };
}

/** Height that matches the displayed (or natural) proportions, or null when nothing is known yet. */
function aspectHeight(width: number, rect: DOMRect, img: HTMLImageElement): number | null {
  if (rect.width > 0 && rect.height > 0) return (width * rect.height) / rect.width;
  if (img.naturalWidth > 0 && img.naturalHeight > 0) return (width * img.naturalHeight) / img.naturalWidth;
  return null;
}
