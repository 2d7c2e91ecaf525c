// One user-facing message for every way an AI request can fail. Error codes in the
// service's answer decide first; HTTP statuses count only as the status itself, so a
// message that happens to contain "1429" or "5031" is not taken for a rate limit.

export const AI_MESSAGES = {
  signIn: 'Please sign in to use Quorvel AI.',
  disabled: 'AI is disabled in Settings.',
  keyRequired: 'Quorvel AI uses your own Anthropic API key. Add it in Settings → AI & API to enable AI features.',
  invalidKey: 'Your Anthropic API key was rejected. Fix or replace it in Settings → AI & API.',
  rateLimited: 'You are sending requests too quickly. Please wait a moment and try again.',
  notConfigured: 'Quorvel AI is not available on this server yet.',
  tooLarge: 'This text is too long for the AI model. Select a part of it and try again.',
  refused: 'The AI declined this request.',
  unavailable: 'The AI model could not be reached. Please try again later.',
  truncated: 'The AI answer was cut off before it finished. Try a shorter text.',
  insecureKey: 'Your API key is only sent over an encrypted connection. Ask for an https address of the Quorvel service.',
  failed: 'AI request failed. Please try again.',
} as const;

const CODES: [string, string][] = [
  ['ai_key_required', AI_MESSAGES.keyRequired],
  ['ai_invalid_user_key', AI_MESSAGES.invalidKey],
  ['ai_rate_limited', AI_MESSAGES.rateLimited],
  ['ai_not_configured', AI_MESSAGES.notConfigured],
  ['ai_request_too_large', AI_MESSAGES.tooLarge],
  ['ai_refused', AI_MESSAGES.refused],
  ['ai_upstream_unavailable', AI_MESSAGES.unavailable],
];

const STATUSES: Record<number, string> = {
  401: AI_MESSAGES.signIn,
  429: AI_MESSAGES.rateLimited,
  503: AI_MESSAGES.notConfigured,
};

/** An AI failure with the message to show; `code` is the service's code when it sent one. */
export class AIServiceError extends Error {
  readonly code: string | null;
  constructor(message: string, code: string | null = null) {
    super(message);
    this.name = 'AIServiceError';
    this.code = code;
  }
}

function describe(error: unknown): { text: string; status: number | null } {
  if (error && typeof error === 'object') {
    const e = error as { message?: unknown; status?: unknown; details?: unknown };
    let details = '';
    try {
      details = e.details === undefined ? '' : JSON.stringify(e.details);
    } catch {
      details = '';
    }
    const message = typeof e.message === 'string' ? e.message : String(error);
    return { text: `${message} ${details}`, status: typeof e.status === 'number' ? e.status : null };
  }
  return { text: String(error), status: null };
}

/** mapAIError turns a failed request (an API error, a network error) into an AIServiceError. */
export function mapAIError(error: unknown): AIServiceError {
  if (error instanceof AIServiceError) return error;
  const { text, status } = describe(error);
  for (const [code, message] of CODES) {
    if (text.includes(code)) return new AIServiceError(message, code);
  }
  if (status !== null && STATUSES[status]) return new AIServiceError(STATUSES[status], null);
  return new AIServiceError(AI_MESSAGES.failed, null);
}

export function isAbortError(error: unknown): boolean {
  return !!error && typeof error === 'object' && (error as { name?: unknown }).name === 'AbortError';
}
