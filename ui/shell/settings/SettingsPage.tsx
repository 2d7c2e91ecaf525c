import { READING_WIDTHS } from '../../editor/views/preferences';
import type { ReactNode } from 'react';
import { Link, useSearchParams } from 'react-router-dom';
import * as Tabs from '@radix-ui/react-tabs';
import { ArrowLeft, KeyRound, Monitor, Moon, Palette, RotateCcw, Shield, Sun, User } from 'lucide-react';
import { EDITOR_FONT_PRESETS, UI_FONT_PRESETS, findFontPreset } from '../preferences/fonts';
import { PALETTES, getPalette } from '../preferences/palettes';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { RADIUS_PRESETS, getRadiusPreset } from '../preferences/radii';
import type { ThemeChoice, UserPreferences } from '../preferences/types';
import { useAuth } from '../account/AuthProvider';
import { ProfileSettings, SecuritySettings } from '../account/AccountSettings';
import { AISettings } from './AISettings';
import { SettingRow, SettingSwitch } from './SettingRow';

const TABS = [
  { id: 'profile', label: 'Profile', icon: User, account: true },
  { id: 'ui', label: 'Appearance', icon: Palette, account: false },
  { id: 'api', label: 'AI & API', icon: KeyRound, account: false },
  { id: 'security', label: 'Security', icon: Shield, account: true },
] as const;

export default function SettingsPage() {
  const [params, setParams] = useSearchParams();
  const { isAuthenticated } = useAuth();
  // The account tabs exist only for someone signed in.
  const tabs = TABS.filter((t) => isAuthenticated || !t.account);
  const tab = tabs.some((t) => t.id === params.get('tab')) ? params.get('tab')! : 'ui';
  return (
    <div className="settings-page">
      <header className="settings-header">
        <Link to="/workspace" className="btn btn-ghost btn-sm">
          <ArrowLeft /> Workspace
        </Link>
        <h1>Settings</h1>
      </header>
      <Tabs.Root value={tab} onValueChange={(value) => setParams({ tab: value }, { replace: true })} className="settings-body">
        <Tabs.List className="settings-tabs" aria-label="Settings sections">
          {tabs.map(({ id, label, icon: Icon }) => (
            <Tabs.Trigger key={id} value={id} className="settings-tab">
              <Icon /> {label}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        {isAuthenticated && (
          <Tabs.Content value="profile" className="settings-panel">
            <ProfileSettings />
          </Tabs.Content>
        )}
        <Tabs.Content value="ui" className="settings-panel">
          <AppearanceSettings />
        </Tabs.Content>
        <Tabs.Content value="api" className="settings-panel">
          <AISettings />
        </Tabs.Content>
        {isAuthenticated && (
          <Tabs.Content value="security" className="settings-panel">
            <SecuritySettings />
          </Tabs.Content>
        )}
      </Tabs.Root>
    </div>
  );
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

function OptionGroup<T extends string>({
  label,
  value,
  options,
  onChange,
  columns = 3,
}: {
  label: string;
  value: T;
  options: { id: T; title: ReactNode; detail?: ReactNode; preview?: ReactNode }[];
  onChange(id: T): void;
  columns?: number;
}) {
  return (
    <div role="radiogroup" aria-label={label} className="option-grid" style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
      {options.map((o) => (
        <button
          key={o.id}
          role="radio"
          aria-checked={o.id === value}
          data-value={o.id}
          className="option-card"
          onClick={() => onChange(o.id)}
        >
          {o.preview}
          <span className="option-title">{o.title}</span>
          {o.detail && <span className="option-detail muted">{o.detail}</span>}
        </button>
      ))}
    </div>
  );
}

export function AppearanceSettings() {
  const prefs = usePreferencesStore();
  const palette = getPalette(prefs.palette);
  const uiFont = findFontPreset(UI_FONT_PRESETS, prefs.uiFont);
  const editorFont = findFontPreset(EDITOR_FONT_PRESETS, prefs.editorFont);
  const radius = getRadiusPreset(prefs.borderRadius);

  return (
    <div className="settings-stack">
      <Section title="Theme" description="Light, dark, or follow your system.">
        <OptionGroup<ThemeChoice>
          label="Theme"
          value={prefs.theme}
          onChange={prefs.setTheme}
          options={[
            { id: 'light', title: 'Light', preview: <Sun className="option-icon" /> },
            { id: 'dark', title: 'Dark', preview: <Moon className="option-icon" /> },
            { id: 'system', title: 'System', preview: <Monitor className="option-icon" /> },
          ]}
        />
      </Section>

      <Section title="Colour palette" description="The colours of the whole interface, in light and dark mode.">
        <OptionGroup
          label="Colour palette"
          value={palette.id}
          onChange={prefs.setPalette}
          columns={2}
          options={PALETTES.map((p) => ({
            id: p.id,
            title: p.name,
            detail: p.description,
            preview: (
              <span className="palette-preview" aria-hidden>
                {[p.preview.primary, p.preview.accent, p.preview.lightBackground, p.preview.darkBackground].map((c) => (
                  <span key={c} className="palette-swatch" style={{ background: c }} />
                ))}
              </span>
            ),
          }))}
        />
      </Section>

      <Section title="Interface font">
        <OptionGroup
          label="Interface font"
          value={uiFont.id}
          onChange={prefs.setUiFont}
          columns={4}
          options={UI_FONT_PRESETS.map((f) => ({
            id: f.id,
            title: f.name,
            preview: (
              <span className="font-sample" style={{ fontFamily: f.stack }}>
                Aa
              </span>
            ),
          }))}
        />
      </Section>

      <Section title="Editor font" description="Used for code and the Markdown source.">
        <OptionGroup
          label="Editor font"
          value={editorFont.id}
          onChange={prefs.setEditorFont}
          options={EDITOR_FONT_PRESETS.map((f) => ({
            id: f.id,
            title: f.name,
            preview: (
              <span className="font-sample mono" style={{ fontFamily: f.stack }}>
                {'{ } =>'}
              </span>
            ),
          }))}
        />
      </Section>

      <Section title="Corner style">
        <OptionGroup
          label="Corner style"
          value={radius.id}
          onChange={prefs.setBorderRadius}
          options={RADIUS_PRESETS.map((r) => ({
            id: r.id,
            title: r.name,
            detail: r.description,
            preview: <span className="radius-sample" style={{ borderTopLeftRadius: r.values[3] }} aria-hidden />,
          }))}
        />
      </Section>

      <Section title="Font size">
        <OptionGroup<UserPreferences['fontSize']>
          label="Font size"
          value={prefs.fontSize}
          onChange={prefs.setFontSize}
          options={[
            { id: 'small', title: 'Small', detail: '14 px' },
            { id: 'medium', title: 'Medium', detail: '16 px' },
            { id: 'large', title: 'Large', detail: '18 px' },
          ]}
        />
      </Section>

      <Section title="Editor">
        <div className="settings-card">
          <SettingSwitch
            id="pref-autosave"
            label="Auto-save"
            description="Save documents while you type."
            checked={prefs.autoSave}
            onChange={(v) => prefs.setPreference('autoSave', v)}
          />
          <SettingSwitch
            id="pref-spellcheck"
            label="Spell check"
            description="Underline misspelled words in the editor."
            checked={prefs.spellCheck}
            onChange={prefs.setSpellCheck}
          />
          <SettingSwitch
            id="pref-remote-images"
            label="Load remote images"
            description="Show pictures that documents link from other websites. Off: they are not fetched."
            checked={prefs.loadRemoteImages}
            onChange={(v) => prefs.setPreference('loadRemoteImages', v)}
          />
          <SettingRow id="pref-reading-width" label="Reading width" description="Width of the text column in the editor.">
            <select id="pref-reading-width" className="input" value={prefs.readingWidth} onChange={(e) => prefs.setPreference('readingWidth', e.target.value)}>
              {READING_WIDTHS.map((w) => (
                <option key={w.id} value={w.id}>
                  {w.label}
                </option>
              ))}
            </select>
          </SettingRow>
          <SettingSwitch
            id="pref-dictionary"
            label="Word look-up in the reader"
            description="Double-clicking a word in the reader asks the dictionary service below for its meaning."
            checked={prefs.dictionaryLookup}
            onChange={(v) => prefs.setPreference('dictionaryLookup', v)}
          />
          <SettingRow id="pref-dictionary-host" label="Dictionary service" description="Address of the dictionary service the reader asks.">
            <input
              id="pref-dictionary-host"
              className="input"
              type="url"
              value={prefs.dictionaryHost}
              disabled={!prefs.dictionaryLookup}
              onChange={(e) => prefs.setPreference('dictionaryHost', e.target.value.trim())}
            />
          </SettingRow>
          <SettingSwitch
            id="pref-line-numbers"
            label="Line numbers"
            description="Show line numbers in the Markdown source."
            checked={prefs.showLineNumbers}
            onChange={prefs.setShowLineNumbers}
          />
        </div>
      </Section>

      <div className="settings-footer">
        <button className="btn btn-secondary" onClick={prefs.resetToDefaults}>
          <RotateCcw /> Reset to defaults
        </button>
      </div>
    </div>
  );
}
