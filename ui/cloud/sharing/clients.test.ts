import { describe, expect, it } from 'vitest';
import { ApiError } from '../api-client';
import { SharesClient } from './sharesClient';
import { WorkspaceInvitationsClient, WorkspaceMembersClient } from './workspaceMembersClient';

const DOC = '0b6f1c2a-5d4e-4f3a-8b2c-1d0e9f8a7b6c';
const WS = '5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d';

interface Call {
  method: string;
  path: string;
  body?: unknown;
}

function recorder(answer: (call: Call) => unknown = () => ({})) {
  const calls: Call[] = [];
  const record = (method: string) => async (path: string, body?: unknown) => {
    const call = body === undefined ? { method, path } : { method, path, body };
    calls.push(call);
    return answer(call) as never;
  };
  return { calls, api: { get: record('GET'), post: record('POST'), patch: record('PATCH'), delete: record('DELETE') } };
}

describe('SharesClient', () => {
  const cases: [string, (c: SharesClient) => Promise<unknown>, Call][] = [
    ['invite', (c) => c.inviteUsers(`doc_${DOC}`, ['a@x.org'], 'viewer', 'hi'), { method: 'POST', path: `/api/v1/documents/${DOC}/invite`, body: { emails: ['a@x.org'], role: 'viewer', message: 'hi', send_email: true } }],
    ['members', (c) => c.listMembers(DOC), { method: 'GET', path: `/api/v1/documents/${DOC}/members` }],
    ['my role', (c) => c.getMyRole(DOC), { method: 'GET', path: `/api/v1/documents/${DOC}/my-role` }],
    ['accept', (c) => c.acceptInvitation('tok'), { method: 'POST', path: '/api/v1/invitations/tok/accept', body: {} }],
    ['decline', (c) => c.declineInvitation('tok'), { method: 'POST', path: '/api/v1/invitations/tok/decline', body: {} }],
    ['cancel invitation', (c) => c.cancelInvitation(DOC, 'inv1'), { method: 'DELETE', path: `/api/v1/documents/${DOC}/invitations/inv1` }],
    ['remove member', (c) => c.removeMember(DOC, 'u1'), { method: 'DELETE', path: `/api/v1/documents/${DOC}/members/u1` }],
    ['change role', (c) => c.changeMemberRole(DOC, 'u1', 'editor'), { method: 'POST', path: `/api/v1/documents/${DOC}/members/u1/role`, body: { role: 'editor' } }],
    ['transfer', (c) => c.transferOwnership(DOC, 'u2'), { method: 'POST', path: `/api/v1/documents/${DOC}/transfer-ownership`, body: { new_owner_id: 'u2' } }],
    ['create link', (c) => c.createShareLink(DOC), { method: 'POST', path: `/api/v1/documents/${DOC}/share-links`, body: { expires_at: null, max_uses: null } }],
    ['list links', (c) => c.listShareLinks(DOC), { method: 'GET', path: `/api/v1/documents/${DOC}/share-links` }],
    ['revoke link', (c) => c.revokeShareLink(DOC, 'l1'), { method: 'DELETE', path: `/api/v1/documents/${DOC}/share-links/l1` }],
    ['validate', (c) => c.validateShareToken('t/1'), { method: 'POST', path: '/api/v1/share/validate', body: { token: 't/1' } }],
    ['content', (c) => c.getSharedContent('t/1'), { method: 'POST', path: '/api/v1/share/content', body: { token: 't/1' } }],
  ];
  it.each(cases)('%s', async (_name, run, expected) => {
    const { calls, api } = recorder(() => ({ links: [] }));
    await run(new SharesClient(api));
    expect(calls).toEqual([expected]);
  });

  it('takes a link id from link_id, else id', async () => {
    const { api } = recorder(() => ({ links: [{ link_id: 'a', id: 'x', token: 't1' }, { id: 'b', token: 't2' }] }));
    expect((await new SharesClient(api).listShareLinks(DOC)).map((l) => l.linkId)).toEqual(['a', 'b']);
  });

  it.each([
    ['a service message', new ApiError('Too many requests', 429, {}), 'Too many requests'],
    ['a network failure without message', new TypeError(''), 'network_error'],
  ])('a failed validation reads as invalid with %s as reason', async (_name, failure, reason) => {
    const { api } = recorder(() => {
      throw failure;
    });
    expect(await new SharesClient(api).validateShareToken('t')).toEqual({ valid: false, document_id: null, mode: null, reason });
    expect(await new SharesClient(api).getSharedContent('t')).toBeNull();
  });
});

describe('workspace clients', () => {
  const mapped = async (id: string) => (id === 'ws_known' ? WS : null);
  const make = (signedIn = true) => {
    const r = recorder(() => []);
    const deps = { api: r.api, cloudIdOf: mapped, signedIn: () => signedIn };
    return { ...r, members: new WorkspaceMembersClient(deps), invitations: new WorkspaceInvitationsClient(deps) };
  };
  const base = `/api/v1/workspaces/${WS}`;

  it.each([
    ['add member', (m: ReturnType<typeof make>) => m.members.addMember('ws_known', { email: 'a@x.org', role: 'editor' }), { method: 'POST', path: `${base}/members`, body: { email: 'a@x.org', role: 'editor' } }],
    ['list members', (m: ReturnType<typeof make>) => m.members.listMembers('ws_known'), { method: 'GET', path: `${base}/members` }],
    ['remove member', (m: ReturnType<typeof make>) => m.members.removeMember(WS, 'u1'), { method: 'DELETE', path: `${base}/members/u1` }],
    ['change role', (m: ReturnType<typeof make>) => m.members.changeMemberRole('ws_known', 'u1', 'viewer'), { method: 'PATCH', path: `${base}/members/u1/role`, body: { role: 'viewer' } }],
    ['transfer', (m: ReturnType<typeof make>) => m.members.transferOwnership('ws_known', 'u2'), { method: 'POST', path: `${base}/transfer-ownership`, body: { new_owner_id: 'u2', demote_current_owner_to: 'admin' } }],
    ['my workspaces', (m: ReturnType<typeof make>) => m.members.myWorkspaces(), { method: 'GET', path: '/api/v1/users/me/workspaces' }],
    ['invite', (m: ReturnType<typeof make>) => m.invitations.invite('ws_known', ['a@x.org'], 'editor'), { method: 'POST', path: `${base}/invite`, body: { emails: ['a@x.org'], role: 'editor' } }],
    ['list invitations', (m: ReturnType<typeof make>) => m.invitations.listInvitations('ws_known'), { method: 'GET', path: `${base}/invitations` }],
    ['accept', (m: ReturnType<typeof make>) => m.invitations.accept('tok'), { method: 'POST', path: '/api/v1/workspace-invitations/tok/accept', body: {} }],
    ['decline', (m: ReturnType<typeof make>) => m.invitations.decline('tok'), { method: 'POST', path: '/api/v1/workspace-invitations/tok/decline', body: {} }],
    ['cancel', (m: ReturnType<typeof make>) => m.invitations.cancel('ws_known', 'i1'), { method: 'DELETE', path: `${base}/invitations/i1` }],
  ] as const)('%s', async (_name, run, expected) => {
    const m = make();
    await run(m);
    expect(m.calls).toEqual([expected]);
  });

  it('refuses a local workspace that was never pushed, without a request', async () => {
    const m = make();
    await expect(m.members.listMembers('ws_unpushed')).rejects.toThrow('Workspace ws_unpushed is not synced to cloud. Please push workspace first.');
    await expect(m.invitations.invite('ws_unpushed', ['a@x.org'], 'viewer')).rejects.toThrow('Workspace ws_unpushed is not synced to cloud. Please push workspace first.');
    expect(m.calls).toEqual([]);
  });

  it('answers signed out without a request', async () => {
    const m = make(false);
    expect(await m.members.listMembers('ws_unpushed')).toEqual({ data: [], total: 0, workspace_id: 'ws_unpushed' });
    expect(await m.members.myWorkspaces()).toEqual({ data: [], total: 0 });
    expect(await m.invitations.listInvitations('ws_known')).toEqual([]);
    expect(m.calls).toEqual([]);
  });
});
