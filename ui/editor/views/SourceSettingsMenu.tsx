import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Settings2 } from 'lucide-react';
import type { ViewPreferenceChange, ViewPreferences } from './preferences';
import { SOURCE_THEMES } from './sourceThemes';

export const SOURCE_SETTINGS_LABEL = 'Markdown editor settings';

/** Line numbers, numbering, colours and split-view scroll sync of the Markdown source. */
export function SourceSettingsMenu({ preferences, onChange, onClosed }: { preferences: ViewPreferences; onChange?: ViewPreferenceChange; onClosed: () => void }) {
  const set: ViewPreferenceChange = (key, value) => onChange?.(key, value);
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button type="button" className="insert-toolbar-button" aria-label={SOURCE_SETTINGS_LABEL} title={SOURCE_SETTINGS_LABEL} disabled={!onChange}>
          <Settings2 aria-hidden />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          className="menu-content source-settings-menu"
          align="end"
          sideOffset={4}
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            onClosed();
          }}
        >
          <DropdownMenu.Label className="menu-label">{SOURCE_SETTINGS_LABEL}</DropdownMenu.Label>
          <DropdownMenu.CheckboxItem className="menu-item" checked={preferences.showLineNumbers} onCheckedChange={(on) => set('showLineNumbers', on === true)}>
            <DropdownMenu.ItemIndicator className="menu-indicator">✓</DropdownMenu.ItemIndicator>
            Line Numbers
          </DropdownMenu.CheckboxItem>
          <DropdownMenu.Separator className="menu-separator" />
          <DropdownMenu.Label className="menu-label">Numbering Style</DropdownMenu.Label>
          <DropdownMenu.RadioGroup value={preferences.lineNumberStyle === 'relative' ? 'relative' : 'absolute'} onValueChange={(v) => set('lineNumberStyle', v)}>
            <Radio value="absolute">Absolute (1, 2, 3...)</Radio>
            <Radio value="relative">Relative (VS Code)</Radio>
          </DropdownMenu.RadioGroup>
          <DropdownMenu.Separator className="menu-separator" />
          <DropdownMenu.Label className="menu-label">Color Theme</DropdownMenu.Label>
          <DropdownMenu.RadioGroup value={SOURCE_THEMES.some((t) => t.id === preferences.mdColorTheme) ? preferences.mdColorTheme : 'default'} onValueChange={(v) => set('mdColorTheme', v)}>
            {SOURCE_THEMES.map((t) => (
              <Radio key={t.id} value={t.id}>
                {t.label}
              </Radio>
            ))}
          </DropdownMenu.RadioGroup>
          <DropdownMenu.Separator className="menu-separator" />
          <DropdownMenu.Label className="menu-label">Scroll Sync (Split)</DropdownMenu.Label>
          <DropdownMenu.RadioGroup value={preferences.scrollSyncMode === 'heading-anchor' ? 'heading-anchor' : 'ratio'} onValueChange={(v) => set('scrollSyncMode', v)}>
            <Radio value="ratio">Proportional</Radio>
            <Radio value="heading-anchor">By Headings</Radio>
          </DropdownMenu.RadioGroup>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

function Radio({ value, children }: { value: string; children: React.ReactNode }) {
  return (
    <DropdownMenu.RadioItem className="menu-item" value={value}>
      <DropdownMenu.ItemIndicator className="menu-indicator">●</DropdownMenu.ItemIndicator>
      {children}
    </DropdownMenu.RadioItem>
  );
}
