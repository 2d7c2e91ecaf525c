import { useEffect, useState, type FormEvent, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Laptop, Loader2, LogOut, ShieldCheck } from 'lucide-react';
import { MIN_PASSWORD_LENGTH, activeSessionLine, failureText } from '../../cloud/account-rules';
import { apiClient, type ApiClient } from '../../cloud/api-client';
import { apiPaths, type AuthMeAnswer } from '../../cloud/api-types';
import { authService } from '../../cloud/auth-service';
import { cloudConfig } from '../../cloud/config';
import { useAuth } from './AuthProvider';
import './account.css';

const ADMIN_CACHE_MS = 5 * 60_000;

// useIsAdmin asks the service whether the signed-in account may administer it. The
// stored user record is only a display cache and never grants anything.
export function useIsAdmin(): boolean {
  return useAdminFlag().isAdmin;
}

// useAdminFlag also tells whether the answer is still awaited.
export function useAdminFlag(api: Pick<ApiClient, 'get'> = apiClient): { isAdmin: boolean; isLoading: boolean } {
  const { isAuthenticated, user } = useAuth();
  const { data, isPending } = useQuery({
    queryKey: ['auth-me', user?.id ?? null],
    queryFn: () => api.get<AuthMeAnswer>(apiPaths.authMe()),
    enabled: isAuthenticated,
    staleTime: ADMIN_CACHE_MS,
    gcTime: ADMIN_CACHE_MS,
    retry: false,
  });
  return { isAdmin: isAuthenticated && data?.is_admin === true, isLoading: isAuthenticated && isPending };
}

function Section({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <section className="settings-section">
      <div className="settings-section-head">
        <h2>{title}</h2>
        {description && <p className="muted">{description}</p>}
      </div>
      {children}
    </section>
  );
}

export function ProfileSettings() {
  const auth = useAuth();
  const isAdmin = useIsAdmin();
  const current = auth.user?.full_name ?? '';
  const [name, setName] = useState(current);
  const [busy, setBusy] = useState(false);
  useEffect(() => setName(current), [current]);
  if (!auth.user) return null;

  const trimmed = name.trim();
  const onSave = (e: FormEvent) => {
    e.preventDefault();
    if (!trimmed || trimmed === current) return;
    setBusy(true);
    authService
      .updateProfile({ name: trimmed })
      .then(() => auth.refreshUser())
      .then(() => toast.success('Profile updated', { description: 'Your display name has been saved.' }))
      .catch((error: unknown) => toast.error('Failed to update profile', { description: failureText(error) }))
      .finally(() => setBusy(false));
  };

  return (
    <div className="settings-stack">
      <Section title="Profile" description="How you appear to people you share documents with.">
        <form className="settings-card form-stack" onSubmit={onSave}>
          <div className="field">
            <label className="field-label" htmlFor="profile-email">
              Email
            </label>
            <input id="profile-email" className="input" value={auth.user.email} readOnly disabled />
          </div>
          <div className="field">
            <label className="field-label" htmlFor="profile-name">
              Display name
            </label>
            <input id="profile-name" className="input" autoComplete="name" value={name} onChange={(e) => setName(e.target.value)} />
          </div>
          <div className="settings-actions">
            <button type="submit" className="btn btn-primary" disabled={busy || !trimmed || trimmed === current}>
              {busy && <Loader2 className="spin" aria-hidden />} Save
            </button>
            {isAdmin && (
              <Link to="/admin" className="chip">
                Administrator
              </Link>
            )}
          </div>
        </form>
      </Section>
    </div>
  );
}

export function SecuritySettings() {
  const auth = useAuth();
  const navigate = useNavigate();
  const [previous, setPrevious] = useState('');
  const [proposed, setProposed] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [signingOut, setSigningOut] = useState(false);

  const onChangePassword = (e: FormEvent) => {
    e.preventDefault();
    const rule =
      proposed !== confirmation
        ? 'Passwords do not match'
        : proposed.length < MIN_PASSWORD_LENGTH
          ? 'Password must be at least 8 characters'
          : !previous
            ? 'Enter your current password to set a new one'
            : null;
    setProblem(rule);
    if (rule) return;
    setBusy(true);
    authService
      .changePassword(previous, proposed)
      .then(() => {
        setPrevious('');
        setProposed('');
        setConfirmation('');
        toast.success('Password updated', { description: 'Use your new password the next time you sign in.' });
      })
      .catch((error: unknown) => toast.error('Failed to change password', { description: failureText(error) }))
      .finally(() => setBusy(false));
  };

  const onSignOutEverywhere = () => {
    setSigningOut(true);
    auth
      .logout()
      .then(() => {
        toast.success('Signed out on all devices');
        navigate('/login', { replace: true });
      })
      .catch(() => toast.error('Failed to sign out. Please try again.'))
      .finally(() => setSigningOut(false));
  };

  const support = cloudConfig.supportEmail;
  return (
    <div className="settings-stack">
      <Section title="Password" description="Use at least 8 characters with upper- and lower-case letters, a number and a symbol.">
        <form className="settings-card form-stack" onSubmit={onChangePassword}>
          <div className="field">
            <label className="field-label" htmlFor="security-current">
              Current password
            </label>
            <input id="security-current" className="input" type="password" autoComplete="current-password" value={previous} onChange={(e) => setPrevious(e.target.value)} />
          </div>
          <div className="field">
            <label className="field-label" htmlFor="security-new">
              New password
            </label>
            <input id="security-new" className="input" type="password" autoComplete="new-password" value={proposed} onChange={(e) => setProposed(e.target.value)} />
          </div>
          <div className="field">
            <label className="field-label" htmlFor="security-confirm">
              Confirm new password
            </label>
            <input id="security-confirm" className="input" type="password" autoComplete="new-password" value={confirmation} onChange={(e) => setConfirmation(e.target.value)} />
          </div>
          {problem && (
            <p className="auth-error" role="alert">
              {problem}
            </p>
          )}
          <div className="settings-actions">
            <button type="submit" className="btn btn-primary" disabled={busy || !proposed}>
              {busy && <Loader2 className="spin" aria-hidden />} Update password
            </button>
          </div>
        </form>
      </Section>

      <Section title="Two-factor authentication">
        <div className="settings-card">
          <div className="setting-row">
            <div className="setting-row-text">
              <span className="option-title">
                <ShieldCheck className="inline-icon" aria-hidden /> Authenticator app
              </span>
              <span className="muted">Two-factor authentication is coming soon</span>
            </div>
          </div>
        </div>
      </Section>

      <Section title="Active sessions" description="Where your account is signed in.">
        <div className="settings-card">
          <div className="setting-row">
            <div className="setting-row-text">
              <span className="option-title">
                <Laptop className="inline-icon" aria-hidden /> This device
              </span>
              <span className="muted" data-testid="active-session">
                {activeSessionLine(navigator.userAgent)}
              </span>
            </div>
            <button type="button" className="btn btn-secondary" onClick={onSignOutEverywhere} disabled={signingOut}>
              {signingOut ? <Loader2 className="spin" aria-hidden /> : <LogOut aria-hidden />} Sign out on all devices
            </button>
          </div>
        </div>
      </Section>

      <Section title="Delete account" description="Deleting your account removes your cloud documents and cannot be undone.">
        <div className="settings-card danger-card">
          <div className="setting-row">
            <div className="setting-row-text">
              <span className="muted">
                {support ? 'Send us a deletion request from the address of your account.' : 'Ask the operator of your Quorvel service to delete your account.'}
              </span>
            </div>
            {support && (
              <a className="btn btn-secondary" href={`mailto:${support}?subject=${encodeURIComponent('Account deletion request')}`}>
                Request deletion
              </a>
            )}
          </div>
        </div>
      </Section>
    </div>
  );
}
