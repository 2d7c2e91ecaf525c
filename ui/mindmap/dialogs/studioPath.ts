/** The studio's route on a document; `generate` first builds the map from the document's headings. */
export function studioPath(documentId: string, mode: 'generate' | 'clean'): string {
  const base = `/workspace/doc/${encodeURIComponent(documentId)}/mindmap`;
  return mode === 'generate' ? `${base}?mode=generate&type=mindmap` : `${base}?mode=clean`;
}
