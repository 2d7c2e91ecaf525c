import { useState, type FormEvent } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { Loader2 } from 'lucide-react';
import { SIX_DIGITS, failureText } from '../../cloud/account-rules';
import { useAuth } from './AuthProvider';
import { AuthLayout, CodeInput, Field } from './AuthLayout';
import { PasswordStrength, checkNewPassword } from './SignupPage';
import { useBusyWork } from './useBusyWork';

export default function ForgotPasswordPage() {
  const auth = useAuth();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [sent, setSent] = useState(false);
  const [busy, run] = useBusyWork();

  const onSend = (e: FormEvent) => {
    e.preventDefault();
    void run(async () => {
      try {
        await auth.forgotPassword(email.trim());
        toast.success('Reset code sent', { description: `If an account exists for ${email.trim()}, we've emailed it a 6-digit code.` });
        setSent(true);
      } catch (error) {
        toast.error('Reset Failed', { description: failureText(error), duration: 5000 });
      }
    });
  };

  const onReset = (e: FormEvent) => {
    e.preventDefault();
    if (!SIX_DIGITS.test(code) || !checkNewPassword(password, confirmation)) return;
    void run(async () => {
      try {
        await auth.confirmForgotPassword(email.trim(), code, password);
        setPassword('');
        setConfirmation('');
        toast.success('Password reset', { description: 'You can now log in with your new password.' });
        navigate('/login', { replace: true });
      } catch (error) {
        toast.error('Reset Failed', { description: failureText(error), duration: 5000 });
      }
    });
  };

  const submit = (label: string) => (
    <button type="submit" className="btn btn-primary" disabled={busy}>
      {busy && <Loader2 className="spin" aria-hidden />} {label}
    </button>
  );

  return (
    <AuthLayout
      title="Reset your password"
      subtitle={sent ? `Enter the 6-digit code we sent to ${email.trim()} and choose a new password.` : "Enter your account's email and we'll send you a 6-digit code."}
      footer={
        <Link to="/login" className="auth-link">
          ← Back to sign in
        </Link>
      }
    >
      {!sent ? (
        <form className="auth-form" onSubmit={onSend}>
          <Field id="reset-email" label="Email">
            <input id="reset-email" className="input" type="email" autoComplete="email" required value={email} onChange={(e) => setEmail(e.target.value)} />
          </Field>
          {submit('Send Reset Code')}
        </form>
      ) : (
        <form className="auth-form" onSubmit={onReset}>
          <Field id="reset-code" label="Reset code">
            <CodeInput id="reset-code" value={code} onChange={setCode} />
          </Field>
          <Field id="reset-password" label="New password">
            <input id="reset-password" className="input" type="password" autoComplete="new-password" required value={password} onChange={(e) => setPassword(e.target.value)} />
          </Field>
          <PasswordStrength password={password} />
          <Field id="reset-confirm" label="Confirm new password">
            <input id="reset-confirm" className="input" type="password" autoComplete="new-password" required value={confirmation} onChange={(e) => setConfirmation(e.target.value)} />
          </Field>
          {submit('Reset Password')}
          <div className="auth-row">
            <button type="button" className="auth-link" onClick={() => setSent(false)}>
              Use another email
            </button>
          </div>
        </form>
      )}
    </AuthLayout>
  );
}
