// The HTTP interface of the Quorvel cloud service, as the interface relies on it:
// every path family, what each call sends and what comes back. Both the interface's
// API client and the service that stands in for the cloud import this one module,
// so it must stay free of imports and of runtime dependencies.
//
// Conventions of the service: ids are bare UUIDs; timestamps are ISO 8601 strings;
// field names are snake_case. Fields marked optional may be absent or null.

export const API_PREFIX = '/api/v1';
export const DEFAULT_API_BASE_URL = 'http://localhost:7001';
export const DEFAULT_COLLABORATION_URL = 'ws://localhost:1234';

// ---- request headers ----------------------------------------------------------

export const HEADER_CONTENT_TYPE = 'Content-Type';
export const HEADER_CLIENT_PLATFORM = 'X-Client-Platform';
export const HEADER_DEVICE_ID = 'X-Device-Id';
export const HEADER_AUTHORIZATION = 'Authorization';
export const HEADER_USER_AI_KEY = 'X-User-AI-Key';
export type ClientPlatform = 'desktop' | 'web';

// ---- errors -------------------------------------------------------------------

// One entry of a 422 validation answer.
export interface ValidationErrorEntry {
  loc?: (string | number)[];
  msg?: string;
  type?: string;
}

// The JSON body of a failed request: `detail` (a text, or for 422 a list of entries)
// or `message`.
export interface ApiErrorBody {
  detail?: string | ValidationErrorEntry[];
  message?: string;
  [field: string]: unknown;
}

// What the API client throws for a non-2xx answer.
export interface ApiErrorShape {
  message: string;
  status: number;
  details: unknown;
}

// Several listings answer either the bare array or an object holding it as `items`.
export type ListAnswer<T> = T[] | { items: T[]; total?: number };

// ---- workspaces: /api/v1/workspaces ------------------------------------------

export interface ServiceWorkspace {
  id: string;
  name: string;
  description?: string | null;
  slug?: string;
  owner_id?: string;
  created_at: string;
  updated_at: string;
}

export interface CreateWorkspaceRequest {
  id?: string; // the local id's UUID part, so both sides share one id
  name: string;
  description: string;
}
export type CreateWorkspaceAnswer = ServiceWorkspace;

export interface UpdateWorkspaceRequest {
  name?: string;
  description?: string;
}
export type UpdateWorkspaceAnswer = ServiceWorkspace;

export type WorkspaceRole = 'owner' | 'admin' | 'editor' | 'viewer';

export interface WorkspaceMember {
  user_id: string;
  email?: string;
  username?: string;
  full_name?: string | null;
  role: WorkspaceRole;
  status?: 'active' | 'pending' | 'suspended' | string;
  joined_at?: string;
}

export interface AddWorkspaceMemberRequest {
  user_id?: string;
  email?: string;
  role: WorkspaceRole;
}

export interface WorkspaceMembersAnswer {
  data: WorkspaceMember[];
  total: number;
  workspace_id: string;
}

export interface ChangeWorkspaceMemberRoleRequest {
  role: WorkspaceRole;
}

export interface TransferWorkspaceOwnershipRequest {
  new_owner_id: string;
  demote_current_owner_to: 'admin';
}

export interface WorkspaceInviteRequest {
  emails: string[];
  role: WorkspaceRole;
  message?: string;
}

export interface WorkspaceInviteAnswer {
  invited: string[];
  skipped?: string[];
  failed?: { email: string; error: string }[];
}

export interface WorkspaceInvitation {
  id: string;
  workspace_id: string;
  email: string;
  role: WorkspaceRole;
  token?: string;
  status?: 'pending' | 'accepted' | 'declined' | 'cancelled' | 'expired' | string;
  created_at?: string;
  expires_at?: string | null;
}

export type WorkspaceInvitationsAnswer = ListAnswer<WorkspaceInvitation>;

export interface AcceptWorkspaceInvitationAnswer {
  workspace_id: string;
  workspace_name?: string;
  role: WorkspaceRole;
}

// GET /api/v1/users/me/workspaces
export interface UserWorkspaceEntry extends ServiceWorkspace {
  role?: WorkspaceRole;
}
export interface MyWorkspacesAnswer {
  data: UserWorkspaceEntry[];
  total: number;
}

// ---- folders: /api/v1/folders --------------------------------------------------

export interface ServiceFolder {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  name: string;
  icon?: string | null;
  color?: string | null;
  position?: number;
  is_expanded?: boolean;
  created_at: string;
  updated_at: string;
}

export interface CreateFolderRequest {
  id?: string;
  name: string;
  icon: string;
  parent_id: string | null;
}
export type CreateFolderAnswer = ServiceFolder;

export interface UpdateFolderRequest {
  name?: string;
  icon?: string;
  parent_id?: string | null;
  position?: number;
  is_expanded?: boolean;
}
export type UpdateFolderAnswer = ServiceFolder;
export type ListFoldersAnswer = ListAnswer<ServiceFolder>;

// ---- documents: /api/v1/documents ------------------------------------------------

export interface ServiceDocument {
  id: string;
  workspace_id: string;
  folder_id: string | null;
  title: string;
  content: string;
  content_type: 'markdown';
  is_starred: boolean;
  tags: string[];
  created_at: string;
  updated_at: string;
  last_opened_at?: string | null;
  version: number;
  yjs_version: number;
  yjs_state_b64?: string | null;
}

export type ListDocumentsAnswer = ListAnswer<ServiceDocument>;

// POST /api/v1/documents?workspace_id=<id>; the workspace travels in the query.
export interface CreateDocumentRequest {
  id?: string;
  title: string;
  content: string;
  content_type: 'markdown';
  folder_id?: string | null;
  is_starred?: boolean;
  tags?: string[];
  yjs_state_b64?: string;
}
export type CreateDocumentAnswer = ServiceDocument;

export interface UpdateDocumentRequest {
  title?: string;
  content?: string;
  folder_id?: string | null;
  is_starred?: boolean;
  tags?: string[];
  yjs_state_b64?: string;
  // Marks the update as guarded: when the service holds changes the sent state
  // lacks, it answers 409 and applies nothing (pull, merge, push again).
  expected_yjs_version?: number;
}
export type UpdateDocumentAnswer = ServiceDocument;

export interface BatchCreateData {
  id: string;
  title: string;
  content: string;
  content_type: 'markdown';
  folder_id: string | null;
  tags: string[];
  is_starred: boolean;
  yjs_state_b64?: string;
}

export interface BatchUpdateData {
  title: string;
  content: string;
  folder_id: string | null;
  tags: string[];
  is_starred: boolean;
  yjs_state_b64?: string;
}

export type BatchOperation =
  | { operation: 'create'; client_id: string; document_id: string; data: BatchCreateData }
  | { operation: 'update'; client_id: string; document_id: string; data: BatchUpdateData; expected_version: number };

export interface BatchRequest {
  workspace_id: string;
  operations: BatchOperation[];
  atomic: boolean;
}

export interface BatchResult {
  client_id: string;
  status: 'success' | 'conflict' | 'error';
  document_id?: string | null;
  version?: number | null;
  error?: string | null;
  conflict_data?: unknown;
}

export interface BatchAnswer {
  total: number;
  successful: number;
  failed: number;
  processing_time_ms: number;
  results: BatchResult[];
}

// POST /api/v1/documents/<id>/snapshot — status only.
export interface DocumentSnapshotRequest {
  yjs_state: string;
  html: string;
  updated_at: string;
}

// POST /api/v1/documents/<id>/snapshots — a history entry; status only.
export interface DocumentHistorySnapshotRequest {
  yjs_state_base64: string;
  note: string | null;
  html_preview: string | null;
  type: 'auto' | 'manual' | string;
}

// ---- document sharing ---------------------------------------------------------------

export type DocumentRole = 'owner' | 'admin' | 'editor' | 'commenter' | 'viewer';

export interface DocumentInviteRequest {
  emails: string[];
  role: DocumentRole;
  message?: string;
  send_email: boolean;
}

export interface DocumentInviteAnswer {
  invited: string[];
  errors: { email?: string; error: string }[];
}

export interface DocumentMember {
  user_id: string;
  email?: string;
  username?: string;
  full_name?: string | null;
  role: DocumentRole;
  // "workspace" when access comes through the workspace, "direct" for a direct share.
  access_via?: 'workspace' | 'direct' | string;
}

export interface PendingDocumentInvite {
  id: string;
  email: string;
  role: DocumentRole;
  token: string;
  created_at?: string;
  expires_at?: string | null;
}

export interface DocumentMembersAnswer {
  members: DocumentMember[];
  pending_invites: PendingDocumentInvite[];
}

export interface MyRoleAnswer {
  role: DocumentRole | null;
}

export interface AcceptDocumentInvitationAnswer {
  document_id: string;
  role: DocumentRole;
}

export interface ChangeDocumentMemberRoleRequest {
  role: DocumentRole;
}

export interface TransferDocumentOwnershipRequest {
  new_owner_id: string;
}

export interface CreateShareLinkRequest {
  expires_at: string | null;
  max_uses: number | null;
}

export type ShareMode = 'view' | 'comment' | 'edit';

export interface ShareLink {
  link_id?: string;
  id?: string;
  token: string;
  mode?: ShareMode;
  expires_at?: string | null;
  max_uses?: number | null;
  use_count?: number;
  created_at?: string;
  revoked_at?: string | null;
}

export interface ShareLinksAnswer {
  links: ShareLink[];
}

// ---- shared links: /api/v1/share ------------------------------------------------------

export interface ShareTokenRequest {
  token: string;
}

export type ShareInvalidReason = 'expired' | 'revoked' | 'max_uses_exceeded' | 'invalid_token' | string;

export interface ShareValidateAnswer {
  valid: boolean;
  document_id: string | null;
  mode: ShareMode | null;
  reason?: ShareInvalidReason | null;
}

export type ShareContentAnswer = ServiceDocument;

// ---- account: /api/v1/auth -----------------------------------------------------------------

export interface AuthMeAnswer {
  id: string;
  email?: string;
  is_admin: boolean;
}

// An account as the service's administration lists it.
export interface AdminUser {
  id: string;
  email: string;
  full_name: string | null;
  is_admin: boolean;
  is_active: boolean;
  suspended_at: string | null;
  created_at: string;
}

export interface AdminUsersAnswer {
  users: AdminUser[];
  total: number;
}

export interface MfaRecoveryRequest {
  email: string;
}

export interface MfaRecoveryConfirmRequest {
  email: string;
  code: string;
}

// ---- AI: /api/v1/ai/generate -----------------------------------------------------------------

export interface AiGenerateRequest {
  prompt: string;
  temperature?: number;
  max_tokens?: number;
  system?: string;
}

export interface AiGenerateAnswer {
  content: string;
  // The model stopped at its length limit: the text is incomplete.
  truncated?: boolean;
}

// GET /api/v1/ai/status: what the server runs, and whether a user's own key is used there.
export interface AiStatusAnswer {
  provider: 'anthropic' | 'openai-compatible' | 'off';
  model: string;
  user_key_used: boolean;
}

// Error codes the AI endpoint puts into its error body.
export type AiErrorCode =
  | 'ai_key_required'
  | 'ai_invalid_user_key'
  | 'ai_rate_limited'
  | 'ai_not_configured'
  | 'ai_request_too_large'
  | 'ai_refused'
  | 'ai_upstream_unavailable';

// ---- paths -------------------------------------------------------------------------------------

const q = encodeURIComponent;

// apiPaths builds every path the interface calls (relative to the API base address).
// Ids are the service's bare UUIDs.
export const apiPaths = {
  workspaces: () => `${API_PREFIX}/workspaces`,
  workspace: (id: string) => `${API_PREFIX}/workspaces/${q(id)}`,
  workspaceMembers: (id: string) => `${API_PREFIX}/workspaces/${q(id)}/members`,
  workspaceMember: (id: string, userId: string) => `${API_PREFIX}/workspaces/${q(id)}/members/${q(userId)}`,
  workspaceMemberRole: (id: string, userId: string) => `${API_PREFIX}/workspaces/${q(id)}/members/${q(userId)}/role`,
  workspaceTransferOwnership: (id: string) => `${API_PREFIX}/workspaces/${q(id)}/transfer-ownership`,
  workspaceInvite: (id: string) => `${API_PREFIX}/workspaces/${q(id)}/invite`,
  workspaceInvitations: (id: string) => `${API_PREFIX}/workspaces/${q(id)}/invitations`,
  workspaceInvitation: (id: string, invitationId: string) => `${API_PREFIX}/workspaces/${q(id)}/invitations/${q(invitationId)}`,
  myWorkspaces: () => `${API_PREFIX}/users/me/workspaces`,
  workspaceInvitationAccept: (token: string) => `${API_PREFIX}/workspace-invitations/${q(token)}/accept`,
  workspaceInvitationDecline: (token: string) => `${API_PREFIX}/workspace-invitations/${q(token)}/decline`,

  folderCreate: (workspaceId: string) => `${API_PREFIX}/folders?workspace_id=${q(workspaceId)}`,
  folderList: (workspaceId: string, parentId?: string | null) =>
    `${API_PREFIX}/folders/workspace/${q(workspaceId)}?workspace_id=${q(workspaceId)}` + (parentId ? `&parent_id=${q(parentId)}` : ''),
  folder: (id: string, workspaceId: string) => `${API_PREFIX}/folders/${q(id)}?workspace_id=${q(workspaceId)}`,
  folderDelete: (id: string, workspaceId: string, cascade: boolean) =>
    `${API_PREFIX}/folders/${q(id)}?workspace_id=${q(workspaceId)}&cascade=${cascade ? 'true' : 'false'}`,

  documentsOfWorkspace: (workspaceId: string) => `${API_PREFIX}/documents/workspace/${q(workspaceId)}`,
  documentsSharedWithMe: () => `${API_PREFIX}/documents/shared-with-me`,
  documentCreate: (workspaceId: string) => `${API_PREFIX}/documents?workspace_id=${q(workspaceId)}`,
  document: (id: string) => `${API_PREFIX}/documents/${q(id)}`,
  documentStar: (id: string) => `${API_PREFIX}/documents/${q(id)}/star`,
  documentsBatch: () => `${API_PREFIX}/documents/batch`,
  documentSnapshot: (id: string) => `${API_PREFIX}/documents/${q(id)}/snapshot`,
  documentSnapshots: (id: string) => `${API_PREFIX}/documents/${q(id)}/snapshots`,
  documentInvite: (id: string) => `${API_PREFIX}/documents/${q(id)}/invite`,
  documentMembers: (id: string) => `${API_PREFIX}/documents/${q(id)}/members`,
  documentMember: (id: string, userId: string) => `${API_PREFIX}/documents/${q(id)}/members/${q(userId)}`,
  documentMemberRole: (id: string, userId: string) => `${API_PREFIX}/documents/${q(id)}/members/${q(userId)}/role`,
  documentMyRole: (id: string) => `${API_PREFIX}/documents/${q(id)}/my-role`,
  documentInvitation: (id: string, invitationId: string) => `${API_PREFIX}/documents/${q(id)}/invitations/${q(invitationId)}`,
  documentTransferOwnership: (id: string) => `${API_PREFIX}/documents/${q(id)}/transfer-ownership`,
  documentShareLinks: (id: string) => `${API_PREFIX}/documents/${q(id)}/share-links`,
  documentShareLink: (id: string, linkId: string) => `${API_PREFIX}/documents/${q(id)}/share-links/${q(linkId)}`,
  invitationAccept: (token: string) => `${API_PREFIX}/invitations/${q(token)}/accept`,
  invitationDecline: (token: string) => `${API_PREFIX}/invitations/${q(token)}/decline`,

  shareValidate: () => `${API_PREFIX}/share/validate`,
  shareContent: () => `${API_PREFIX}/share/content`,

  authMe: () => `${API_PREFIX}/auth/me`,
  mfaRecoveryRequest: () => `${API_PREFIX}/auth/mfa-recovery/request`,
  mfaRecoveryConfirm: () => `${API_PREFIX}/auth/mfa-recovery/confirm`,
  adminUsers: (search = '') => `${API_PREFIX}/admin/users${search ? `?q=${q(search)}` : ''}`,
  adminSuspend: (userId: string) => `${API_PREFIX}/admin/users/${q(userId)}/suspend`,
  adminReactivate: (userId: string) => `${API_PREFIX}/admin/users/${q(userId)}/reactivate`,
  // Paths on which a 401 means "wrong credentials", not "expired token": the client
  // never answers them with a token refresh.
  authRefresh: () => `${API_PREFIX}/auth/refresh`,
  authLogin: () => `${API_PREFIX}/auth/login`,
  authRegister: () => `${API_PREFIX}/auth/register`,

  aiGenerate: () => `${API_PREFIX}/ai/generate`,
  aiStatus: () => `${API_PREFIX}/ai/status`,
} as const;

// ---- route table ----------------------------------------------------------------------------------

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export type ApiFamily = 'workspaces' | 'folders' | 'documents' | 'sharing' | 'invitations' | 'share' | 'auth' | 'ai';

export interface ApiRoute {
  method: HttpMethod;
  // Path without the query; ":name" marks a path parameter.
  pattern: string;
  family: ApiFamily;
  // Query parameters the interface always sends.
  query?: readonly string[];
}

// API_ROUTES lists every call of the interface once, so a stand-in service can check
// that it answers all of them.
export const API_ROUTES: readonly ApiRoute[] = [
  { method: 'GET', pattern: '/api/v1/workspaces', family: 'workspaces' },
  { method: 'POST', pattern: '/api/v1/workspaces', family: 'workspaces' },
  { method: 'PATCH', pattern: '/api/v1/workspaces/:id', family: 'workspaces' },
  { method: 'DELETE', pattern: '/api/v1/workspaces/:id', family: 'workspaces' },
  { method: 'POST', pattern: '/api/v1/workspaces/:id/members', family: 'workspaces' },
  { method: 'GET', pattern: '/api/v1/workspaces/:id/members', family: 'workspaces' },
  { method: 'DELETE', pattern: '/api/v1/workspaces/:id/members/:userId', family: 'workspaces' },
  { method: 'PATCH', pattern: '/api/v1/workspaces/:id/members/:userId/role', family: 'workspaces' },
  { method: 'POST', pattern: '/api/v1/workspaces/:id/transfer-ownership', family: 'workspaces' },
  { method: 'POST', pattern: '/api/v1/workspaces/:id/invite', family: 'workspaces' },
  { method: 'GET', pattern: '/api/v1/workspaces/:id/invitations', family: 'workspaces' },
  { method: 'DELETE', pattern: '/api/v1/workspaces/:id/invitations/:invitationId', family: 'workspaces' },
  { method: 'GET', pattern: '/api/v1/users/me/workspaces', family: 'workspaces' },
  { method: 'POST', pattern: '/api/v1/workspace-invitations/:token/accept', family: 'invitations' },
  { method: 'POST', pattern: '/api/v1/workspace-invitations/:token/decline', family: 'invitations' },

  { method: 'POST', pattern: '/api/v1/folders', family: 'folders', query: ['workspace_id'] },
  { method: 'GET', pattern: '/api/v1/folders/workspace/:workspaceId', family: 'folders', query: ['workspace_id'] },
  { method: 'PATCH', pattern: '/api/v1/folders/:id', family: 'folders', query: ['workspace_id'] },
  { method: 'DELETE', pattern: '/api/v1/folders/:id', family: 'folders', query: ['workspace_id', 'cascade'] },

  { method: 'GET', pattern: '/api/v1/documents/workspace/:workspaceId', family: 'documents' },
  { method: 'GET', pattern: '/api/v1/documents/shared-with-me', family: 'documents' },
  { method: 'POST', pattern: '/api/v1/documents', family: 'documents', query: ['workspace_id'] },
  { method: 'POST', pattern: '/api/v1/documents/batch', family: 'documents' },
  { method: 'GET', pattern: '/api/v1/documents/:id', family: 'documents' },
  { method: 'PATCH', pattern: '/api/v1/documents/:id', family: 'documents' },
  { method: 'DELETE', pattern: '/api/v1/documents/:id', family: 'documents' },
  { method: 'POST', pattern: '/api/v1/documents/:id/star', family: 'documents' },
  { method: 'DELETE', pattern: '/api/v1/documents/:id/star', family: 'documents' },
  { method: 'POST', pattern: '/api/v1/documents/:id/snapshot', family: 'documents' },
  { method: 'POST', pattern: '/api/v1/documents/:id/snapshots', family: 'documents' },

  { method: 'POST', pattern: '/api/v1/documents/:id/invite', family: 'sharing' },
  { method: 'GET', pattern: '/api/v1/documents/:id/members', family: 'sharing' },
  { method: 'GET', pattern: '/api/v1/documents/:id/my-role', family: 'sharing' },
  { method: 'DELETE', pattern: '/api/v1/documents/:id/invitations/:invitationId', family: 'sharing' },
  { method: 'DELETE', pattern: '/api/v1/documents/:id/members/:userId', family: 'sharing' },
  { method: 'POST', pattern: '/api/v1/documents/:id/members/:userId/role', family: 'sharing' },
  { method: 'POST', pattern: '/api/v1/documents/:id/transfer-ownership', family: 'sharing' },
  { method: 'POST', pattern: '/api/v1/documents/:id/share-links', family: 'sharing' },
  { method: 'GET', pattern: '/api/v1/documents/:id/share-links', family: 'sharing' },
  { method: 'DELETE', pattern: '/api/v1/documents/:id/share-links/:linkId', family: 'sharing' },
  { method: 'POST', pattern: '/api/v1/invitations/:token/accept', family: 'invitations' },
  { method: 'POST', pattern: '/api/v1/invitations/:token/decline', family: 'invitations' },

  { method: 'POST', pattern: '/api/v1/share/validate', family: 'share' },
  { method: 'POST', pattern: '/api/v1/share/content', family: 'share' },

  { method: 'GET', pattern: '/api/v1/auth/me', family: 'auth' },
  { method: 'POST', pattern: '/api/v1/auth/mfa-recovery/request', family: 'auth' },
  { method: 'POST', pattern: '/api/v1/auth/mfa-recovery/confirm', family: 'auth' },

  { method: 'POST', pattern: '/api/v1/ai/generate', family: 'ai' },
  { method: 'GET', pattern: '/api/v1/ai/status', family: 'ai' },
];
