export * from './types';
export { MindmapGenerator, type ExportFormat } from './MindmapGenerator';
export { sanitizeNodeId, escapeMermaidText, MermaidIdAllocator, quotedLabel } from './mermaidText';
export { headingLines, fencedLineMask, parseHeadingLine, splitLines, oneLine } from './headings';
export { canvasToMarkdown, nodeLabel, nodeDescription } from './canvasToMarkdown';
export { forestOf } from './canvasGraph';
export { mergeCanvasIntoMarkdown, type MergeInput, type MergeOutcome } from './merge';
export { readMindmap, readColor, readIconName, READ_ERRORS, MAX_MAP_BYTES, MAX_MAP_NODES, type ReadMap, type ReadResult } from './reader';
export { createIdFactory, canvasIds, randomBase36, type IdFactory } from './ids';
export {
  MindmapExporter,
  EXPORT_FORMATS,
  exportFileName,
  fileExtension,
  sanitizeMermaidLabel,
  toExportRecord,
  JSON_EXPORT_VERSION,
  type ExportRecord,
  type MindmapExportFormat,
} from './MindmapExporter';
export {
  StudioSessionStore,
  studioSessionStore,
  HANDOFF_KEY,
  SESSION_KEY,
  SESSION_BACKUP_KEY,
  SESSION_MAX_AGE_MS,
  type MindmapHandoff,
  type StudioSession,
  type StudioSessionFields,
} from './StudioSessionStore';
export {
  createMindmapSessionStore,
  mindmapSessionStore,
  onMindmapStorageFailure,
  sessionKeyForPath,
  pruneSessions,
  readStoredSessions,
  MINDMAP_STORAGE_KEY,
  DEFAULT_SESSION,
  MAX_DOCUMENT_SESSIONS,
  type CanvasSession,
  type MindmapSessionState,
} from './MindmapSessionStore';
