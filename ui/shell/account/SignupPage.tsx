import { useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router-dom';
import { toast } from 'sonner';
import { Loader2 } from 'lucide-react';
import { MIN_PASSWORD_LENGTH, SIX_DIGITS, errorCode, failureText, inviteQuery, passwordStrength, postSignInPath } from '../../cloud/account-rules';
import { useAuth } from './AuthProvider';
import { AuthLayout, CodeInput, Field } from './AuthLayout';
import { useBusyWork } from './useBusyWork';

const STRENGTH_LABELS = ['Too weak', 'Weak', 'Fair', 'Good', 'Strong'];

export function PasswordStrength({ password }: { password: string }) {
  const score = passwordStrength(password);
  return (
    <div className="field">
      <div className="strength" data-score={score} role="meter" aria-label="Password strength" aria-valuemin={0} aria-valuemax={4} aria-valuenow={score}>
        {[0, 1, 2, 3].map((i) => (
          <span key={i} className="strength-bar" />
        ))}
      </div>
      <span className="auth-hint muted">{password ? STRENGTH_LABELS[score] : 'Use 8 or more characters with upper- and lower-case letters, a number and a symbol.'}</span>
    </div>
  );
}

// checkNewPassword shows the toast for a password pair that cannot be sent; true when it can.
export function checkNewPassword(password: string, confirmation: string): boolean {
  if (password !== confirmation) {
    toast.error("Passwords don't match", { description: 'Please make sure your passwords match.' });
    return false;
  }
  if (password.length < MIN_PASSWORD_LENGTH) {
    toast.error('Password too short', { description: 'Password must be at least 8 characters long.' });
    return false;
  }
  return true;
}

export default function SignupPage() {
  const auth = useAuth();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const invite = { docInvite: params.get('docInvite'), invite: params.get('invite') };
  const [fullName, setFullName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [code, setCode] = useState('');
  const [codeError, setCodeError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [busy, run] = useBusyWork();

  const onSignup = (e: FormEvent) => {
    e.preventDefault();
    if (!checkNewPassword(password, confirmation)) return;
    void run(async () => {
      try {
        const result = await auth.signup({ email, password, full_name: fullName });
        setPassword('');
        setConfirmation('');
        if (result.needsConfirmation) {
          setConfirming(true);
          return;
        }
        toast.success('Welcome aboard!', { description: 'Your account has been created successfully.' });
        navigate(postSignInPath(invite), { replace: true });
      } catch (error) {
        toast.error('Signup Failed', { description: failureText(error), duration: 5000 });
      }
    });
  };

  const onConfirm = (e: FormEvent) => {
    e.preventDefault();
    if (!SIX_DIGITS.test(code)) return;
    setCodeError(null);
    void run(async () => {
      try {
        await auth.confirmSignup(email, code);
        toast.success('Email verified!', { description: 'You can now log in with your credentials.' });
        navigate(`/login${inviteQuery(invite)}`, { replace: true });
      } catch (error) {
        const kind = errorCode(error);
        setCodeError(kind === 'CodeMismatchException' ? 'The code you entered is incorrect.' : kind === 'ExpiredCodeException' ? 'This code has expired. Resend a new one below.' : failureText(error));
      }
    });
  };

  const onResend = () => {
    void run(async () => {
      try {
        await auth.resendCode(email);
        setCodeError(null);
        toast.success('Code sent', { description: `We've emailed a new code to ${email}.` });
      } catch (error) {
        toast.error('Signup Failed', { description: failureText(error), duration: 5000 });
      }
    });
  };

  const submit = (label: string) => (
    <button type="submit" className="btn btn-primary" disabled={busy}>
      {busy && <Loader2 className="spin" aria-hidden />} {label}
    </button>
  );

  if (confirming) {
    return (
      <AuthLayout title="Check your email" subtitle={`We sent a 6-digit code to ${email}. Enter it to verify your account.`}>
        <form className="auth-form" onSubmit={onConfirm}>
          <Field id="signup-code" label="Verification code">
            <CodeInput id="signup-code" value={code} onChange={setCode} />
          </Field>
          {codeError && (
            <p className="auth-error" role="alert">
              {codeError}
            </p>
          )}
          {submit('Verify Email')}
          <div className="auth-row">
            <span className="muted">Didn&apos;t get it?</span>
            <button type="button" className="auth-link" onClick={onResend} disabled={busy}>
              Resend code
            </button>
          </div>
        </form>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout
      title="Create your account"
      subtitle="Sync your workspaces, back up documents and write together."
      footer={
        <Link to="/workspace" className="auth-link">
          Continue as Guest →
        </Link>
      }
    >
      <form className="auth-form" onSubmit={onSignup}>
        <Field id="signup-name" label="Full name (optional)">
          <input id="signup-name" className="input" autoComplete="name" value={fullName} onChange={(e) => setFullName(e.target.value)} />
        </Field>
        <Field id="signup-email" label="Email">
          <input id="signup-email" className="input" type="email" autoComplete="email" required value={email} onChange={(e) => setEmail(e.target.value.trim())} />
        </Field>
        <Field id="signup-password" label="Password">
          <input id="signup-password" className="input" type="password" autoComplete="new-password" required value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <PasswordStrength password={password} />
        <Field id="signup-confirm" label="Confirm password">
          <input id="signup-confirm" className="input" type="password" autoComplete="new-password" required value={confirmation} onChange={(e) => setConfirmation(e.target.value)} />
        </Field>
        {submit('Create Account')}
      </form>
      <div className="auth-row">
        <span className="muted">Already have an account?</span>
        <Link to={`/login${inviteQuery(invite)}`} className="auth-link">
          Sign in
        </Link>
      </div>
    </AuthLayout>
  );
}
