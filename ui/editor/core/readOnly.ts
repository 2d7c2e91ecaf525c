export type ShareMode = 'view' | 'comment' | 'edit' | null | undefined;
export type DocumentRole = 'owner' | 'admin' | 'editor' | 'commenter' | 'viewer' | null | undefined;

export interface ReadOnlyInputs {
  isAnonymousGuest?: boolean;
  shareMode?: ShareMode;
  role?: DocumentRole;
  /** A service document whose role has not been answered yet: edits typed now would be dropped by the service. */
  roleUnknown?: boolean;
}

export const READ_ONLY_MESSAGES = {
  guest: 'Read-only — sign in to edit this shared document.',
  shareView: 'View only — you cannot edit this document.',
  viewer: 'View only — you have viewer access to this document.',
  commenter: 'You can comment on this document, but not edit it.',
  roleUnknown: 'Checking your access to this document…',
} as const;

/** The reason the editor is locked, first match wins; null when the user may edit. */
export function readOnlyMessage(inputs: ReadOnlyInputs): string | null {
  if (inputs.isAnonymousGuest) return READ_ONLY_MESSAGES.guest;
  if (inputs.shareMode === 'view' || inputs.shareMode === 'comment') return READ_ONLY_MESSAGES.shareView;
  if (inputs.role === 'viewer') return READ_ONLY_MESSAGES.viewer;
  if (inputs.role === 'commenter') return READ_ONLY_MESSAGES.commenter;
  if (inputs.roleUnknown) return READ_ONLY_MESSAGES.roleUnknown;
  return null;
}

export function isEditable(inputs: ReadOnlyInputs): boolean {
  return readOnlyMessage(inputs) === null;
}
