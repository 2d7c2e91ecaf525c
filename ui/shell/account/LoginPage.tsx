import { useEffect, useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router-dom';
import { toast } from 'sonner';
import { Loader2 } from 'lucide-react';
import { SIX_DIGITS, errorCode, failureText, inviteQuery, postSignInPath } from '../../cloud/account-rules';
import { authService } from '../../cloud/auth-service';
import { useAuth } from './AuthProvider';
import { AuthLayout, CodeInput, Field } from './AuthLayout';
import { useBusyWork } from './useBusyWork';

type Step = 'password' | 'mfa' | 'recovery-request' | 'recovery-confirm';

function showLoginFailure(error: unknown) {
  const code = errorCode(error);
  if (code === 'UserNotConfirmedException') {
    toast.error('Email Not Verified', { description: 'Email not verified. Please check your inbox and verify your email first.', duration: 5000 });
    return;
  }
  const shown = code === 'NotAuthorizedException' ? 'Incorrect email or password.' : code === 'UserNotFoundException' ? 'No account found with this email.' : undefined;
  toast.error('Login Failed', { description: failureText(error, shown), duration: 5000 });
}

export default function LoginPage() {
  const auth = useAuth();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const invite = { docInvite: params.get('docInvite'), invite: params.get('invite') };
  const target = postSignInPath(invite);
  const [step, setStep] = useState<Step>('password');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [busy, run] = useBusyWork();

  // Someone already signed in goes straight on; the query leaves the address bar with the page.
  useEffect(() => {
    if (auth.isAuthenticated && !auth.isLoading) navigate(target, { replace: true });
  }, [auth.isAuthenticated, auth.isLoading, navigate, target]);

  const welcome = () => {
    toast.success('Welcome back!', { description: "You've successfully logged in." });
    navigate(target, { replace: true });
  };

  const onPassword = (e: FormEvent) => {
    e.preventDefault();
    void run(async () => {
      try {
        const result = await auth.login({ email: email.trim(), password });
        if (result.needsMfa) {
          setPassword('');
          setCode('');
          setStep('mfa');
          return;
        }
        welcome();
      } catch (error) {
        showLoginFailure(error);
      }
    });
  };

  const onMfa = (e: FormEvent) => {
    e.preventDefault();
    if (!SIX_DIGITS.test(code)) return;
    void run(async () => {
      try {
        await auth.submitMfaCode(code);
        welcome();
      } catch (error) {
        setCode('');
        toast.error('Login Failed', { description: failureText(error, errorCode(error) === 'CodeMismatchException' ? 'Invalid authenticator code. Please try again.' : undefined), duration: 5000 });
      }
    });
  };

  const onRecoveryRequest = (e: FormEvent) => {
    e.preventDefault();
    void run(async () => {
      try {
        await authService.requestMfaRecovery(email.trim());
      } catch (error) {
        // The answer is the same whether or not the account exists; only a refusal to
        // try again soon is worth telling.
        console.warn('MFA recovery request failed:', error instanceof Error ? error.message : error);
      }
      toast.success('Recovery code sent', { description: "If your account has 2FA, we've emailed a code to remove it." });
      setCode('');
      setStep('recovery-confirm');
    });
  };

  const onRecoveryConfirm = (e: FormEvent) => {
    e.preventDefault();
    if (!SIX_DIGITS.test(code)) return;
    void run(async () => {
      try {
        await authService.confirmMfaRecovery(email.trim(), code);
        toast.success('Two-factor removed', { description: 'Sign in again with your password, then re-enable 2FA in Settings.' });
        auth.resetMfa();
        setCode('');
        setStep('password');
      } catch (error) {
        toast.error("Couldn't remove 2FA", { description: failureText(error), duration: 5000 });
      }
    });
  };

  const backToPassword = () => {
    auth.resetMfa();
    setCode('');
    setStep('password');
  };

  const submit = (label: string) => (
    <button type="submit" className="btn btn-primary" disabled={busy}>
      {busy && <Loader2 className="spin" aria-hidden />} {label}
    </button>
  );

  if (step === 'mfa') {
    return (
      <AuthLayout title="Two-factor authentication" subtitle="Enter the 6-digit code from your authenticator app.">
        <form className="auth-form" onSubmit={onMfa}>
          <Field id="mfa-code" label="Authentication code">
            <CodeInput id="mfa-code" value={code} onChange={setCode} />
          </Field>
          {submit('Verify')}
          <div className="auth-row">
            <button type="button" className="auth-link" onClick={backToPassword}>
              ← Back to sign in
            </button>
            <button type="button" className="auth-link" onClick={() => setStep('recovery-request')}>
              Lost your device?
            </button>
          </div>
        </form>
      </AuthLayout>
    );
  }

  if (step === 'recovery-request' || step === 'recovery-confirm') {
    return (
      <AuthLayout title="Lost your device?" subtitle="We'll email you a code that removes two-factor authentication from your account.">
        {step === 'recovery-request' ? (
          <form className="auth-form" onSubmit={onRecoveryRequest}>
            <Field id="recovery-email" label="Email">
              <input id="recovery-email" className="input" type="email" autoComplete="email" required value={email} onChange={(e) => setEmail(e.target.value)} />
            </Field>
            {submit('Send recovery code')}
          </form>
        ) : (
          <form className="auth-form" onSubmit={onRecoveryConfirm}>
            <Field id="recovery-code" label="Recovery code" hint={`Sent to ${email.trim()}`}>
              <CodeInput id="recovery-code" value={code} onChange={setCode} />
            </Field>
            {submit('Remove two-factor authentication')}
          </form>
        )}
        <div className="auth-row">
          <button type="button" className="auth-link" onClick={backToPassword}>
            ← Back to sign in
          </button>
        </div>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout
      title="Welcome back"
      subtitle="Sign in to sync your workspaces and collaborate."
      footer={
        <Link to="/workspace" className="auth-link">
          Continue as Guest →
        </Link>
      }
    >
      <form className="auth-form" onSubmit={onPassword}>
        <Field id="login-email" label="Email">
          <input id="login-email" className="input" type="email" autoComplete="email" required value={email} onChange={(e) => setEmail(e.target.value)} />
        </Field>
        <Field id="login-password" label="Password">
          <input id="login-password" className="input" type="password" autoComplete="current-password" required value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <div className="auth-row">
          <span />
          <Link to="/forgot-password" className="auth-link">
            Forgot password?
          </Link>
        </div>
        {submit('Sign In')}
      </form>
      <div className="auth-divider">New to Quorvel?</div>
      <Link to={`/signup${inviteQuery(invite)}`} className="btn btn-secondary">
        Create an Account
      </Link>
    </AuthLayout>
  );
}
