export const CARET_COLORS = ['#3b82f6', '#ef4444', '#10b981', '#f59e0b', '#8b5cf6', '#ec4899', '#06b6d4', '#f97316'] as const;

export interface CaretUserSource {
  id?: string | null;
  email?: string | null;
  fullName?: string | null;
  username?: string | null;
}

/** Initials on a remote caret's avatar. */
export function caretInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join('').toUpperCase();
  return (Array.from(words[0])[0] + Array.from(words[words.length - 1])[0]).toUpperCase();
}

export function caretName(user: CaretUserSource | null | undefined): string {
  if (user?.fullName) return user.fullName;
  if (user?.username) return user.username;
  if (user?.email) return user.email.split('@')[0];
  return 'Anonymous';
}

export function caretColor(user: CaretUserSource | null | undefined): string {
  const key = user?.id || user?.email || 'anonymous';
  let h = 0;
  for (let i = 0; i < key.length; i++) h = (Math.imul(h, 31) + key.charCodeAt(i)) | 0;
  return CARET_COLORS[Math.abs(h) % CARET_COLORS.length];
}

/** The caret element the collaboration caret extension draws for a remote user. */
export function renderCaret(user: { name?: string; color?: string }): HTMLElement {
  const name = user.name ?? '';
  const color = /^#[0-9a-fA-F]{6}$/.test(user.color ?? '') ? (user.color as string) : CARET_COLORS[0];
  const caret = document.createElement('span');
  caret.className = 'collaboration-carets__caret';
  caret.style.borderColor = color;
  const avatar = document.createElement('span');
  avatar.className = 'collaboration-cursor__avatar';
  avatar.style.backgroundColor = color;
  avatar.textContent = caretInitials(name);
  avatar.setAttribute('data-tooltip', name);
  avatar.title = name;
  caret.append(avatar);
  return caret;
}
