import type { ReactNode } from 'react';
import { FOCUS_MODES, FONTS, RANGES, THEMES, type Range, type ReaderSettings } from './settings';
import { voiceLabel } from './speech';

interface PanelProps {
  settings: ReaderSettings;
  voices: readonly SpeechSynthesisVoice[];
  onChange(change: Partial<ReaderSettings>): void;
  onClose(): void;
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="reader-settings-section" aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

function Slider({ label, value, range, shown, onChange }: { label: string; value: number; range: Range; shown?: string; onChange(value: number): void }) {
  return (
    <label className="reader-settings-row">
      <span>{label}</span>
      <input type="range" min={range.min} max={range.max} step={range.step} value={value} aria-label={label} onChange={(e) => onChange(Number(e.target.value))} />
      <output>{shown ?? value}</output>
    </label>
  );
}

function Switch({ label, checked, onChange }: { label: string; checked: boolean; onChange(value: boolean): void }) {
  return (
    <label className="reader-settings-row">
      <span>{label}</span>
      <input type="checkbox" role="switch" checked={checked} aria-checked={checked} onChange={(e) => onChange(e.target.checked)} />
    </label>
  );
}

/** "Reader Settings": typography, colours and the reading aids. */
export function ReaderSettingsPanel({ settings, voices, onChange, onClose }: PanelProps) {
  return (
    <div className="reader-settings" role="dialog" aria-label="Reader Settings">
      <div className="reader-settings-header">
        <h2>Reader Settings</h2>
        <button type="button" className="reader-icon" aria-label="Close settings" onClick={onClose}>
          ✕
        </button>
      </div>
      <Section title="Typography">
        <Slider label="Font Size" value={settings.fontSize} range={RANGES.fontSize} shown={`${settings.fontSize}px`} onChange={(fontSize) => onChange({ fontSize })} />
        <Slider label="Line Height" value={settings.lineHeight} range={RANGES.lineHeight} shown={settings.lineHeight.toFixed(1)} onChange={(lineHeight) => onChange({ lineHeight })} />
        <Slider label="Column Width" value={settings.columnWidth} range={RANGES.columnWidth} shown={`${settings.columnWidth}px`} onChange={(columnWidth) => onChange({ columnWidth })} />
        <Slider label="Letter Spacing" value={settings.letterSpacing} range={RANGES.letterSpacing} shown={`${settings.letterSpacing}px`} onChange={(letterSpacing) => onChange({ letterSpacing })} />
        <div className="reader-settings-choices" role="group" aria-label="Font">
          {FONTS.map((f) => (
            <button key={f.id} type="button" aria-pressed={settings.fontFamily === f.id} onClick={() => onChange({ fontFamily: f.id })}>
              {f.label}
            </button>
          ))}
        </div>
      </Section>
      <Section title="Color Theme">
        <div className="reader-settings-choices" role="group" aria-label="Color Theme">
          {THEMES.map((t) => (
            <button key={t.id} type="button" aria-pressed={settings.colorTheme === t.id} style={{ background: t.background, color: t.text }} onClick={() => onChange({ colorTheme: t.id })}>
              {t.label}
            </button>
          ))}
        </div>
      </Section>
      <Section title="Reading Focus">
        <Switch label="Center Focus" checked={settings.centerFocus} onChange={(centerFocus) => onChange({ centerFocus })} />
        <p className="reader-settings-hint">Keeps the reading position vertically centered</p>
      </Section>
      <Section title="Bionic Reading">
        <Switch label="Enable" checked={settings.bionicEnabled} onChange={(bionicEnabled) => onChange({ bionicEnabled })} />
        <Slider label="Fixation" value={settings.bionicFixation} range={RANGES.bionicFixation} onChange={(bionicFixation) => onChange({ bionicFixation })} />
      </Section>
      <Section title="Focus Mode">
        <div className="reader-settings-choices" role="group" aria-label="Focus Mode">
          {FOCUS_MODES.map((m) => (
            <button key={m.id} type="button" aria-pressed={settings.focusMode === m.id} onClick={() => onChange({ focusMode: m.id })}>
              {m.label}
            </button>
          ))}
        </div>
      </Section>
      <Section title="Speed Reading">
        <Slider label="Words/min" value={Math.max(RANGES.rsvpWPM.min, settings.rsvpWPM)} range={RANGES.rsvpWPM} shown={String(settings.rsvpWPM)} onChange={(rsvpWPM) => onChange({ rsvpWPM })} />
      </Section>
      <Section title="Text-to-Speech">
        <Slider label="Speed" value={settings.ttsRate} range={RANGES.ttsRate} shown={`${settings.ttsRate}x`} onChange={(ttsRate) => onChange({ ttsRate })} />
        <label className="reader-settings-row">
          <span>Voice</span>
          <select aria-label="Voice" value={settings.ttsVoiceURI ?? ''} onChange={(e) => onChange({ ttsVoiceURI: e.target.value || null })}>
            <option value="">System Default</option>
            {voices.map((v) => (
              <option key={v.voiceURI} value={v.voiceURI}>
                {voiceLabel(v)}
              </option>
            ))}
          </select>
        </label>
      </Section>
      <Section title="Reading Ruler">
        <Switch label="Enable" checked={settings.rulerEnabled} onChange={(rulerEnabled) => onChange({ rulerEnabled })} />
        <Slider label="Opacity" value={settings.rulerOpacity} range={RANGES.rulerOpacity} shown={`${Math.round(settings.rulerOpacity * 100)}%`} onChange={(rulerOpacity) => onChange({ rulerOpacity })} />
      </Section>
    </div>
  );
}
