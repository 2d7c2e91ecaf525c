// Document sharing calls: members, invitations, roles, ownership and share links.
// Ids are the service's; a prefixed form is reduced to the bare UUID first.

import { extractUuid } from '../../data/ids';
import { apiClient as defaultClient, type ApiClient } from '../api-client';
import {
  apiPaths,
  type AcceptDocumentInvitationAnswer,
  type DocumentInviteAnswer,
  type DocumentMembersAnswer,
  type DocumentRole,
  type MyRoleAnswer,
  type ServiceDocument,
  type ShareLink,
  type ShareLinksAnswer,
  type ShareValidateAnswer,
} from '../api-types';

type Client = Pick<ApiClient, 'get' | 'post' | 'delete'>;

/** A share link with its id settled: `link_id` when the service gives one, else `id`. */
export type ResolvedShareLink = ShareLink & { linkId: string };

export function resolveLink(link: ShareLink): ResolvedShareLink {
  return { ...link, linkId: String(link.link_id ?? link.id ?? '') };
}

export class SharesClient {
  constructor(private readonly api: Client = defaultClient) {}

  inviteUsers(documentId: string, emails: string[], role: DocumentRole, message = ''): Promise<DocumentInviteAnswer> {
    return this.api.post<DocumentInviteAnswer>(apiPaths.documentInvite(extractUuid(documentId)), { emails, role, message, send_email: true });
  }

  listMembers(documentId: string): Promise<DocumentMembersAnswer> {
    return this.api.get<DocumentMembersAnswer>(apiPaths.documentMembers(extractUuid(documentId)));
  }

  getMyRole(documentId: string): Promise<MyRoleAnswer> {
    return this.api.get<MyRoleAnswer>(apiPaths.documentMyRole(extractUuid(documentId)));
  }

  acceptInvitation(token: string): Promise<AcceptDocumentInvitationAnswer> {
    return this.api.post<AcceptDocumentInvitationAnswer>(apiPaths.invitationAccept(token), {});
  }

  async declineInvitation(token: string): Promise<void> {
    await this.api.post(apiPaths.invitationDecline(token), {});
  }

  async cancelInvitation(documentId: string, invitationId: string): Promise<void> {
    await this.api.delete(apiPaths.documentInvitation(extractUuid(documentId), invitationId));
  }

  async removeMember(documentId: string, userId: string): Promise<void> {
    await this.api.delete(apiPaths.documentMember(extractUuid(documentId), userId));
  }

  async changeMemberRole(documentId: string, userId: string, role: DocumentRole): Promise<void> {
    await this.api.post(apiPaths.documentMemberRole(extractUuid(documentId), userId), { role });
  }

  async transferOwnership(documentId: string, newOwnerId: string): Promise<void> {
    await this.api.post(apiPaths.documentTransferOwnership(extractUuid(documentId)), { new_owner_id: newOwnerId });
  }

  async createShareLink(documentId: string, options: { expiresAt?: string | null; maxUses?: number | null } = {}): Promise<ResolvedShareLink> {
    const link = await this.api.post<ShareLink>(apiPaths.documentShareLinks(extractUuid(documentId)), {
      expires_at: options.expiresAt ?? null,
      max_uses: options.maxUses ?? null,
    });
    return resolveLink(link);
  }

  async listShareLinks(documentId: string): Promise<ResolvedShareLink[]> {
    const answer = await this.api.get<ShareLinksAnswer>(apiPaths.documentShareLinks(extractUuid(documentId)));
    return (answer?.links ?? []).map(resolveLink);
  }

  async revokeShareLink(documentId: string, linkId: string): Promise<void> {
    await this.api.delete(apiPaths.documentShareLink(extractUuid(documentId), linkId));
  }

  /** Never throws: a failed request reads as an invalid link with the failure as its reason. */
  async validateShareToken(token: string): Promise<ShareValidateAnswer> {
    try {
      return await this.api.post<ShareValidateAnswer>(apiPaths.shareValidate(), { token });
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : (error as { message?: string } | null)?.message;
      return { valid: false, document_id: null, mode: null, reason: message || 'network_error' };
    }
  }

  /** The shared document, or null when it cannot be had. */
  async getSharedContent(token: string): Promise<ServiceDocument | null> {
    try {
      return await this.api.post<ServiceDocument>(apiPaths.shareContent(), { token });
    } catch {
      return null;
    }
  }
}

export const sharesClient = new SharesClient();
