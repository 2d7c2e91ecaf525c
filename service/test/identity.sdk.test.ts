import {
  AssociateSoftwareTokenCommand, ChangePasswordCommand, CognitoIdentityProviderClient, ConfirmForgotPasswordCommand,
  ConfirmSignUpCommand, ForgotPasswordCommand, GetUserCommand, GlobalSignOutCommand, InitiateAuthCommand,
  ResendConfirmationCodeCommand, RespondToAuthChallengeCommand, SetUserMFAPreferenceCommand, SignUpCommand,
  UpdateUserAttributesCommand, VerifySoftwareTokenCommand,
} from '@aws-sdk/client-cognito-identity-provider';
import { createHmac } from 'node:crypto';
import { authenticator } from 'otplib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, lastCode, startService, type Running } from './support/harness.js';

// The official AWS SDK client is the conformance reference: it parses our answers and error types itself.
function sdk(run: Running): CognitoIdentityProviderClient {
  return new CognitoIdentityProviderClient({
    region: 'eu-west-1',
    endpoint: run.identityUrl,
    credentials: { accessKeyId: 'unused', secretAccessKey: 'unused' },
    maxAttempts: 1,
  });
}

async function errorName(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (err) {
    return (err as Error).name;
  }
  return 'no error';
}

/** The code of the step after the current one: the service accepts one step of drift and each step once. */
const nextStepCode = (secret: string) => authenticator.clone({ epoch: Date.now() + 30_000 }).generate(secret);

describe('identity endpoint with the AWS SDK client', () => {
  let run: Running;
  let client: CognitoIdentityProviderClient;
  const email = 'ada@example.com';
  let password = 'First-Passw0rd!';

  beforeAll(async () => {
    run = await startService();
    client = sdk(run);
  });
  afterAll(async () => {
    client.destroy();
    await run.stop();
  });

  it('signs up, refuses bad input and duplicates, and confirms with the mailed code', async () => {
    const ClientId = run.config.clientId;
    const up = await client.send(new SignUpCommand({
      ClientId, Username: email, Password: password,
      UserAttributes: [{ Name: 'email', Value: email }, { Name: 'name', Value: 'Ada King Lovelace' }, { Name: 'given_name', Value: 'Ada' }, { Name: 'family_name', Value: 'King Lovelace' }],
    }));
    expect(up.UserConfirmed).toBe(false);
    expect(up.UserSub).toMatch(/^[0-9a-f-]{36}$/);
    expect(up.CodeDeliveryDetails?.DeliveryMedium).toBe('EMAIL');

    expect(await errorName(client.send(new SignUpCommand({ ClientId, Username: email, Password: password })))).toBe('UsernameExistsException');
    expect(await errorName(client.send(new SignUpCommand({ ClientId, Username: 'weak@example.com', Password: 'password' })))).toBe('InvalidPasswordException');
    expect(await errorName(client.send(new SignUpCommand({ ClientId, Username: 'not-an-email', Password: password })))).toBe('InvalidParameterException');
    expect(await errorName(client.send(new SignUpCommand({ ClientId: 'other-client', Username: 'x@example.com', Password: password })))).toBe('ResourceNotFoundException');

    expect(await errorName(client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }))))
      .toBe('UserNotConfirmedException');
    const first = lastCode(run.mailer, email);
    const wrong = first === '000000' ? '111111' : '000000';
    expect(await errorName(client.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: wrong })))).toBe('CodeMismatchException');
    await client.send(new ResendConfirmationCodeCommand({ ClientId, Username: email }));
    const second = lastCode(run.mailer, email);
    if (second !== first) {
      expect(await errorName(client.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: first })))).toBe('CodeMismatchException');
    }
    await client.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: second }));
    expect(await errorName(client.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: second })))).toBe('NotAuthorizedException');
  });

  it('signs in, reads and updates attributes, and changes the password', async () => {
    const ClientId = run.config.clientId;
    expect(await errorName(client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: 'Wrong-Passw0rd!' } }))))
      .toBe('NotAuthorizedException');
    // An unknown account answers like a wrong password, so sign-in does not reveal who has one.
    expect(await errorName(client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'nobody@example.com', PASSWORD: password } }))))
      .toBe('NotAuthorizedException');

    const auth = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }));
    const result = auth.AuthenticationResult;
    expect(result?.TokenType).toBe('Bearer');
    const AccessToken = result?.AccessToken as string;
    const payload = JSON.parse(Buffer.from((result?.IdToken as string).split('.')[1] as string, 'base64url').toString());
    expect(payload).toMatchObject({ email, token_use: 'id', aud: run.config.clientId, iss: run.config.issuer, name: 'Ada King Lovelace' });

    const user = await client.send(new GetUserCommand({ AccessToken }));
    const attrs = Object.fromEntries((user.UserAttributes ?? []).map((a) => [a.Name, a.Value]));
    expect(attrs).toMatchObject({ email, email_verified: 'true', given_name: 'Ada', family_name: 'King Lovelace', sub: payload.sub });

    await client.send(new UpdateUserAttributesCommand({ AccessToken, UserAttributes: [{ Name: 'name', Value: 'Ada L.' }] }));
    const again = await client.send(new GetUserCommand({ AccessToken }));
    expect(again.UserAttributes?.find((a) => a.Name === 'name')?.Value).toBe('Ada L.');
    expect(await errorName(client.send(new UpdateUserAttributesCommand({ AccessToken, UserAttributes: [{ Name: 'email_verified', Value: 'true' }] }))))
      .toBe('InvalidParameterException');

    expect(await errorName(client.send(new ChangePasswordCommand({ AccessToken, PreviousPassword: 'Nope-Passw0rd!', ProposedPassword: 'Second-Passw0rd!' }))))
      .toBe('NotAuthorizedException');
    expect(await errorName(client.send(new ChangePasswordCommand({ AccessToken, PreviousPassword: password, ProposedPassword: 'short' }))))
      .toBe('InvalidPasswordException');
    await client.send(new ChangePasswordCommand({ AccessToken, PreviousPassword: password, ProposedPassword: 'Second-Passw0rd!' }));
    password = 'Second-Passw0rd!';
    const relog = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }));
    expect(relog.AuthenticationResult?.AccessToken).toBeTruthy();
  });

  it('enrols TOTP, answers the SOFTWARE_TOKEN_MFA challenge, refreshes, and GlobalSignOut revokes everything', async () => {
    const ClientId = run.config.clientId;
    const login = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }));
    const AccessToken = login.AuthenticationResult?.AccessToken as string;

    expect(await errorName(client.send(new SetUserMFAPreferenceCommand({ AccessToken, SoftwareTokenMfaSettings: { Enabled: true, PreferredMfa: true } }))))
      .toBe('InvalidParameterException');
    const assoc = await client.send(new AssociateSoftwareTokenCommand({ AccessToken }));
    const secret = assoc.SecretCode as string;
    expect(secret.length).toBeGreaterThanOrEqual(16);
    const good = authenticator.generate(secret);
    const bad = good === '123456' ? '654321' : '123456';
    expect(await errorName(client.send(new VerifySoftwareTokenCommand({ AccessToken, UserCode: bad })))).toBe('EnableSoftwareTokenMFAException');
    const verified = await client.send(new VerifySoftwareTokenCommand({ AccessToken, UserCode: good, FriendlyDeviceName: 'phone' }));
    expect(verified.Status).toBe('SUCCESS');
    await client.send(new SetUserMFAPreferenceCommand({ AccessToken, SoftwareTokenMfaSettings: { Enabled: true, PreferredMfa: true } }));

    const challenged = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }));
    expect(challenged.ChallengeName).toBe('SOFTWARE_TOKEN_MFA');
    expect(challenged.AuthenticationResult).toBeUndefined();
    const username = challenged.ChallengeParameters?.USER_ID_FOR_SRP as string;
    expect(await errorName(client.send(new RespondToAuthChallengeCommand({
      ClientId, ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: challenged.Session, ChallengeResponses: { USERNAME: username, SOFTWARE_TOKEN_MFA_CODE: bad },
    })))).toBe('CodeMismatchException');
    // A wrong code keeps the challenge: the same session still accepts the right code.
    // The code used for enrolment cannot be replayed for sign-in.
    expect(await errorName(client.send(new RespondToAuthChallengeCommand({
      ClientId, ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: challenged.Session, ChallengeResponses: { USERNAME: username, SOFTWARE_TOKEN_MFA_CODE: good },
    })))).toBe('CodeMismatchException');
    const next = nextStepCode(secret);
    const answered = await client.send(new RespondToAuthChallengeCommand({
      ClientId, ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: challenged.Session,
      ChallengeResponses: { USERNAME: username, SOFTWARE_TOKEN_MFA_CODE: next },
    }));
    const mfaTokens = answered.AuthenticationResult;
    expect(mfaTokens?.RefreshToken).toBeTruthy();
    const replay = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }));
    expect(await errorName(client.send(new RespondToAuthChallengeCommand({
      ClientId, ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: replay.Session, ChallengeResponses: { USERNAME: username, SOFTWARE_TOKEN_MFA_CODE: next },
    })))).toBe('CodeMismatchException');
    expect(await errorName(client.send(new RespondToAuthChallengeCommand({
      ClientId, ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: 'made-up-session', ChallengeResponses: { USERNAME: username, SOFTWARE_TOKEN_MFA_CODE: good },
    })))).toBe('NotAuthorizedException');

    const refreshed = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: mfaTokens?.RefreshToken as string } }));
    const fresh = refreshed.AuthenticationResult;
    expect(fresh?.AccessToken).toBeTruthy();
    expect(fresh?.IdToken).toBeTruthy();
    expect(fresh?.RefreshToken).toBeUndefined();
    expect((await client.send(new GetUserCommand({ AccessToken: fresh?.AccessToken }))).PreferredMfaSetting).toBe('SOFTWARE_TOKEN_MFA');
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', fresh?.IdToken)).status).toBe(200);

    await client.send(new GlobalSignOutCommand({ AccessToken: fresh?.AccessToken }));
    expect(await errorName(client.send(new GetUserCommand({ AccessToken: fresh?.AccessToken })))).toBe('NotAuthorizedException');
    expect(await errorName(client.send(new GetUserCommand({ AccessToken })))).toBe('NotAuthorizedException');
    expect(await errorName(client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: mfaTokens?.RefreshToken as string } }))))
      .toBe('NotAuthorizedException');
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', fresh?.IdToken)).status).toBe(401);
  });

  it('removes two-factor sign-in through the mailed recovery code', async () => {
    const ClientId = run.config.clientId;
    const asked = await api(run.apiUrl, 'POST', '/api/v1/auth/mfa-recovery/request', null, { email });
    expect(asked.status).toBe(200);
    expect((await api(run.apiUrl, 'POST', '/api/v1/auth/mfa-recovery/request', null, { email: 'nobody@example.com' })).body).toEqual(asked.body);
    const code = lastCode(run.mailer, email);
    expect((await api(run.apiUrl, 'POST', '/api/v1/auth/mfa-recovery/confirm', null, { email, code: code === '000000' ? '000001' : '000000' })).status).toBe(400);
    expect((await api(run.apiUrl, 'POST', '/api/v1/auth/mfa-recovery/confirm', null, { email, code })).status).toBe(200);
    const plain = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }));
    expect(plain.ChallengeName).toBeUndefined();
    expect(plain.AuthenticationResult?.IdToken).toBeTruthy();
  });

  it('resets a forgotten password with expiry and attempt limits on the code', async () => {
    const ClientId = run.config.clientId;
    await client.send(new ForgotPasswordCommand({ ClientId, Username: email }));
    const code = lastCode(run.mailer, email);
    const wrong = code === '000000' ? '000001' : '000000';
    expect(await errorName(client.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: wrong, Password: 'Third-Passw0rd!' }))))
      .toBe('CodeMismatchException');
    expect(await errorName(client.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: code, Password: 'weak' }))))
      .toBe('InvalidPasswordException');

    // An expired code is refused even when it is right.
    const [row] = await run.service.ctx.storage.find('codes', { purpose: 'reset' });
    await run.service.ctx.storage.update('codes', row?.id as string, { expires_at: Date.now() - 1 });
    expect(await errorName(client.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: code, Password: 'Third-Passw0rd!' }))))
      .toBe('ExpiredCodeException');

    // Five wrong guesses burn the code.
    await client.send(new ForgotPasswordCommand({ ClientId, Username: email }));
    const next = lastCode(run.mailer, email);
    const miss = next === '000000' ? '000001' : '000000';
    const names: string[] = [];
    for (let i = 0; i < 5; i++) {
      names.push(await errorName(client.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: miss, Password: 'Third-Passw0rd!' }))));
    }
    expect(names).toEqual(['CodeMismatchException', 'CodeMismatchException', 'CodeMismatchException', 'CodeMismatchException', 'LimitExceededException']);
    expect(await errorName(client.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: next, Password: 'Third-Passw0rd!' }))))
      .toBe('ExpiredCodeException');

    await client.send(new ForgotPasswordCommand({ ClientId, Username: email }));
    await client.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: lastCode(run.mailer, email), Password: 'Third-Passw0rd!' }));
    const ok = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: 'Third-Passw0rd!' } }));
    expect(ok.AuthenticationResult?.AccessToken).toBeTruthy();
  });

  it('answers UserNotFoundException for a token whose account is gone', async () => {
    const ClientId = run.config.clientId;
    const other = 'gone@example.com';
    await client.send(new SignUpCommand({ ClientId, Username: other, Password: password }));
    await client.send(new ConfirmSignUpCommand({ ClientId, Username: other, ConfirmationCode: lastCode(run.mailer, other) }));
    const auth = await client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: other, PASSWORD: password } }));
    const [row] = await run.service.ctx.storage.find('users', { email: other });
    await run.service.ctx.storage.delete('users', { id: row?.id as string });
    expect(await errorName(client.send(new GetUserCommand({ AccessToken: auth.AuthenticationResult?.AccessToken })))).toBe('UserNotFoundException');
  });
});

describe('identity endpoint limits and client secret', () => {
  let run: Running;
  let client: CognitoIdentityProviderClient;
  const secret = 'app-client-secret-for-tests';
  const hash = (username: string, clientId: string) => createHmac('sha256', secret).update(username + clientId).digest('base64');

  beforeAll(async () => {
    run = await startService({ clientSecret: secret }, { limits: { signInPerWindow: 3, codePerWindow: 3, windowMs: 60_000, codeAttempts: 5 } });
    client = sdk(run);
  });
  afterAll(async () => {
    client.destroy();
    await run.stop();
  });

  it('requires a matching SecretHash on every call that names a user', async () => {
    const ClientId = run.config.clientId;
    const email = 'sec@example.com';
    const Password = 'Secret-Passw0rd!';
    expect(await errorName(client.send(new SignUpCommand({ ClientId, Username: email, Password })))).toBe('NotAuthorizedException');
    expect(await errorName(client.send(new SignUpCommand({ ClientId, Username: email, Password, SecretHash: hash(email, 'other') })))).toBe('NotAuthorizedException');
    await client.send(new SignUpCommand({ ClientId, Username: email, Password, SecretHash: hash(email, ClientId) }));
    await client.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: lastCode(run.mailer, email), SecretHash: hash(email, ClientId) }));
    expect(await errorName(client.send(new InitiateAuthCommand({ ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: Password } }))))
      .toBe('NotAuthorizedException');
    const ok = await client.send(new InitiateAuthCommand({
      ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: Password, SECRET_HASH: hash(email, ClientId) },
    }));
    const sub = JSON.parse(Buffer.from((ok.AuthenticationResult?.IdToken as string).split('.')[1] as string, 'base64url').toString())['cognito:username'];
    const refreshed = await client.send(new InitiateAuthCommand({
      ClientId, AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: ok.AuthenticationResult?.RefreshToken as string, SECRET_HASH: hash(sub, ClientId) },
    }));
    expect(refreshed.AuthenticationResult?.IdToken).toBeTruthy();
  });

  it('rate-limits sign-in attempts per user name with TooManyRequestsException', async () => {
    const ClientId = run.config.clientId;
    const names: string[] = [];
    for (let i = 0; i < 4; i++) {
      names.push(await errorName(client.send(new InitiateAuthCommand({
        ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'limited@example.com', PASSWORD: 'Whatever-1!', SECRET_HASH: hash('limited@example.com', ClientId) },
      }))));
    }
    expect(names).toEqual(['NotAuthorizedException', 'NotAuthorizedException', 'NotAuthorizedException', 'TooManyRequestsException']);
  });

  it('rate-limits code requests with LimitExceededException', async () => {
    const ClientId = run.config.clientId;
    const names: string[] = [];
    for (let i = 0; i < 4; i++) {
      names.push(await errorName(client.send(new ForgotPasswordCommand({ ClientId, Username: 'sec@example.com', SecretHash: hash('sec@example.com', ClientId) }))));
    }
    expect(names).toEqual(['no error', 'no error', 'no error', 'LimitExceededException']);
  });
});
