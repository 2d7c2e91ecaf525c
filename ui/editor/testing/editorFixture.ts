// Test-only: real document editors on real Y.Docs for the unit suites, destroyed after every test.
import { afterEach } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { createDocumentEditor } from '../core/createEditor';

export interface TestEditorOptions {
  /** The document to edit; a fresh one when left out. */
  ydoc?: Y.Doc;
  editable?: boolean;
  /** Puts the editor's element in the page, for views that look up or listen on the document; removed again after the test. */
  attached?: boolean;
}

/**
 * Registers an afterEach that destroys every editor made in the test, and returns the function that makes them.
 * `defaults` apply to every editor of the file; the options of one call win over them.
 */
export function setupTestEditors(defaults: TestEditorOptions = {}): (options?: TestEditorOptions) => Editor {
  const made: { editor: Editor; element: HTMLElement }[] = [];
  afterEach(() => {
    while (made.length) {
      const { editor, element } = made.pop()!;
      editor.destroy();
      element.remove();
    }
  });
  return (options = {}) => {
    const { ydoc = new Y.Doc(), editable = true, attached = false } = { ...defaults, ...options };
    const element = document.createElement('div');
    if (attached) document.body.append(element);
    const editor = createDocumentEditor({ ydoc, element, editable });
    made.push({ editor, element });
    return editor;
  };
}
