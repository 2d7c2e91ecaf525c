// Workspace member and invitation calls. A local workspace id ("ws_…") is first
// replaced by its service id; a workspace that was never pushed has none.

import { workspaceService } from '../../data/workspace-service';
import { apiClient as defaultClient, type ApiClient } from '../api-client';
import {
  apiPaths,
  type AcceptWorkspaceInvitationAnswer,
  type AddWorkspaceMemberRequest,
  type MyWorkspacesAnswer,
  type WorkspaceInvitation,
  type WorkspaceInvitationsAnswer,
  type WorkspaceInviteAnswer,
  type WorkspaceMembersAnswer,
  type WorkspaceRole,
} from '../api-types';
import { accountSource } from '../session-store';

type Client = Pick<ApiClient, 'get' | 'post' | 'patch' | 'delete'>;

export interface WorkspaceClientDeps {
  api?: Client;
  /** The service id stored for a local id, or null. */
  cloudIdOf?: (localId: string) => Promise<string | null>;
  signedIn?: () => boolean;
}

export function notSyncedMessage(id: string): string {
  return `Workspace ${id} is not synced to cloud. Please push workspace first.`;
}

abstract class WorkspaceCalls {
  protected readonly api: Client;
  private readonly cloudIdOf: (localId: string) => Promise<string | null>;
  protected readonly signedIn: () => boolean;

  constructor(deps: WorkspaceClientDeps = {}) {
    this.api = deps.api ?? defaultClient;
    this.cloudIdOf = deps.cloudIdOf ?? ((id) => workspaceService.getCloudId(id));
    this.signedIn = deps.signedIn ?? (() => accountSource.hasAccessToken());
  }

  protected async serviceId(workspaceId: string): Promise<string> {
    if (!workspaceId.startsWith('ws_')) return workspaceId;
    const mapped = await this.cloudIdOf(workspaceId);
    if (!mapped) throw new Error(notSyncedMessage(workspaceId));
    return mapped;
  }
}

export class WorkspaceMembersClient extends WorkspaceCalls {
  async addMember(workspaceId: string, member: AddWorkspaceMemberRequest): Promise<unknown> {
    return this.api.post(apiPaths.workspaceMembers(await this.serviceId(workspaceId)), member);
  }

  async listMembers(workspaceId: string): Promise<WorkspaceMembersAnswer> {
    if (!this.signedIn()) return { data: [], total: 0, workspace_id: workspaceId };
    return this.api.get<WorkspaceMembersAnswer>(apiPaths.workspaceMembers(await this.serviceId(workspaceId)));
  }

  async removeMember(workspaceId: string, userId: string): Promise<void> {
    await this.api.delete(apiPaths.workspaceMember(await this.serviceId(workspaceId), userId));
  }

  async changeMemberRole(workspaceId: string, userId: string, role: WorkspaceRole): Promise<void> {
    await this.api.patch(apiPaths.workspaceMemberRole(await this.serviceId(workspaceId), userId), { role });
  }

  async transferOwnership(workspaceId: string, newOwnerId: string): Promise<void> {
    await this.api.post(apiPaths.workspaceTransferOwnership(await this.serviceId(workspaceId)), {
      new_owner_id: newOwnerId,
      demote_current_owner_to: 'admin',
    });
  }

  async myWorkspaces(): Promise<MyWorkspacesAnswer> {
    if (!this.signedIn()) return { data: [], total: 0 };
    return this.api.get<MyWorkspacesAnswer>(apiPaths.myWorkspaces());
  }
}

export class WorkspaceInvitationsClient extends WorkspaceCalls {
  async invite(workspaceId: string, emails: string[], role: WorkspaceRole, message?: string): Promise<WorkspaceInviteAnswer> {
    return this.api.post<WorkspaceInviteAnswer>(apiPaths.workspaceInvite(await this.serviceId(workspaceId)), { emails, role, ...(message ? { message } : {}) });
  }

  async listInvitations(workspaceId: string): Promise<WorkspaceInvitation[]> {
    if (!this.signedIn()) return [];
    const answer = await this.api.get<WorkspaceInvitationsAnswer>(apiPaths.workspaceInvitations(await this.serviceId(workspaceId)));
    return Array.isArray(answer) ? answer : (answer?.items ?? []);
  }

  accept(token: string): Promise<AcceptWorkspaceInvitationAnswer> {
    return this.api.post<AcceptWorkspaceInvitationAnswer>(apiPaths.workspaceInvitationAccept(token), {});
  }

  async decline(token: string): Promise<void> {
    await this.api.post(apiPaths.workspaceInvitationDecline(token), {});
  }

  async cancel(workspaceId: string, invitationId: string): Promise<void> {
    await this.api.delete(apiPaths.workspaceInvitation(await this.serviceId(workspaceId), invitationId));
  }
}

export const workspaceMembersClient = new WorkspaceMembersClient();
export const workspaceInvitationsClient = new WorkspaceInvitationsClient();
