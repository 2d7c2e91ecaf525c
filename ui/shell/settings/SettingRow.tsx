import type { ReactNode } from 'react';
import * as Switch from '@radix-ui/react-switch';

// One line of a settings page: its title and description on the left, labelling the
// control on the right (`id` is the control's id).
export function SettingRow({ id, label, description, children }: { id: string; label: string; description: string; children: ReactNode }) {
  return (
    <div className="setting-row">
      <label htmlFor={id} className="setting-row-text">
        <span className="option-title">{label}</span>
        <span className="muted">{description}</span>
      </label>
      {children}
    </div>
  );
}

export function SettingSwitch({ id, label, description, checked, disabled, onChange }: { id: string; label: string; description: string; checked: boolean; disabled?: boolean; onChange(v: boolean): void }) {
  return (
    <SettingRow id={id} label={label} description={description}>
      <Switch.Root id={id} className="switch" checked={checked} disabled={disabled} onCheckedChange={onChange}>
        <Switch.Thumb className="switch-thumb" />
      </Switch.Root>
    </SettingRow>
  );
}
