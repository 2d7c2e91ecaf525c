// The account state the views read (useAuth): a thin React adapter over the account
// session in cloud/auth-service.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { endSharedVisit } from '../../cloud/account-rules';
import { authService as defaultAuthService, type AuthService, type SignupInput } from '../../cloud/auth-service';
import { isTransportFailure } from '../../cloud/identity-client';
import { SESSION_KEYS, type StoredUser } from '../../cloud/session-store';

export interface AuthContextValue {
  user: StoredUser | null;
  isAuthenticated: boolean;
  isLoading: boolean;
  error: string | null;
  needsConfirmation: boolean;
  pendingEmail: string | null;
  needsMfa: boolean;
  login(credentials: { email: string; password: string }): Promise<{ needsMfa: boolean }>;
  submitMfaCode(code: string): Promise<void>;
  resetMfa(): void;
  signup(input: SignupInput): Promise<{ needsConfirmation: boolean }>;
  logout(): Promise<void>;
  refreshUser(): Promise<void>;
  confirmSignup(email: string, code: string): Promise<void>;
  resendCode(email: string): Promise<void>;
  forgotPassword(email: string): Promise<void>;
  confirmForgotPassword(email: string, code: string, newPassword: string): Promise<void>;
}

const AuthContext = createContext<AuthContextValue | null>(null);

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export interface AuthProviderProps {
  children?: ReactNode;
  service?: AuthService;
  events?: EventTarget;
}

// The two-factor challenge stays in memory only: never in state that devtools or
// storage could show, and gone with the page.
interface PendingChallenge {
  session: string;
  username: string;
}

export function AuthProvider({ children, service = defaultAuthService, events = window }: AuthProviderProps) {
  // The stored user is a display cache: shown at once, confirmed by the load below.
  const [user, setUser] = useState<StoredUser | null>(() => (service.isAuthenticated() ? service.getStoredUser() : null));
  const [isLoading, setIsLoading] = useState(() => service.isAuthenticated());
  const [error, setError] = useState<string | null>(null);
  const [needsConfirmation, setNeedsConfirmation] = useState(false);
  const [pendingEmail, setPendingEmail] = useState<string | null>(null);
  const [needsMfa, setNeedsMfa] = useState(false);
  const challenge = useRef<PendingChallenge | null>(null);
  // The session epoch whose end was already cleaned up, so a second
  // "auth:unauthorized" for the same end does nothing.
  const endedEpoch = useRef(-1);

  const signedIn = useCallback(
    (next: StoredUser) => {
      setUser(next);
      setNeedsConfirmation(false);
      setPendingEmail(null);
      events.dispatchEvent(new CustomEvent('auth:login', { detail: { user: next } }));
    },
    [events],
  );

  // The local half of a sign-out: what a sign-out does on this device, without
  // asking the provider to end the account's other sessions.
  const endLocally = useCallback(() => {
    if (endedEpoch.current === service.sessionEpoch && !service.isAuthenticated()) return;
    endSharedVisit();
    events.dispatchEvent(new CustomEvent('auth:logout'));
    service.clearSession();
    endedEpoch.current = service.sessionEpoch;
    challenge.current = null;
    setNeedsMfa(false);
    setUser(null);
  }, [events, service]);

  useEffect(() => {
    let live = true;
    if (service.isAuthenticated()) {
      service
        .getCurrentUser()
        .then((loaded) => {
          if (live) setUser(loaded);
        })
        .catch((failure: unknown) => {
          if (!live) return;
          // Without a network the stored session stands; only a refusal ends it.
          if (isTransportFailure(failure)) return;
          console.error('Failed to load user:', failure instanceof Error ? failure.message : failure);
          endLocally();
        })
        .finally(() => {
          if (live) setIsLoading(false);
        });
    }
    return () => {
      live = false;
    };
  }, [service, endLocally]);

  useEffect(() => {
    const onUnauthorized = () => endLocally();
    // Another tab signed out (or its session was refused): this one follows, so no
    // tab keeps showing an account whose tokens are gone.
    const onStorage = (event: Event) => {
      const { key, newValue } = event as StorageEvent;
      if ((key === SESSION_KEYS.accessToken && newValue === null) || key === null) {
        if (!service.isAuthenticated()) endLocally();
      }
    };
    events.addEventListener('auth:unauthorized', onUnauthorized);
    events.addEventListener('storage', onStorage);
    return () => {
      events.removeEventListener('auth:unauthorized', onUnauthorized);
      events.removeEventListener('storage', onStorage);
    };
  }, [events, endLocally, service]);

  const login = useCallback<AuthContextValue['login']>(
    async (credentials) => {
      setError(null);
      try {
        const result = await service.login(credentials);
        if (result.mfaRequired) {
          challenge.current = { session: result.session, username: result.username };
          setNeedsMfa(true);
          return { needsMfa: true };
        }
        signedIn(result.user);
        return { needsMfa: false };
      } catch (failure) {
        setError(messageOf(failure, 'Invalid email or password. Please try again.'));
        throw failure;
      }
    },
    [service, signedIn],
  );

  const submitMfaCode = useCallback<AuthContextValue['submitMfaCode']>(
    async (code) => {
      setError(null);
      const pending = challenge.current;
      if (!pending) {
        const failure = new Error('No pending two-factor challenge');
        setError(failure.message);
        throw failure;
      }
      try {
        const result = await service.respondToMfaChallenge(pending.session, code, pending.username);
        challenge.current = null;
        setNeedsMfa(false);
        signedIn(result.user);
      } catch (failure) {
        setError(messageOf(failure, 'Invalid authenticator code. Please try again.'));
        throw failure;
      }
    },
    [service, signedIn],
  );

  const resetMfa = useCallback(() => {
    challenge.current = null;
    setNeedsMfa(false);
    setError(null);
  }, []);

  const signup = useCallback<AuthContextValue['signup']>(
    async (input) => {
      setError(null);
      try {
        const result = await service.signup(input);
        if (!result.user.is_verified && !result.access_token) {
          setNeedsConfirmation(true);
          setPendingEmail(input.email);
          setUser(result.user);
          return { needsConfirmation: true };
        }
        signedIn(result.user);
        return { needsConfirmation: false };
      } catch (failure) {
        setError(messageOf(failure, 'Signup failed. Please try again.'));
        throw failure;
      }
    },
    [service, signedIn],
  );

  const logout = useCallback(async () => {
    try {
      endSharedVisit();
      events.dispatchEvent(new CustomEvent('auth:logout'));
      await service.logout();
      endedEpoch.current = service.sessionEpoch;
      challenge.current = null;
      setNeedsMfa(false);
      setUser(null);
    } catch (failure) {
      console.error('Logout error:', failure instanceof Error ? failure.message : failure);
      throw failure;
    }
  }, [events, service]);

  const refreshUser = useCallback(async () => {
    const loaded = await service.getCurrentUser();
    setUser(loaded);
  }, [service]);

  const withError = useCallback(
    <A extends unknown[]>(run: (...args: A) => Promise<void>, fallback: string) =>
      async (...args: A) => {
        setError(null);
        try {
          await run(...args);
        } catch (failure) {
          setError(messageOf(failure, fallback));
          throw failure;
        }
      },
    [],
  );

  const confirmSignup = useMemo(
    () =>
      withError(async (email: string, code: string) => {
        await service.confirmSignup(email, code);
        setNeedsConfirmation(false);
      }, 'Invalid confirmation code. Please try again.'),
    [service, withError],
  );
  const resendCode = useMemo(() => withError((email: string) => service.resendConfirmationCode(email), 'Failed to resend the code. Please try again.'), [service, withError]);
  const forgotPassword = useMemo(() => withError((email: string) => service.forgotPassword(email), 'Failed to send reset code. Please try again.'), [service, withError]);
  const confirmForgotPassword = useMemo(
    () => withError((email: string, code: string, password: string) => service.confirmForgotPassword(email, code, password), 'Failed to reset password. Please try again.'),
    [service, withError],
  );

  const value = useMemo<AuthContextValue>(
    () => ({
      user,
      isAuthenticated: !!user && !needsConfirmation && service.isAuthenticated(),
      isLoading,
      error,
      needsConfirmation,
      pendingEmail,
      needsMfa,
      login,
      submitMfaCode,
      resetMfa,
      signup,
      logout,
      refreshUser,
      confirmSignup,
      resendCode,
      forgotPassword,
      confirmForgotPassword,
    }),
    [user, needsConfirmation, service, isLoading, error, pendingEmail, needsMfa, login, submitMfaCode, resetMfa, signup, logout, refreshUser, confirmSignup, resendCode, forgotPassword, confirmForgotPassword],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}
