// Rules of the account pages that need no framework: password strength, where an
// invitation sends a user after sign-in, how this browser is named in the session list,
// and the shared-link visit that a sign-out ends.

// passwordStrength counts one point each for: 8 or more characters, both lower- and
// upper-case letters, a digit, one of the symbols ! @ # $ % ^ & *.
export function passwordStrength(password: string): number {
  let score = 0;
  if (password.length >= 8) score++;
  if (/[a-z]/.test(password) && /[A-Z]/.test(password)) score++;
  if (/\d/.test(password)) score++;
  if (/[!@#$%^&*]/.test(password)) score++;
  return score;
}

export const MIN_PASSWORD_LENGTH = 8;

// Invitation tokens are opaque; anything else in the query is ignored rather than
// put into a path.
export const INVITE_TOKEN_PATTERN = /^[A-Za-z0-9_-]{20,200}$/;

export interface InviteParams {
  docInvite?: string | null;
  invite?: string | null;
}

export function inviteToken(value: string | null | undefined): string | null {
  return value && INVITE_TOKEN_PATTERN.test(value) ? value : null;
}

// Where a signed-in user goes: the document invitation, else the workspace
// invitation, else the workspace.
export function postSignInPath({ docInvite, invite }: InviteParams): string {
  const doc = inviteToken(docInvite);
  if (doc) return `/invite/${encodeURIComponent(doc)}`;
  const workspace = inviteToken(invite);
  if (workspace) return `/workspace-invite/${encodeURIComponent(workspace)}`;
  return '/workspace';
}

// The invitation query to carry from one account page to the next ("" when none).
export function inviteQuery({ docInvite, invite }: InviteParams): string {
  const doc = inviteToken(docInvite);
  if (doc) return `?docInvite=${encodeURIComponent(doc)}`;
  const workspace = inviteToken(invite);
  if (workspace) return `?invite=${encodeURIComponent(workspace)}`;
  return '';
}

export function browserName(userAgent: string): string {
  if (/Edg(e|A|iOS)?\//.test(userAgent)) return 'Edge';
  if (/OPR\/|Opera/.test(userAgent)) return 'Opera';
  if (/Chrome\/|CriOS\//.test(userAgent)) return 'Chrome';
  if (/Firefox\/|FxiOS\//.test(userAgent)) return 'Firefox';
  if (/Safari\//.test(userAgent)) return 'Safari';
  return 'Browser';
}

export function systemName(userAgent: string): string {
  if (/iPhone|iPad|iPod/.test(userAgent)) return 'iOS';
  if (/Mac OS X|Macintosh/.test(userAgent)) return 'macOS';
  if (/Windows/.test(userAgent)) return 'Windows';
  if (/Android/.test(userAgent)) return 'Android';
  if (/Linux/.test(userAgent)) return 'Linux';
  return 'Unknown OS';
}

export function activeSessionLine(userAgent: string): string {
  return `${browserName(userAgent)} on ${systemName(userAgent)} — Active now`;
}

// The shared-link visit lives in session storage; its four keys go together.
export const SHARED_VISIT_KEYS = ['share_token', 'share_mode', 'document_id', 'shared_yjs_state'] as const;

export function endSharedVisit(storage: Pick<Storage, 'removeItem'> | null = typeof sessionStorage !== 'undefined' ? sessionStorage : null): void {
  if (!storage) return;
  for (const key of SHARED_VISIT_KEYS) {
    try {
      storage.removeItem(key);
    } catch {
      // session storage refused: nothing of the visit can be stored either
    }
  }
}

// failureText is the text a page shows for a failed account call: its own text for
// the condition, followed by the provider's message in parentheses when that says
// something else.
export function failureText(error: unknown, shown?: string): string {
  const text = shown ?? (error instanceof Error && error.message ? error.message : 'Something went wrong. Please try again.');
  const provider = (error as { cognitoMessage?: unknown } | null)?.cognitoMessage;
  return typeof provider === 'string' && provider && provider !== text ? `${text} (${provider})` : text;
}

export function errorCode(error: unknown): string | undefined {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === 'string' ? code : undefined;
}

export const SIX_DIGITS = /^\d{6}$/;
