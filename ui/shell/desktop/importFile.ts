import type { Library } from '../library/library';
import type { OpenFilePayload } from './openFile';

export interface ImportNotices {
  success(message: string): void;
  error(message: string): void;
}

/**
 * Imports a previewed file as a new Markdown document (a copy: the file on disk
 * is not touched). Returns the path to open next, or null when the import failed.
 */
export async function importPreviewedFile(
  payload: OpenFilePayload,
  createDocument: Library['createDocument'],
  notices: ImportNotices,
): Promise<string | null> {
  try {
    const created = await createDocument('markdown', payload.name, payload.content);
    notices.success(`"${payload.name}" imported to workspace`);
    return created?.id ? `/workspace/doc/${created.id}/edit` : '/workspace';
  } catch (error) {
    console.error('Failed to import:', error);
    notices.error('Failed to import document');
    return null;
  }
}
