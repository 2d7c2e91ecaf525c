import type { ReactNode } from 'react';

interface StatePanelProps {
  icon?: ReactNode;
  tone?: 'default' | 'danger';
  title: ReactNode;
  text?: ReactNode;
  actions?: ReactNode;
  hint?: ReactNode;
  /** Something drawn above the title in place of the icon (the 404 code). */
  headline?: ReactNode;
  role?: string;
}

/** Centred message with optional actions: empty states, errors, not-found. */
export function StatePanel({ icon, tone = 'default', title, text, actions, hint, headline, role }: StatePanelProps) {
  return (
    <div className="state-page">
      <div className="state-panel" role={role}>
        {headline}
        {icon && <div className={tone === 'danger' ? 'state-icon danger' : 'state-icon'}>{icon}</div>}
        <h1 className="state-title">{title}</h1>
        {text && <p className="state-text">{text}</p>}
        {actions && <div className="state-actions">{actions}</div>}
        {hint && <p className="state-hint">{hint}</p>}
      </div>
    </div>
  );
}
