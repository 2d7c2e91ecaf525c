import * as Dialog from '@radix-ui/react-dialog';
import { TYPOGRAPHY_TABLE } from '../inputRules/typography';
import { DOCUMENT_TAB_CATEGORY, SHORTCUT_CATEGORIES, keyCaps, type ShortcutCategory } from './shortcutList';
import './shortcutsPanel.css';

export interface KeyboardShortcutsPanelProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Apple systems show ⌘ ⌥ ⇧. */
  apple: boolean;
  /** The desktop window adds its document tab keys. */
  desktop: boolean;
}

function Category({ category, apple }: { category: ShortcutCategory; apple: boolean }) {
  return (
    <section className="shortcuts-category" aria-label={category.title}>
      <h3>{category.title}</h3>
      <dl>
        {category.rows.map((entry) => (
          <div key={entry.label} className="shortcuts-row">
            <dt>{entry.label}</dt>
            <dd>
              {entry.keys.map((keys, index) => (
                <span key={index} className="shortcuts-keys">
                  {keyCaps(keys, apple).map((cap, capIndex) => (
                    <kbd key={capIndex}>{cap}</kbd>
                  ))}
                </span>
              ))}
            </dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

/** Every key the editor page defines, by category, and what typing converts. */
export function KeyboardShortcutsPanel({ open, onOpenChange, apple, desktop }: KeyboardShortcutsPanelProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content shortcuts-panel">
          <Dialog.Title className="dialog-title">Keyboard Shortcuts</Dialog.Title>
          <Dialog.Description className="dialog-text">Master these shortcuts to work faster</Dialog.Description>
          <div className="shortcuts-grid">
            {SHORTCUT_CATEGORIES.map((category) => (
              <Category key={category.title} category={category} apple={apple} />
            ))}
            {/* Tab keys are the window's own and read Ctrl on every system. */}
            {desktop && <Category category={DOCUMENT_TAB_CATEGORY} apple={false} />}
          </div>
          <section className="shortcuts-typography" aria-label="Smart Typography">
            <h3>✨ Smart Typography</h3>
            <p>These characters are automatically converted as you type:</p>
            <dl>
              {TYPOGRAPHY_TABLE.map(([typed, becomes]) => (
                <div key={typed} className="shortcuts-row">
                  <dt>
                    <code>{typed}</code>
                  </dt>
                  <dd>{becomes}</dd>
                </div>
              ))}
            </dl>
          </section>
          <div className="dialog-actions">
            <Dialog.Close className="btn btn-secondary" type="button">
              Close
            </Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default KeyboardShortcutsPanel;
