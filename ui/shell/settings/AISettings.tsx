import { useEffect, useState } from 'react';
import { Link } from 'react-router-dom';
import { Eye, EyeOff, Power, Sparkles } from 'lucide-react';
import { toast } from 'sonner';
import { aiService, keyEnding, type AIService, type VaultMode } from '../../ai';
import type { AiStatusAnswer } from '../../cloud';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { useAuth } from '../account/AuthProvider';
import { SettingSwitch } from './SettingRow';

export const AI_SETTINGS_TEXT = {
  saved: 'Your Anthropic API key is saved on this device.',
  removed: 'Your API key was removed. AI features are disabled until you add a key.',
  empty: 'Enter an API key first, or use Remove to clear it.',
  memoryOnly: 'This device cannot keep the key encrypted, so it is kept only until Quorvel closes.',
} as const;

// The line under the provider choice: what the server runs and whether a key of the
// user's own would be used there (a local model never receives it).
export function statusLine(status: AiStatusAnswer): string {
  if (status.provider === 'off') return 'This server has AI switched off';
  return `This server runs ${status.model}; your own key is ${status.user_key_used ? 'used' : 'not used'}`;
}

// The key field never shows a stored key: it shows its last four characters only.
function UserKeyForm({ service }: { service: AIService }) {
  const [stored, setStored] = useState<string | null>(null);
  const [mode, setMode] = useState<VaultMode | null>(null);
  const [draft, setDraft] = useState('');
  const [visible, setVisible] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void service.getUserAIKey().then((key) => live && setStored(key));
    void service.keyStorageMode().then((m) => live && setMode(m));
    return () => {
      live = false;
    };
  }, [service]);

  const save = async () => {
    const value = draft.trim();
    if (!value) {
      toast.error(AI_SETTINGS_TEXT.empty);
      return;
    }
    setBusy(true);
    await service.setUserAIKey(value);
    setStored(await service.getUserAIKey());
    setMode(await service.keyStorageMode());
    setDraft('');
    setBusy(false);
    toast.success(AI_SETTINGS_TEXT.saved);
  };
  const remove = async () => {
    setBusy(true);
    await service.setUserAIKey(null);
    setStored(null);
    setDraft('');
    setBusy(false);
    toast.success(AI_SETTINGS_TEXT.removed);
  };

  return (
    <div className="settings-section ai-key-form">
      <div className="settings-section-head">
        <h2>
          Use your own Anthropic API key <span className="badge">Optional</span>
          {stored && <span className="badge badge-accent">Active</span>}
        </h2>
        <p className="muted">Your key stays on this device and is only used to make your AI requests.</p>
      </div>
      {stored && <p className="ai-key-saved">saved key ending …{keyEnding(stored)}</p>}
      {mode === 'memory' && <p className="muted">{AI_SETTINGS_TEXT.memoryOnly}</p>}
      <div className="ai-key-row">
        <input
          id="ai-user-key"
          aria-label="Anthropic API key"
          className="input"
          type={visible ? 'text' : 'password'}
          autoComplete="off"
          spellCheck={false}
          placeholder="sk-ant-api03-..."
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
        />
        <button type="button" className="btn btn-ghost btn-sm" aria-label={visible ? 'Hide key' : 'Show key'} onClick={() => setVisible((v) => !v)}>
          {visible ? <EyeOff /> : <Eye />}
        </button>
        <button type="button" className="btn btn-primary btn-sm" disabled={busy} onClick={() => void save()}>
          Save key
        </button>
        <button type="button" className="btn btn-ghost btn-sm" disabled={busy} onClick={() => void remove()}>
          Remove
        </button>
      </div>
    </div>
  );
}

export function AISettings() {
  const { isAuthenticated } = useAuth();
  return <AISettingsView isAuthenticated={isAuthenticated} service={aiService} />;
}

export function AISettingsView({ isAuthenticated, service }: { isAuthenticated: boolean; service: AIService }) {
  const prefs = usePreferencesStore();
  const [status, setStatus] = useState<AiStatusAnswer | null>(null);
  const on = prefs.aiProvider !== 'none';

  useEffect(() => {
    if (!on || !isAuthenticated) return;
    const ctl = new AbortController();
    void service.getStatus(ctl.signal).then((s) => !ctl.signal.aborted && setStatus(s));
    return () => ctl.abort();
  }, [on, isAuthenticated, service]);

  return (
    <div className="settings-stack">
      <section className="settings-section">
        <div className="settings-section-head">
          <h2>AI & API</h2>
          <p className="muted">Choose your AI provider and configure API keys</p>
        </div>
        <div role="radiogroup" aria-label="AI provider" className="option-grid" style={{ gridTemplateColumns: 'repeat(2, minmax(0, 1fr))' }}>
          {[
            { id: 'kavrinel', title: 'Quorvel AI', icon: Sparkles, detail: null },
            { id: 'none', title: 'Off', icon: Power, detail: 'Disable all AI features' },
          ].map((o) => (
            <button key={o.id} role="radio" aria-checked={(o.id === 'none') === !on} data-value={o.id} className="option-card" onClick={() => prefs.setPreference('aiProvider', o.id)}>
              <o.icon className="option-icon" />
              <span className="option-title">{o.title}</span>
              {o.detail && <span className="option-detail muted">{o.detail}</span>}
            </button>
          ))}
        </div>
        {on && isAuthenticated && status && <p className="muted ai-status">{statusLine(status)}</p>}
      </section>
      {on && isAuthenticated && <UserKeyForm service={service} />}
      {on && !isAuthenticated && (
        <section className="settings-section">
          <p className="muted">Sign in to your Quorvel account to use Quorvel AI.</p>
          <Link to="/login" className="btn btn-primary btn-sm">
            Log In
          </Link>
        </section>
      )}
      <section className="settings-section">
        <div className="settings-section-head">
          <h2>AI Features</h2>
        </div>
        <SettingSwitch id="ai-autocomplete" label="Auto-complete" description="AI-powered text completion as you type" checked={prefs.autoComplete} disabled={!on} onChange={(v) => prefs.setPreference('autoComplete', v)} />
        <SettingSwitch id="ai-hints" label="AI Hints" description="Show AI suggestions and improvements" checked={prefs.aiHints} disabled={!on} onChange={(v) => prefs.setPreference('aiHints', v)} />
      </section>
    </div>
  );
}
