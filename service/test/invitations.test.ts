import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';

// Accepting an invitation is idempotent for its addressee and never a way back in.
describe('invitation accept', () => {
  let run: Running;
  let owner: TestUser;
  let guest: TestUser;
  beforeAll(async () => {
    run = await startService();
    owner = await makeUser(run, 'inviter@example.com');
    guest = await makeUser(run, 'guest@example.com');
  });
  afterAll(async () => {
    await run.stop();
  });

  const mailedToken = (to: string, kind: 'invite' | 'workspace-invite') =>
    new RegExp(`/${kind}/([A-Za-z0-9_-]+)`).exec(run.mailer.messagesFor(to).at(-1)?.text ?? '')?.[1] as string;

  it('a repeated or concurrent accept by the invitee answers the role; after removal it grants nothing', async () => {
    const ws = randomUUID();
    await api(run.apiUrl, 'POST', '/api/v1/workspaces', owner.idToken, { id: ws, name: 'W' });
    const id = randomUUID();
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${ws}`, owner.idToken, { id, title: 'Doc' });
    // Addressed in capitals: the invitation is still the invitee's.
    await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/invite`, owner.idToken, { emails: ['Guest@Example.com'], role: 'editor', send_email: true });
    const token = mailedToken('guest@example.com', 'invite');
    const accept = () => api(run.apiUrl, 'POST', `/api/v1/invitations/${token}/accept`, guest.idToken, {});
    const answers = await Promise.all([accept(), accept()]);
    expect(answers.map((a) => [a.status, a.body.role])).toEqual([[200, 'editor'], [200, 'editor']]);
    expect((await accept()).body).toMatchObject({ document_id: id, role: 'editor' });
    const members = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/members`, owner.idToken);
    expect(members.body.members.filter((m: { email: string }) => m.email === 'guest@example.com')).toHaveLength(1);

    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${id}/members/${guest.sub}`, owner.idToken)).status).toBe(204);
    expect((await accept()).status).toBe(410);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/my-role`, guest.idToken)).status).toBe(404);
  });

  it('a workspace invitation accepted twice answers twice', async () => {
    const ws = randomUUID();
    await api(run.apiUrl, 'POST', '/api/v1/workspaces', owner.idToken, { id: ws, name: 'Team' });
    await api(run.apiUrl, 'POST', `/api/v1/workspaces/${ws}/invite`, owner.idToken, { emails: ['guest@example.com'], role: 'viewer' });
    const token = mailedToken('guest@example.com', 'workspace-invite');
    for (let i = 0; i < 2; i++) {
      const answer = await api(run.apiUrl, 'POST', `/api/v1/workspace-invitations/${token}/accept`, guest.idToken, {});
      expect({ status: answer.status, role: answer.body.role, name: answer.body.workspace_name }).toEqual({ status: 200, role: 'viewer', name: 'Team' });
    }
  });
});
