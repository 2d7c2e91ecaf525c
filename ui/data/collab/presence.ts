import type { PresenceUser } from './yjsDocumentManager';

export const PRESENCE_COLORS = [
  '#3b82f6',
  '#ef4444',
  '#10b981',
  '#f59e0b',
  '#8b5cf6',
  '#ec4899',
  '#06b6d4',
  '#f97316',
  '#14b8a6',
  '#6366f1',
] as const;

/** The parts of the signed-in user that presence is made from. */
export interface PresenceSource {
  id?: string | null;
  email?: string | null;
  fullName?: string | null;
  name?: string | null;
  username?: string | null;
}

/** 32-bit string hash (h = h * 31 + unit, wrapped to a signed 32-bit integer). */
export function hashString(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = ((h << 5) - h + text.charCodeAt(i)) | 0;
  return h;
}

export function presenceColor(key: string): string {
  return PRESENCE_COLORS[Math.abs(hashString(key)) % PRESENCE_COLORS.length];
}

export function presenceName(user: PresenceSource | null | undefined): string {
  const fullName = user?.fullName || user?.name;
  if (fullName) return fullName;
  if (user?.username) return user.username;
  if (user?.email) return user.email.split('@')[0];
  return 'Anonymous';
}

/** Name and caret colour other editors see for this user. */
export function presenceIdentity(user: PresenceSource | null | undefined): PresenceUser {
  return {
    name: presenceName(user),
    color: presenceColor(user?.id || user?.email || 'anonymous'),
  };
}
