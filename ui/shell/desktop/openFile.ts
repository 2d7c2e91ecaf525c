/** The "open-file" payload of the host, passed unchanged as the preview's navigation state. */
export interface OpenFilePayload {
  path: string;
  name: string;
  content: string;
}

export const OPEN_FILE_EVENT = 'open-file';

export function isOpenFilePayload(value: unknown): value is OpenFilePayload {
  if (!value || typeof value !== 'object') return false;
  const v = value as Record<string, unknown>;
  return typeof v.name === 'string' && typeof v.content === 'string' && typeof v.path === 'string';
}
