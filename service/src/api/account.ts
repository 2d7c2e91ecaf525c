import { CognitoError } from '../identity/cognito.js';
import { HttpError } from '../http/errors.js';
import type { Router } from '../http/router.js';
import { authenticate, type ApiContext } from './context.js';
import { presentUser } from './presenters.js';
import { text } from './validate.js';

export function accountRoutes(router: Router, ctx: ApiContext): void {
  router.add('GET', '/api/v1/auth/me', async (req) => {
    const user = await authenticate(ctx, req);
    return { status: 200, body: presentUser(user) };
  });

  router.add('POST', '/api/v1/auth/mfa-recovery/request', async (req) => {
    const email = text(await req.json(), 'email', { required: true, max: 254 }) as string;
    try {
      await ctx.identity.requestMfaRecovery(email, req.address);
    } catch (err) {
      if (err instanceof CognitoError) throw new HttpError(429, 'Too many attempts. Please wait a moment and try again.');
      throw err;
    }
    // The same answer whether or not the account exists or has two-factor sign-in.
    return { status: 200, body: { message: "If your account has 2FA, we've emailed a code to remove it." } };
  });

  router.add('POST', '/api/v1/auth/mfa-recovery/confirm', async (req) => {
    const body = await req.json();
    const email = text(body, 'email', { required: true, max: 254 }) as string;
    const code = text(body, 'code', { required: true, max: 20 }) as string;
    let ok: boolean;
    try {
      ok = await ctx.identity.confirmMfaRecovery(email, code.trim(), req.address);
    } catch (err) {
      if (err instanceof CognitoError) throw new HttpError(429, 'Too many attempts. Please wait a moment and try again.');
      throw err;
    }
    if (!ok) throw new HttpError(400, 'Invalid or expired recovery code.');
    return { status: 200, body: { message: 'Two-factor authentication removed. Sign in again with your password.' } };
  });
}
