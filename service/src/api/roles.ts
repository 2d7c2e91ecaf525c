/** Document and workspace roles, ordered by what they allow. */
export const ROLE_LEVEL = { owner: 5, admin: 4, editor: 3, commenter: 2, viewer: 1 } as const;

export type Role = keyof typeof ROLE_LEVEL;

export const isRole = (value: unknown): value is Role => typeof value === 'string' && value in ROLE_LEVEL;

export const level = (role: Role | null): number => (role ? ROLE_LEVEL[role] : 0);

/** The stronger of two roles (null when both are). */
export function strongest(a: Role | null, b: Role | null): Role | null {
  return level(a) >= level(b) ? a : b;
}

/** What a role may do; the level decides. */
export const can = {
  view: (r: Role | null) => level(r) >= 1,
  comment: (r: Role | null) => level(r) >= 2,
  edit: (r: Role | null) => level(r) >= 3,
  manage: (r: Role | null) => level(r) >= 4,
  own: (r: Role | null) => level(r) >= 5,
};

/** Share-link modes and the document role a visitor of each gets. */
export const LINK_MODES = { view: 'viewer', comment: 'commenter', edit: 'editor' } as const satisfies Record<string, Role>;

export type LinkMode = keyof typeof LINK_MODES;

export const isLinkMode = (value: unknown): value is LinkMode => typeof value === 'string' && value in LINK_MODES;
