// The tables the service keeps. Every backend stores exactly these columns; the
// column types drive value conversion so callers always get plain JS values back.

export type ColumnType = 'text' | 'int' | 'bool' | 'blob' | 'json';

export interface UserRow {
  id: string;
  email: string;
  password_hash: string;
  attributes: Record<string, string>;
  confirmed: boolean;
  mfa_enabled: boolean;
  mfa_secret: string | null;
  pending_mfa_secret: string | null;
  /** Last TOTP time step accepted, so a code works once. */
  mfa_last_step: number;
  is_admin: boolean;
  /** When an administrator suspended the account; null while it may sign in. */
  suspended_at: number | null;
  tokens_valid_after: number;
  created_at: number;
  updated_at: number;
}

export interface CodeRow {
  id: string;
  user_id: string;
  purpose: string;
  code_hash: string;
  expires_at: number;
  attempts: number;
}

export interface SessionRow {
  id: string;
  user_id: string;
  refresh_hash: string;
  created_at: number;
  expires_at: number;
  revoked_at: number | null;
}

export interface WorkspaceRow {
  id: string;
  name: string;
  description: string;
  owner_id: string;
  created_at: number;
  updated_at: number;
}

export interface WorkspaceMemberRow {
  id: string;
  workspace_id: string;
  user_id: string;
  role: string;
  created_at: number;
}

export interface InvitationRow {
  id: string;
  target_id: string;
  email: string;
  role: string;
  token_hash: string;
  invited_by: string;
  message: string | null;
  status: string;
  created_at: number;
  expires_at: number;
}

export interface FolderRow {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  name: string;
  icon: string | null;
  color: string | null;
  position: number;
  is_expanded: boolean;
  created_at: number;
  updated_at: number;
}

export interface DocumentRow {
  id: string;
  workspace_id: string;
  folder_id: string | null;
  title: string;
  content: string;
  content_type: string;
  tags: string[];
  owner_id: string;
  created_at: number;
  updated_at: number;
  last_opened_at: number | null;
  version: number;
  yjs_version: number;
  yjs_state: Uint8Array | null;
}

/** A live update written before the socket acknowledges it; folded into the document state on the next store. */
export interface UpdateLogRow {
  id: string;
  document_id: string;
  seq: number;
  update: Uint8Array;
}

export interface StarRow {
  id: string;
  document_id: string;
  user_id: string;
}

export interface DocumentMemberRow {
  id: string;
  document_id: string;
  user_id: string;
  role: string;
  created_at: number;
}

export interface ShareLinkRow {
  id: string;
  document_id: string;
  token_hash: string;
  mode: string;
  created_by: string;
  created_at: number;
  expires_at: number | null;
  max_uses: number | null;
  use_count: number;
  revoked_at: number | null;
}

export interface SnapshotRow {
  id: string;
  document_id: string;
  kind: string;
  note: string | null;
  yjs_state: Uint8Array;
  html: string | null;
  created_by: string;
  created_at: number;
}

export interface Rows {
  users: UserRow;
  codes: CodeRow;
  sessions: SessionRow;
  workspaces: WorkspaceRow;
  workspace_members: WorkspaceMemberRow;
  workspace_invitations: InvitationRow;
  folders: FolderRow;
  documents: DocumentRow;
  update_log: UpdateLogRow;
  document_stars: StarRow;
  document_members: DocumentMemberRow;
  document_invitations: InvitationRow;
  share_links: ShareLinkRow;
  snapshots: SnapshotRow;
}

export type TableName = keyof Rows;

interface TableDef {
  columns: Record<string, ColumnType>;
  /** Columns (or column groups) that must be unique besides `id`. */
  unique?: string[][];
  /** Columns looked up often enough to deserve an index. */
  indexed?: string[];
}

const invitationColumns: Record<string, ColumnType> = {
  id: 'text', target_id: 'text', email: 'text', role: 'text', token_hash: 'text', invited_by: 'text',
  message: 'text', status: 'text', created_at: 'int', expires_at: 'int',
};

export const SCHEMA: { [T in TableName]: TableDef & { columns: { [K in keyof Rows[T]]: ColumnType } } } = {
  users: {
    columns: {
      id: 'text', email: 'text', password_hash: 'text', attributes: 'json', confirmed: 'bool', mfa_enabled: 'bool',
      mfa_secret: 'text', pending_mfa_secret: 'text', mfa_last_step: 'int', is_admin: 'bool', suspended_at: 'int', tokens_valid_after: 'int',
      created_at: 'int', updated_at: 'int',
    },
    unique: [['email']],
  },
  codes: {
    columns: { id: 'text', user_id: 'text', purpose: 'text', code_hash: 'text', expires_at: 'int', attempts: 'int' },
    indexed: ['user_id'],
  },
  sessions: {
    columns: { id: 'text', user_id: 'text', refresh_hash: 'text', created_at: 'int', expires_at: 'int', revoked_at: 'int' },
    unique: [['refresh_hash']],
    indexed: ['user_id'],
  },
  workspaces: {
    columns: { id: 'text', name: 'text', description: 'text', owner_id: 'text', created_at: 'int', updated_at: 'int' },
  },
  workspace_members: {
    columns: { id: 'text', workspace_id: 'text', user_id: 'text', role: 'text', created_at: 'int' },
    unique: [['workspace_id', 'user_id']],
    indexed: ['user_id'],
  },
  workspace_invitations: { columns: invitationColumns as never, unique: [['token_hash']], indexed: ['target_id'] },
  folders: {
    columns: {
      id: 'text', workspace_id: 'text', parent_id: 'text', name: 'text', icon: 'text', color: 'text', position: 'int',
      is_expanded: 'bool', created_at: 'int', updated_at: 'int',
    },
    indexed: ['workspace_id', 'parent_id'],
  },
  documents: {
    columns: {
      id: 'text', workspace_id: 'text', folder_id: 'text', title: 'text', content: 'text', content_type: 'text',
      tags: 'json', owner_id: 'text', created_at: 'int', updated_at: 'int', last_opened_at: 'int', version: 'int',
      yjs_version: 'int', yjs_state: 'blob',
    },
    indexed: ['workspace_id', 'folder_id'],
  },
  update_log: {
    columns: { id: 'text', document_id: 'text', seq: 'int', update: 'blob' },
    indexed: ['document_id'],
  },
  document_stars: {
    columns: { id: 'text', document_id: 'text', user_id: 'text' },
    unique: [['document_id', 'user_id']],
    indexed: ['user_id'],
  },
  document_members: {
    columns: { id: 'text', document_id: 'text', user_id: 'text', role: 'text', created_at: 'int' },
    unique: [['document_id', 'user_id']],
    indexed: ['user_id'],
  },
  document_invitations: { columns: invitationColumns as never, unique: [['token_hash']], indexed: ['target_id'] },
  share_links: {
    columns: {
      id: 'text', document_id: 'text', token_hash: 'text', mode: 'text', created_by: 'text', created_at: 'int',
      expires_at: 'int', max_uses: 'int', use_count: 'int', revoked_at: 'int',
    },
    unique: [['token_hash']],
    indexed: ['document_id'],
  },
  snapshots: {
    columns: {
      id: 'text', document_id: 'text', kind: 'text', note: 'text', yjs_state: 'blob', html: 'text', created_by: 'text',
      created_at: 'int',
    },
    indexed: ['document_id'],
  },
};

/** Rows stored before accounts could be suspended have no value at all: not suspended. */
export const isSuspended = (u: Pick<UserRow, 'suspended_at'>): boolean => typeof u.suspended_at === 'number';

export const TABLES = Object.keys(SCHEMA) as TableName[];

/** Refuses column names that are not part of the table, so no caller-provided key ever reaches SQL text. */
export function checkColumns(table: TableName, keys: string[]): void {
  const cols = SCHEMA[table].columns as Record<string, ColumnType>;
  for (const k of keys) {
    if (!(k in cols)) throw new RangeError(`Unknown column ${k} in table ${table}.`);
  }
}
