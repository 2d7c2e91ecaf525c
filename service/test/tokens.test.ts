import { exportSPKI, generateKeyPair, SignJWT } from 'jose';
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadOrCreateSigningKeys } from '../src/identity/keys.js';
import { api, cognito, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { connect, until } from './support/providers.js';

const b64 = (v: unknown) => Buffer.from(JSON.stringify(v)).toString('base64url');

describe('token suite: forged and misused tokens are refused on HTTP and on the socket', () => {
  let run: Running;
  let user: TestUser;
  let docId: string;
  const forged: Record<string, string> = {};

  beforeAll(async () => {
    run = await startService();
    user = await makeUser(run, 'tok@example.com');
    const wsId = randomUUID();
    await api(run.apiUrl, 'POST', '/api/v1/workspaces', user.idToken, { id: wsId, name: 'W' });
    docId = randomUUID();
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, user.idToken, { id: docId, title: 'T' })).status).toBe(201);

    const keys = await loadOrCreateSigningKeys(run.dataDir);
    const claims = JSON.parse(Buffer.from(user.idToken.split('.')[1] as string, 'base64url').toString()) as Record<string, unknown>;
    const now = Math.floor(Date.now() / 1000);
    const sign = (c: Record<string, unknown>, header: Record<string, unknown> = {}) =>
      new SignJWT(c).setProtectedHeader({ alg: 'RS256', kid: keys.kid, ...header }).sign(keys.privateKey);

    forged['alg none'] = `${b64({ alg: 'none', typ: 'JWT' })}.${b64(claims)}.`;
    const pem = await exportSPKI(keys.publicKey);
    forged['HS256 keyed with the public key'] = await new SignJWT(claims)
      .setProtectedHeader({ alg: 'HS256', kid: keys.kid })
      .sign(new TextEncoder().encode(pem));
    forged['wrong issuer'] = await sign({ ...claims, iss: 'https://cognito-idp.eu-west-1.amazonaws.com/elsewhere' });
    forged['wrong audience'] = await sign({ ...claims, aud: 'another-client' });
    forged['access token used as ID token'] = user.accessToken;
    forged['expired'] = await sign({ ...claims, iat: now - 7200, exp: now - 3600 });
    forged['no expiry'] = await sign(Object.fromEntries(Object.entries(claims).filter(([k]) => k !== 'exp')));
    const stranger = await generateKeyPair('RS256');
    forged['unknown kid'] = await new SignJWT(claims).setProtectedHeader({ alg: 'RS256', kid: 'not-ours' }).sign(stranger.privateKey);
    forged['our kid, another key'] = await new SignJWT(claims).setProtectedHeader({ alg: 'RS256', kid: keys.kid }).sign(stranger.privateKey);
    forged['tampered payload'] = `${user.idToken.split('.')[0]}.${b64({ ...claims, sub: randomUUID() })}.${user.idToken.split('.')[2]}`;
    forged['garbage'] = 'not.a.token';
  });
  afterAll(async () => {
    await run.stop();
  });

  it('accepts the genuine ID token (control)', async () => {
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', user.idToken)).status).toBe(200);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}`, user.idToken)).status).toBe(200);
    const c = connect(run.wsUrl, docId, { token: user.idToken });
    expect(await c.outcome).toEqual({ kind: 'synced' });
    c.close();
  });

  it('refuses every forged or misused token on HTTP with 401 and a detail', async () => {
    const names = Object.keys(forged);
    expect(names.length).toBe(11);
    for (const name of names) {
      for (const path of ['/api/v1/auth/me', `/api/v1/documents/${docId}`, '/api/v1/workspaces']) {
        const r = await api(run.apiUrl, 'GET', path, forged[name]);
        expect({ name, path, status: r.status }).toEqual({ name, path, status: 401 });
        expect(typeof r.body.detail).toBe('string');
      }
    }
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me')).status).toBe(401);
  });

  it('refuses every forged or misused token on the socket', async () => {
    for (const [name, token] of Object.entries(forged)) {
      const c = connect(run.wsUrl, docId, { token });
      const outcome = await c.outcome;
      c.close();
      expect({ name, kind: outcome.kind }).toEqual({ name, kind: 'refused' });
    }
    const guest = connect(run.wsUrl, docId, {});
    expect((await guest.outcome).kind).toBe('refused');
    guest.close();
  });

  it('GlobalSignOut closes live connections and refuses the same token on reconnect', async () => {
    const second = await cognito(run.identityUrl, 'InitiateAuth', { ClientId: run.config.clientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: user.email, PASSWORD: user.password } });
    const idToken = second.body.AuthenticationResult.IdToken as string;
    const c = connect(run.wsUrl, docId, { token: idToken });
    expect(await c.outcome).toEqual({ kind: 'synced' });
    let closed = false;
    c.provider.on('close', () => (closed = true));
    const out = await cognito(run.identityUrl, 'GlobalSignOut', { AccessToken: second.body.AuthenticationResult.AccessToken });
    expect(out.status).toBe(200);
    await until(() => closed, 15_000, 'the socket to close');
    c.close();
    const again = connect(run.wsUrl, docId, { token: idToken });
    expect(await again.outcome).toEqual({ kind: 'refused', reason: 'invalid-token' });
    again.close();
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', idToken)).status).toBe(401);
  });
});
