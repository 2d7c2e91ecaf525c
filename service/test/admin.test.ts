import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, cognito, makeUser, startService, type Running, type TestUser } from './support/harness.js';

describe('account administration', () => {
  let run: Running;
  let admin: TestUser;
  let carol: TestUser;
  let dave: TestUser;

  beforeAll(async () => {
    run = await startService({ adminEmails: ['root@example.com'] });
    admin = await makeUser(run, 'root@example.com');
    carol = await makeUser(run, 'carol@example.com');
    dave = await makeUser(run, 'dave@example.org');
  });
  afterAll(async () => {
    await run.stop();
  });

  const signIn = (user: TestUser) =>
    cognito(run.identityUrl, 'InitiateAuth', { ClientId: run.config.clientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: user.email, PASSWORD: user.password } });
  const refresh = (user: TestUser) =>
    cognito(run.identityUrl, 'InitiateAuth', { ClientId: run.config.clientId, AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: user.refreshToken } });

  it('is refused to callers who are not administrators, and to nobody signed in', async () => {
    for (const [token, status] of [[carol.idToken, 403], [undefined, 401]] as const) {
      expect((await api(run.apiUrl, 'GET', '/api/v1/admin/users', token)).status).toBe(status);
      expect((await api(run.apiUrl, 'POST', `/api/v1/admin/users/${dave.sub}/suspend`, token)).status).toBe(status);
      expect((await api(run.apiUrl, 'POST', `/api/v1/admin/users/${dave.sub}/reactivate`, token)).status).toBe(status);
    }
    expect((await signIn(dave)).status).toBe(200);
  });

  it('lists accounts newest first and finds them by a part of the address', async () => {
    const all = await api(run.apiUrl, 'GET', '/api/v1/admin/users', admin.idToken);
    expect(all.status).toBe(200);
    expect(all.body.total).toBe(3);
    expect(all.body.users.map((u: { email: string }) => u.email)).toEqual(['dave@example.org', 'carol@example.com', 'root@example.com']);
    expect(all.body.users[2]).toMatchObject({ is_admin: true, is_active: true, suspended_at: null });
    const found = await api(run.apiUrl, 'GET', '/api/v1/admin/users?q=EXAMPLE.ORG', admin.idToken);
    expect(found.body).toMatchObject({ total: 1, users: [{ email: 'dave@example.org', id: dave.sub }] });
    const limited = await api(run.apiUrl, 'GET', '/api/v1/admin/users?limit=1', admin.idToken);
    expect(limited.body.users).toHaveLength(1);
    expect(limited.body.total).toBe(3);
  });

  it('suspending ends the sessions and refuses sign-in and refresh until reactivated', async () => {
    const suspended = await api(run.apiUrl, 'POST', `/api/v1/admin/users/${carol.sub}/suspend`, admin.idToken);
    expect(suspended.status).toBe(200);
    expect(suspended.body).toMatchObject({ id: carol.sub, is_active: false });
    expect(typeof suspended.body.suspended_at).toBe('string');
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', carol.idToken)).status).toBe(401);
    expect((await refresh(carol)).body.__type).toBe('NotAuthorizedException');
    const refused = await signIn(carol);
    expect(refused.body).toMatchObject({ __type: 'NotAuthorizedException', message: 'User is disabled.' });
    // A wrong password is told as before: the suspension shows only to the right one.
    const guessed = await cognito(run.identityUrl, 'InitiateAuth', { ClientId: run.config.clientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: carol.email, PASSWORD: 'Wrong-Pass1!' } });
    expect(guessed.body.message).toBe('Incorrect username or password.');
    // Suspending twice changes nothing.
    const again = await api(run.apiUrl, 'POST', `/api/v1/admin/users/${carol.sub}/suspend`, admin.idToken);
    expect(again.body.suspended_at).toBe(suspended.body.suspended_at);

    const back = await api(run.apiUrl, 'POST', `/api/v1/admin/users/${carol.sub}/reactivate`, admin.idToken);
    expect(back.body).toMatchObject({ is_active: true, suspended_at: null });
    const signedIn = await signIn(carol);
    expect(signedIn.status).toBe(200);
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', signedIn.body.AuthenticationResult.IdToken)).body.is_active).toBe(true);
  });

  it('an administrator cannot suspend their own account; unknown accounts are 404', async () => {
    expect((await api(run.apiUrl, 'POST', `/api/v1/admin/users/${admin.sub}/suspend`, admin.idToken)).status).toBe(400);
    expect((await api(run.apiUrl, 'POST', '/api/v1/admin/users/00000000-0000-4000-8000-000000000000/suspend', admin.idToken)).status).toBe(404);
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', admin.idToken)).status).toBe(200);
  });
});
