export type SyncErrorCode = 'NETWORK_ERROR' | 'AUTH_ERROR' | 'STORAGE_ERROR' | 'CONFLICT_ERROR' | 'FATAL_ERROR';

export class SyncError extends Error {
  readonly code: SyncErrorCode;
  readonly recoverable: boolean;
  override readonly cause?: unknown;

  constructor(code: SyncErrorCode, message: string, recoverable = true, cause?: unknown) {
    super(message);
    this.name = 'SyncError';
    this.code = code;
    this.recoverable = recoverable;
    this.cause = cause;
  }
}

export type DocumentErrorCode =
  | 'NOT_FOUND'
  | 'ALREADY_LOADED'
  | 'LOAD_FAILED'
  | 'SAVE_FAILED'
  | 'CREATE_FAILED'
  | 'PERMISSION_DENIED'
  | 'CORRUPTED'
  | 'VERSION_CONFLICT';

export class DocumentError extends Error {
  readonly code: DocumentErrorCode;
  readonly documentId?: string;
  override readonly cause?: unknown;

  constructor(code: DocumentErrorCode, message: string, documentId?: string, cause?: unknown) {
    super(message);
    this.name = 'DocumentError';
    this.code = code;
    this.documentId = documentId;
    this.cause = cause;
  }
}
