import { createDocument, getSchema } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { updateYFragment } from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import { createExtensions } from './extensions';

let schema: Schema | null = null;

/** The schema of every document editor, for work on a document that no editor shows. */
export function editorSchema(): Schema {
  // The collaboration extensions add behaviour, not node types: any document builds the same schema.
  schema ??= getSchema(createExtensions({ ydoc: new Y.Doc() }));
  return schema;
}

/**
 * replaceFragmentWithHtml makes `fragment` hold `html` as the editor reads it
 * (the parse of `setContent`), in one transaction with `origin`. Blocks that
 * stay the same are kept, so editors bound to the fragment keep their place in them.
 */
export function replaceFragmentWithHtml(fragment: Y.XmlFragment, html: string, origin: unknown): void {
  const ydoc = fragment.doc;
  if (!ydoc) throw new RangeError('The fragment must belong to a document');
  const node = createDocument(html, editorSchema());
  ydoc.transact(() => updateYFragment(ydoc, fragment, node, { mapping: new Map(), isOMark: new Map() }), origin);
}
