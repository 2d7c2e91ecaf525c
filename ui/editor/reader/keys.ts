export type ReadingMode = 'read' | 'auto' | 'voice';

export type ReaderAction =
  | { kind: 'close' }
  | { kind: 'close-settings' }
  | { kind: 'toggle-settings' }
  | { kind: 'play-pause' }
  | { kind: 'rate'; by: number }
  | { kind: 'pace'; by: number }
  | { kind: 'segment'; by: number }
  | { kind: 'words'; by: number }
  | { kind: 'stop' }
  | { kind: 'reset' };

export interface KeyLike {
  key: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  /** The key went to a text field or a select. */
  inField?: boolean;
}

/** What a key does while the reader is open; null leaves the key alone. */
export function readerKeyAction(event: KeyLike, mode: ReadingMode, settingsOpen: boolean): ReaderAction | null {
  if (event.key === 'Escape') return settingsOpen ? { kind: 'close-settings' } : { kind: 'close' };
  if (event.inField) return null;
  const plain = !event.ctrlKey && !event.metaKey;
  const voice = mode === 'voice';
  const auto = mode === 'auto';
  switch (event.key) {
    case ' ':
      return voice || auto ? { kind: 'play-pause' } : null;
    case '+':
    case '=':
      return voice ? { kind: 'rate', by: 0.25 } : auto ? { kind: 'pace', by: 25 } : null;
    case '-':
    case '_':
      return voice ? { kind: 'rate', by: -0.25 } : auto ? { kind: 'pace', by: -25 } : null;
    case 'ArrowUp':
      return voice ? { kind: 'rate', by: 0.25 } : auto ? { kind: 'pace', by: 50 } : null;
    case 'ArrowDown':
      return voice ? { kind: 'rate', by: -0.25 } : auto ? { kind: 'pace', by: -50 } : null;
    case 'ArrowRight':
      return voice ? { kind: 'segment', by: 1 } : auto ? { kind: 'words', by: 20 } : null;
    case 'ArrowLeft':
      return voice ? { kind: 'segment', by: -1 } : auto ? { kind: 'words', by: -20 } : null;
    case 'r':
    case 'R':
      if (!plain) return null;
      return voice ? { kind: 'stop' } : auto ? { kind: 'reset' } : null;
    case 's':
    case 'S':
      return plain ? { kind: 'toggle-settings' } : null;
    default:
      return null;
  }
}
