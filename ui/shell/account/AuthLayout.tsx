import type { ReactNode } from 'react';
import { Link } from 'react-router-dom';
import './account.css';

// The frame of the account pages: the product mark above one card.
export function AuthLayout({ title, subtitle, children, footer }: { title: string; subtitle?: ReactNode; children: ReactNode; footer?: ReactNode }) {
  return (
    <div className="auth-page">
      <main className="auth-card" aria-labelledby="auth-title">
        <Link to="/workspace" className="auth-brand" aria-label="Quorvel">
          <span className="brand-mark" aria-hidden>
            Q
          </span>
          <span>Quorvel</span>
        </Link>
        <h1 id="auth-title" className="auth-title">
          {title}
        </h1>
        {subtitle && <p className="auth-subtitle muted">{subtitle}</p>}
        {children}
      </main>
      {footer && <div className="auth-footer">{footer}</div>}
    </div>
  );
}

export function Field({ id, label, children, hint }: { id: string; label: string; children: ReactNode; hint?: ReactNode }) {
  return (
    <div className="field">
      <label htmlFor={id} className="field-label">
        {label}
      </label>
      {children}
      {hint && <div className="auth-hint muted">{hint}</div>}
    </div>
  );
}

// A six-digit one-time code: digits only, filled in by the platform where it can.
export function CodeInput({ id, value, onChange, autoFocus = true }: { id: string; value: string; onChange(value: string): void; autoFocus?: boolean }) {
  return (
    <input
      id={id}
      className="input auth-code"
      inputMode="numeric"
      autoComplete="one-time-code"
      pattern="\d{6}"
      maxLength={6}
      placeholder="000000"
      autoFocus={autoFocus}
      value={value}
      onChange={(e) => onChange(e.target.value.replace(/\D/g, '').slice(0, 6))}
      required
    />
  );
}
