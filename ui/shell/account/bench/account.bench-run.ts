import os from 'node:os';
import { existsSync } from 'node:fs';
import { it } from 'vitest';
import type { Page, Request } from 'playwright-core';

// Figures of the account session in Chromium against the real service: what an
// expired token costs a burst of calls, and what the sign-in page adds to the two
// identity round trips a sign-in needs.

const CALLS = Number(process.env.BENCH_CALLS ?? 100);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 4);
const ID_TOKEN_SECONDS = 8;
const PASSWORD = 'Correct#Horse9';
const CHROMIUM = process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium';

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

type Handle = { quorvelCloud: { get(p: string): Promise<unknown>; refreshSession(): Promise<string> } };

const burst = (page: Page, n: number) =>
  page.evaluate(async (count) => {
    const cloud = (window as unknown as Handle).quorvelCloud;
    const t0 = performance.now();
    const results = await Promise.allSettled(Array.from({ length: count }, () => cloud.get('/api/v1/auth/me')));
    return { ms: performance.now() - t0, failed: results.filter((r) => r.status === 'rejected').length };
  }, n);

it.skipIf(!existsSync(CHROMIUM))('account session figures', async () => {
  const { launchChromium } = await import('../../../e2e/support/browser');
  const { startCloud } = await import('../../../e2e/support/cloud');
  const cloud = await startCloud({ idTokenSeconds: ID_TOKEN_SECONDS });
  const browser = await launchChromium();
  try {
    const account = async (email: string) => {
      await cloud.identity('SignUp', { Username: email, Password: PASSWORD, UserAttributes: [{ Name: 'email', Value: email }] });
      await cloud.identity('ConfirmSignUp', { Username: email, ConfirmationCode: await cloud.latestCode(email, /verification/i) });
    };
    const signIn = async (page: Page, email: string) => {
      await page.goto(new URL('/login', cloud.appUrl).toString());
      await page.getByLabel('Email').fill(email);
      await page.getByLabel('Password').fill(PASSWORD);
      // Timed inside the page, from the click to the first frame showing the workspace heading.
      await page.evaluate(() => {
        const w = window as unknown as { signInTime: Promise<number> };
        w.signInTime = new Promise<number>((resolve) => {
          let clicked = 0;
          document.addEventListener('click', () => void (clicked ||= performance.now()), { capture: true });
          const check = () => {
            const shown = [...document.querySelectorAll('h1, h2')].some((h) => h.textContent?.includes('Your Workspace'));
            if (clicked && shown) resolve(performance.now() - clicked);
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        });
      });
      await page.getByRole('button', { name: 'Sign In' }).click();
      await page.getByRole('heading', { name: 'Your Workspace' }).waitFor();
      return page.evaluate(() => (window as unknown as { signInTime: Promise<number> }).signInTime);
    };

    // ---- 1: a burst of calls with an expired token against the same burst with a fresh one
    const burstUser = `bench-burst-${Date.now()}@example.com`;
    await account(burstUser);
    const context = await browser.newContext();
    const page = await context.newPage();
    const requests: Request[] = [];
    page.on('request', (r) => requests.push(r));
    await signIn(page, burstUser);
    const fresh: number[] = [];
    const expired: number[] = [];
    const refreshes: number[] = [];
    let failures = 0;
    for (let round = 0; round < ROUNDS; round++) {
      await page.evaluate(() => (window as unknown as Handle).quorvelCloud.refreshSession());
      const warm = await burst(page, CALLS);
      fresh.push(warm.ms);
      failures += warm.failed;
      await page.waitForTimeout(ID_TOKEN_SECONDS * 1000 + 1000);
      const from = requests.length;
      const cold = await burst(page, CALLS);
      expired.push(cold.ms);
      failures += cold.failed;
      refreshes.push(requests.slice(from).filter((r) => r.headers()['x-amz-target']?.endsWith('.InitiateAuth') && (r.postData() ?? '').includes('REFRESH_TOKEN_AUTH')).length);
    }
    const ratios = expired.map((ms, i) => ms / fresh[i]);
    console.log(`load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}; ${os.cpus().length} cores`);
    console.log(`${CALLS} concurrent calls, fresh token:   ${fmt(fresh)}`);
    console.log(`${CALLS} concurrent calls, expired token: ${fmt(expired)}`);
    console.log(`expired / fresh wall time: median ${median(ratios).toFixed(2)}× (per round ${ratios.map((r) => r.toFixed(2)).join(', ')}; goal ≤ 1.5×)`);
    console.log(`identity refresh requests per expired burst: ${refreshes.join(', ')} (goal: 1); failed calls: ${failures}`);
    await context.close();

    // ---- 2: sign-in click to the workspace against the raw identity round trips
    const signInUser = `bench-signin-${Date.now()}@example.com`;
    await account(signInUser);
    const ui: number[] = [];
    const raw: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      const ctx = await browser.newContext();
      const p = await ctx.newPage();
      ui.push(await signIn(p, signInUser));
      raw.push(
        await p.evaluate(
          async ({ endpoint, email, password }) => {
            const call = async (action: string, body: unknown) => {
              const answer = await fetch(endpoint, {
                method: 'POST',
                headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': `AWSCognitoIdentityProviderService.${action}` },
                body: JSON.stringify(body),
              });
              return (await answer.json()) as { AuthenticationResult?: { AccessToken: string } };
            };
            const t0 = performance.now();
            const auth = await call('InitiateAuth', { AuthFlow: 'USER_PASSWORD_AUTH', ClientId: 'quorvel-local', AuthParameters: { USERNAME: email, PASSWORD: password } });
            await call('GetUser', { AccessToken: auth.AuthenticationResult?.AccessToken });
            return performance.now() - t0;
          },
          { endpoint: cloud.identityUrl, email: signInUser, password: PASSWORD },
        ),
      );
      await ctx.close();
    }
    const signInRatios = ui.map((ms, i) => ms / raw[i]);
    console.log(`load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
    console.log(`sign-in click to workspace heading shown (timed in the page): ${fmt(ui)}`);
    console.log(`raw InitiateAuth + GetUser by fetch in the page: ${fmt(raw)}`);
    console.log(`page / raw: median ${median(signInRatios).toFixed(2)}× (goal ≤ 2×)`);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
