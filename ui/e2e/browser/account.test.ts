import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page, Request } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { startCloud, totp, type Cloud } from '../support/cloud';

// The account session in Chromium against the real service: sign-up, sign-in with and
// without two-factor codes, password reset, and the token refresh shared by every
// caller and tab.

const PASSWORD = 'Correct#Horse9';
const NEW_PASSWORD = 'Battery$Staple7';
const SESSION_KEYS = ['auth_token', 'cognito_access_token', 'cognito_id_token', 'cognito_refresh_token', 'cognito_username', 'refresh_token', 'user'];

let browser: Browser;
let counter = 0;
const uniqueEmail = (tag: string) => `${tag}-${Date.now().toString(36)}-${++counter}@example.com`;

// Everything a page let out: console lines, request addresses and bodies sent to the identity endpoint are kept apart.
interface Watch {
  console: string[];
  urls: string[];
  requests: Request[];
}

function watch(target: Page | BrowserContext, seen: Watch = { console: [], urls: [], requests: [] }): Watch {
  const onPage = (page: Page) => {
    page.on('console', (m) => seen.console.push(m.text()));
    page.on('pageerror', (e) => seen.console.push(`pageerror: ${e.message}`));
  };
  if ('pages' in target) {
    target.pages().forEach(onPage);
    target.on('page', onPage);
  } else onPage(target);
  target.on('request', (r: Request) => {
    seen.urls.push(r.url());
    seen.requests.push(r);
  });
  return seen;
}

const refreshRequests = (w: Watch, from = 0) =>
  w.requests.slice(from).filter((r) => r.headers()['x-amz-target'] === 'AWSCognitoIdentityProviderService.InitiateAuth' && (r.postData() ?? '').includes('REFRESH_TOKEN_AUTH'));

async function storageOf(page: Page): Promise<{ local: Record<string, string>; session: Record<string, string> }> {
  return page.evaluate(() => {
    const dump = (s: Storage) => Object.fromEntries(Array.from({ length: s.length }, (_, i) => s.key(i)!).map((k) => [k, s.getItem(k) ?? '']));
    return { local: dump(localStorage), session: dump(sessionStorage) };
  });
}

// A confirmed account made through the identity API, for tests about other things than sign-up.
async function createAccount(cloud: Cloud, email: string, password = PASSWORD): Promise<void> {
  const before = (await cloud.mail(email)).length;
  await cloud.identity('SignUp', { Username: email, Password: password, UserAttributes: [{ Name: 'email', Value: email }] });
  await cloud.identity('ConfirmSignUp', { Username: email, ConfirmationCode: await cloud.latestCode(email, /verification/i, before) });
}

async function signIn(page: Page, cloud: Cloud, email: string, password = PASSWORD, route = '/login'): Promise<void> {
  await page.goto(new URL(route, cloud.appUrl).toString());
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign In' }).click();
}

const path = (page: Page) => new URL(page.url()).pathname;

// Codes are six digits: one that is surely wrong differs from the right one in every digit.
const wrongCode = (right: string) => right.replace(/\d/g, (d) => String((Number(d) + 5) % 10));

const secrets = new Set<string>([PASSWORD, NEW_PASSWORD]);
const watches: Watch[] = [];
const storages: string[] = [];

async function newWatchedContext(): Promise<{ context: BrowserContext; page: Page; seen: Watch }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const seen = watch(context);
  watches.push(seen);
  const page = await context.newPage();
  return { context, page, seen };
}

async function closeContext(context: BrowserContext): Promise<void> {
  for (const page of context.pages()) {
    if (!page.isClosed()) storages.push(JSON.stringify(await storageOf(page).catch(() => ({}))));
  }
  await context.close();
}

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

const OPERATOR = 'operator@example.com';

describe('account session against the service', () => {
  let cloud: Cloud;
  beforeAll(async () => {
    cloud = await startCloud({ env: { QUORVEL_ADMIN_EMAILS: OPERATOR } });
  });
  afterAll(async () => {
    await cloud?.stop();
  });

  it('signs up, confirms with the mailed code (wrong and expired codes told apart) and signs in', async () => {
    const { context, page } = await newWatchedContext();
    const email = uniqueEmail('signup');
    await page.goto(new URL('/signup', cloud.appUrl).toString());
    await page.getByLabel('Full name (optional)').fill('Ada Lovelace King');
    await page.getByLabel('Email').fill(`  ${email} `);
    await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
    expect(await page.getByRole('meter', { name: 'Password strength' }).getAttribute('aria-valuenow')).toBe('4');
    await page.getByLabel('Confirm password').fill(PASSWORD);
    await page.getByRole('button', { name: 'Create Account' }).click();
    await page.getByRole('heading', { name: 'Check your email' }).waitFor();

    const first = await cloud.latestCode(email, /verification/i);
    secrets.add(first);
    const code = page.getByLabel('Verification code');
    const verify = page.getByRole('button', { name: 'Verify Email' });
    await code.fill(wrongCode(first));
    await verify.click();
    await page.getByRole('alert').filter({ hasText: 'The code you entered is incorrect.' }).waitFor();
    // The service drops a code after five wrong guesses; after that it counts as expired.
    for (let i = 0; i < 4; i++) {
      await code.fill(wrongCode(first));
      await verify.click();
    }
    await page.getByRole('alert').filter({ hasText: 'Too many attempts. Please wait a moment and try again.' }).waitFor();
    await code.fill(first);
    await verify.click();
    await page.getByRole('alert').filter({ hasText: 'This code has expired. Resend a new one below.' }).waitFor();

    const mailsBefore = (await cloud.mail(email)).length;
    await page.getByRole('button', { name: 'Resend code' }).click();
    const second = await cloud.latestCode(email, /verification/i, mailsBefore);
    secrets.add(second);
    await code.fill(second);
    await verify.click();
    await page.getByText('Email verified!').waitFor();
    await expect.poll(() => path(page)).toBe('/login');

    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password').fill(PASSWORD);
    await page.getByRole('button', { name: 'Sign In' }).click();
    await page.getByText('Welcome back!').waitFor();
    await expect.poll(() => path(page)).toBe('/workspace');
    const { local } = await storageOf(page);
    expect(SESSION_KEYS.filter((k) => !local[k])).toEqual([]);
    expect(JSON.parse(local.user)).toMatchObject({ email, full_name: 'Ada Lovelace King', is_verified: true });
    expect(local.auth_token).toBe(local.cognito_id_token);
    await closeContext(context);
  });

  it('shows the fixed texts for a wrong password and an unconfirmed account', async () => {
    const { context, page } = await newWatchedContext();
    const email = uniqueEmail('wrong');
    await createAccount(cloud, email);
    await signIn(page, cloud, email, 'Wrong#Pass1');
    await page.getByText('Login Failed').waitFor();
    await page.getByText('Incorrect email or password.', { exact: false }).first().waitFor();
    expect(path(page)).toBe('/login');

    const unconfirmed = uniqueEmail('unconfirmed');
    await cloud.identity('SignUp', { Username: unconfirmed, Password: PASSWORD, UserAttributes: [{ Name: 'email', Value: unconfirmed }] });
    await signIn(page, cloud, unconfirmed);
    await page.getByText('Email Not Verified', { exact: true }).waitFor();
    await page.getByText('Email not verified. Please check your inbox and verify your email first.').waitFor();
    await closeContext(context);
  });

  it('signs in with a two-factor code; a wrong code keeps the challenge; a mailed recovery code removes two-factor', async () => {
    const email = uniqueEmail('mfa');
    await createAccount(cloud, email);
    // Enrol an authenticator through the identity API, as the settings would.
    const auth = await cloud.identity<{ AuthenticationResult: { AccessToken: string } }>('InitiateAuth', {
      AuthFlow: 'USER_PASSWORD_AUTH',
      AuthParameters: { USERNAME: email, PASSWORD },
    });
    const access = auth.AuthenticationResult.AccessToken;
    const { SecretCode: secret } = await cloud.identity<{ SecretCode: string }>('AssociateSoftwareToken', { AccessToken: access });
    const authenticator = totp();
    await cloud.identity('VerifySoftwareToken', { AccessToken: access, UserCode: authenticator.generate(secret) });
    await cloud.identity('SetUserMFAPreference', { AccessToken: access, SoftwareTokenMfaSettings: { Enabled: true, PreferredMfa: true } });

    const { context, page } = await newWatchedContext();
    const challenges: string[] = [];
    page.on('response', async (r) => {
      if (r.request().headers()['x-amz-target']?.endsWith('.InitiateAuth')) {
        const body = (await r.json().catch(() => ({}))) as { Session?: string };
        if (body.Session) challenges.push(body.Session);
      }
    });
    await signIn(page, cloud, email);
    await page.getByLabel('Authentication code').waitFor();
    await page.getByText('Enter the 6-digit code from your authenticator app.').waitFor();
    expect(path(page)).toBe('/login');
    // The verification spent this 30-second step; the code of the next one is accepted too.
    const next = authenticator.clone({ epoch: Date.now() + 30_000 }).generate(secret);
    secrets.add(next);
    const wrong = ['000000', '111111', '222222'].find((c) => c !== next && c !== authenticator.generate(secret))!;
    await page.getByLabel('Authentication code').fill(wrong);
    await page.getByRole('button', { name: 'Verify' }).click();
    await page.getByText('Login Failed').waitFor();
    expect(await page.getByLabel('Authentication code').isVisible()).toBe(true);
    await page.getByLabel('Authentication code').fill(next);
    await page.getByRole('button', { name: 'Verify' }).click();
    await page.getByText('Welcome back!').waitFor();
    await expect.poll(() => path(page)).toBe('/workspace');
    expect(challenges).toHaveLength(1);
    challenges.forEach((c) => secrets.add(c));
    await closeContext(context);

    const other = await newWatchedContext();
    await signIn(other.page, cloud, email);
    await other.page.getByRole('button', { name: 'Lost your device?' }).click();
    expect(await other.page.getByLabel('Email').inputValue()).toBe(email);
    const mailsBefore = (await cloud.mail(email)).length;
    await other.page.getByRole('button', { name: 'Send recovery code' }).click();
    await other.page.getByText('Recovery code sent').waitFor();
    const recovery = await cloud.latestCode(email, /two-factor/i, mailsBefore);
    secrets.add(recovery);
    await other.page.getByLabel('Recovery code').fill(recovery);
    await other.page.getByRole('button', { name: 'Remove two-factor authentication' }).click();
    await other.page.getByText('Two-factor removed').waitFor();
    await other.page.getByLabel('Password').fill(PASSWORD);
    await other.page.getByRole('button', { name: 'Sign In' }).click();
    await expect.poll(() => path(other.page)).toBe('/workspace');
    await closeContext(other.context);
  });

  it('resets a forgotten password: the old password and the sessions made with it stop working', async () => {
    const email = uniqueEmail('reset');
    await createAccount(cloud, email);
    const before = await newWatchedContext();
    await signIn(before.page, cloud, email);
    await expect.poll(() => path(before.page)).toBe('/workspace');
    expect(await before.page.evaluate(() => (window as unknown as { quorvelCloud: { get(p: string): Promise<{ email: string }> } }).quorvelCloud.get('/api/v1/auth/me').then((u) => u.email))).toBe(email);

    const { context, page } = await newWatchedContext();
    await page.goto(new URL('/login', cloud.appUrl).toString());
    await page.getByRole('link', { name: 'Forgot password?' }).click();
    await page.getByLabel('Email').fill(email);
    const mailsBefore = (await cloud.mail(email)).length;
    await page.getByRole('button', { name: 'Send Reset Code' }).click();
    const code = await cloud.latestCode(email, /reset/i, mailsBefore);
    secrets.add(code);
    await page.getByLabel('Reset code').fill(code);
    await page.getByLabel('New password', { exact: true }).fill(NEW_PASSWORD);
    await page.getByLabel('Confirm new password').fill(NEW_PASSWORD);
    await page.getByRole('button', { name: 'Reset Password' }).click();
    await expect.poll(() => path(page)).toBe('/login');

    await signIn(page, cloud, email, PASSWORD);
    await page.getByText('Login Failed').waitFor();
    await signIn(page, cloud, email, NEW_PASSWORD);
    await expect.poll(() => path(page)).toBe('/workspace');
    await closeContext(context);

    // The earlier session's next call is refused, its refresh too: signed out there.
    const failure = await before.page.evaluate(() =>
      (window as unknown as { quorvelCloud: { get(p: string): Promise<unknown> } }).quorvelCloud.get('/api/v1/auth/me').then(
        () => 'answered',
        (e: { status?: number }) => e.status ?? 'no status',
      ),
    );
    expect(failure).toBe(401);
    await expect
      .poll(async () => {
        const { local } = await storageOf(before.page);
        return SESSION_KEYS.filter((k) => k in local);
      })
      .toEqual([]);
    await closeContext(before.context);
  });

  it('an invitation opened signed out goes through sign-in and comes back', async () => {
    const email = uniqueEmail('invite');
    await createAccount(cloud, email);
    const { context, page } = await newWatchedContext();
    const token = 'inv_0123456789abcdefghij';
    await page.goto(new URL(`/invite/${token}`, cloud.appUrl).toString());
    await expect.poll(() => page.url()).toContain(`/login?docInvite=${token}`);
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password').fill(PASSWORD);
    await page.getByRole('button', { name: 'Sign In' }).click();
    await expect.poll(() => path(page)).toBe(`/invite/${token}`);
    expect(new URL(page.url()).search).toBe('');
    await closeContext(context);
  });

  it('profile and security settings: name change, password rules, the active session, and "Sign out on all devices" ending the other device\'s session', async () => {
    const email = uniqueEmail('settings');
    await createAccount(cloud, email);
    const other = await newWatchedContext();
    await signIn(other.page, cloud, email);
    await expect.poll(() => path(other.page)).toBe('/workspace');

    const { context, page } = await newWatchedContext();
    await signIn(page, cloud, email);
    await expect.poll(() => path(page)).toBe('/workspace');
    await page.goto(new URL('/settings?tab=profile', cloud.appUrl).toString());
    await page.getByLabel('Display name').fill('Grace Hopper');
    await page.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Profile updated').waitFor();
    expect(JSON.parse((await storageOf(page)).local.user).full_name).toBe('Grace Hopper');

    await page.getByRole('tab', { name: 'Security' }).click();
    expect(await page.getByTestId('active-session').textContent()).toBe('Chrome on Linux — Active now');
    const rules: [string, string, string, string][] = [
      [PASSWORD, NEW_PASSWORD, 'Battery$Staple8', 'Passwords do not match'],
      [PASSWORD, 'Ab1!', 'Ab1!', 'Password must be at least 8 characters'],
      ['', NEW_PASSWORD, NEW_PASSWORD, 'Enter your current password to set a new one'],
    ];
    for (const [current, proposed, confirmation, text] of rules) {
      await page.getByLabel('Current password').fill(current);
      await page.getByLabel('New password', { exact: true }).fill(proposed);
      await page.getByLabel('Confirm new password').fill(confirmation);
      await page.getByRole('button', { name: 'Update password' }).click();
      await page.getByRole('alert').filter({ hasText: text }).waitFor();
    }
    await page.getByText('Two-factor authentication is coming soon').waitFor();

    await page.getByRole('button', { name: 'Sign out on all devices' }).click();
    await page.getByText('Signed out on all devices').waitFor();
    await expect.poll(() => path(page)).toBe('/login');
    const signedOut = (await storageOf(page)).local;
    expect(SESSION_KEYS.filter((k) => k in signedOut)).toEqual([]);

    // The other device finds out at its next call: refused, refresh refused, signed out.
    const answer = await other.page.evaluate(() =>
      (window as unknown as { quorvelCloud: { get(p: string): Promise<unknown> } }).quorvelCloud.get('/api/v1/auth/me').then(
        () => 'answered',
        (e: { status?: number }) => e.status ?? 'no status',
      ),
    );
    expect(answer).toBe(401);
    const { local } = await storageOf(other.page);
    expect(SESSION_KEYS.filter((k) => k in local)).toEqual([]);
    await other.page.goto(new URL('/settings?tab=security', cloud.appUrl).toString());
    await other.page.getByRole('tab', { name: 'Appearance' }).waitFor();
    expect(await other.page.getByRole('tab', { name: 'Security' }).count()).toBe(0);
    await closeContext(other.context);
    await closeContext(context);
  });

  it('an administrator suspends an account on "/admin" (its session ends, its sign-in is refused) and reactivates it; others are not let in', async () => {
    const email = uniqueEmail('suspended');
    await createAccount(cloud, email);
    await createAccount(cloud, OPERATOR);
    const member = await newWatchedContext();
    await signIn(member.page, cloud, email);
    await expect.poll(() => path(member.page)).toBe('/workspace');
    await member.page.goto(new URL('/admin', cloud.appUrl).toString());
    await member.page.getByText('Administrators only').waitFor();

    const { context, page } = await newWatchedContext();
    await signIn(page, cloud, OPERATOR);
    await expect.poll(() => path(page)).toBe('/workspace');
    await page.goto(new URL('/settings?tab=profile', cloud.appUrl).toString());
    await page.getByRole('link', { name: 'Administrator' }).click();
    await expect.poll(() => path(page)).toBe('/admin');
    await page.getByRole('searchbox', { name: 'Search accounts' }).fill(email);
    await expect.poll(() => page.getByTestId('admin-count').textContent()).toBe('1 account');
    await page.getByRole('button', { name: `Suspend ${email}` }).click();
    await page.getByText('Account suspended').waitFor();
    await page.getByRole('button', { name: `Reactivate ${email}` }).waitFor();

    // The member's next call is refused and so is its refresh: signed out there.
    const answer = await member.page.evaluate(() =>
      (window as unknown as { quorvelCloud: { get(p: string): Promise<unknown> } }).quorvelCloud.get('/api/v1/auth/me').then(
        () => 'answered',
        (e: { status?: number }) => e.status ?? 'no status',
      ),
    );
    expect(answer).toBe(401);
    const { local } = await storageOf(member.page);
    expect(SESSION_KEYS.filter((k) => k in local)).toEqual([]);
    await signIn(member.page, cloud, email);
    await member.page.getByText('Login Failed').waitFor();
    await member.page.getByText('User is disabled.', { exact: false }).first().waitFor();
    expect(path(member.page)).toBe('/login');

    await page.getByRole('button', { name: `Reactivate ${email}` }).click();
    await page.getByText('Account reactivated').waitFor();
    await signIn(member.page, cloud, email);
    await expect.poll(() => path(member.page)).toBe('/workspace');
    await closeContext(member.context);
    await closeContext(context);
  });

  it('left no password, code or two-factor session in storage, console or request addresses', () => {
    expect(watches.length).toBeGreaterThan(3);
    expect(secrets.size).toBeGreaterThan(5);
    const everything = [...storages, ...watches.flatMap((w) => [...w.console, ...w.urls])].join('\n');
    const leaked = [...secrets].filter((secret) => everything.includes(secret));
    expect(leaked).toEqual([]);
  });
});

describe('token refresh with 5-second ID tokens', () => {
  let cloud: Cloud;
  beforeAll(async () => {
    cloud = await startCloud({ idTokenSeconds: 5 });
  });
  afterAll(async () => {
    await cloud?.stop();
  });

  type CloudHandle = { quorvelCloud: { get(p: string): Promise<{ email: string }> } };
  const parallelCalls = (page: Page, n: number) =>
    page.evaluate((count) => Promise.all(Array.from({ length: count }, () => (window as unknown as CloudHandle).quorvelCloud.get('/api/v1/auth/me').then((u) => u.email))), n);

  it('after expiry, 20 parallel calls share one refresh and all succeed', async () => {
    const email = uniqueEmail('refresh');
    await createAccount(cloud, email);
    const { context, page, seen } = await newWatchedContext();
    await signIn(page, cloud, email);
    await expect.poll(() => path(page)).toBe('/workspace');
    const idToken = (await storageOf(page)).local.cognito_id_token;
    await page.waitForTimeout(6000);
    const from = seen.requests.length;
    expect(await parallelCalls(page, 20)).toEqual(Array(20).fill(email));
    expect(refreshRequests(seen, from)).toHaveLength(1);
    expect((await storageOf(page)).local.cognito_id_token).not.toBe(idToken);
    await closeContext(context);
  });

  it('two tabs of one context refresh once after expiry', async () => {
    const email = uniqueEmail('refresh-tabs');
    await createAccount(cloud, email);
    const { context, page, seen } = await newWatchedContext();
    await signIn(page, cloud, email);
    await expect.poll(() => path(page)).toBe('/workspace');
    const second = await context.newPage();
    await second.goto(new URL('/workspace', cloud.appUrl).toString());
    await second.getByRole('heading', { name: 'Your Workspace' }).waitFor();
    await page.waitForTimeout(6000);
    const fromBoth = seen.requests.length;
    // Both tabs start their calls on one signal: each looks at the expired token before
    // the other's renewal could reach it, so both ask for a refresh at the same time.
    const channel = `burst-${Date.now()}`;
    await second.evaluate(
      ({ name, count }) => {
        const signal = new BroadcastChannel(name);
        (window as unknown as { burst: Promise<string[]> }).burst = new Promise((resolve, reject) => {
          signal.onmessage = () => {
            signal.close();
            Promise.all(Array.from({ length: count }, () => (window as unknown as CloudHandle).quorvelCloud.get('/api/v1/auth/me').then((u) => u.email))).then(resolve, reject);
          };
        });
      },
      { name: channel, count: 10 },
    );
    const a = await page.evaluate(
      ({ name, count }) => {
        new BroadcastChannel(name).postMessage('go');
        return Promise.all(Array.from({ length: count }, () => (window as unknown as CloudHandle).quorvelCloud.get('/api/v1/auth/me').then((u) => u.email)));
      },
      { name: channel, count: 10 },
    );
    const b = await second.evaluate(() => (window as unknown as { burst: Promise<string[]> }).burst);
    expect([...a, ...b]).toEqual(Array(20).fill(email));
    expect(refreshRequests(seen, fromBoth)).toHaveLength(1);
    // The tab that did not renew took the other's tokens.
    const [mine, theirs] = [(await storageOf(page)).local, (await storageOf(second)).local];
    expect(theirs.auth_token).toBe(mine.auth_token);
    await closeContext(context);
  });

  it('with the service out of reach, an expired session survives a reload: no session key removed', async () => {
    const email = uniqueEmail('offline');
    await createAccount(cloud, email);
    const { context, page } = await newWatchedContext();
    await signIn(page, cloud, email);
    await expect.poll(() => path(page)).toBe('/workspace');
    const stored = (await storageOf(page)).local;
    cloud.apiProxy.cutOff();
    try {
      await page.waitForTimeout(6000);
      await page.reload();
      await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
      // Loading the user tries a refresh, which cannot reach the service.
      await page.waitForTimeout(3000);
      const after = (await storageOf(page)).local;
      expect(SESSION_KEYS.filter((k) => after[k] !== stored[k])).toEqual([]);
      // Still signed in as far as the pages know: the sign-in page sends the user on.
      await page.goto(new URL('/login', cloud.appUrl).toString());
      await expect.poll(() => path(page)).toBe('/workspace');
    } finally {
      cloud.apiProxy.restore();
    }
    // Back online, the next call refreshes and succeeds.
    expect(await parallelCalls(page, 1)).toEqual([email]);
    await closeContext(context);
  });
});
