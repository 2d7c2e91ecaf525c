import { useCallback, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { activeMentionQuery, insertMention, pickerEntries, type MentionEntry, type MentionLibrary } from './mentions';

export interface MentionInput {
  // The text field's value and its setter.
  value: string;
  setValue(value: string): void;
  // Reads the workspace's folders and documents when the picker first opens.
  load(): Promise<MentionLibrary>;
}

export interface MentionPickerState {
  picker: ReactNode;
  picked: MentionEntry[];
  // Call after the text or the caret changed.
  update(value: string, caret: number): void;
  // Handles the picker's keys; true when the key was used.
  onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): boolean;
  reset(): void;
}

/** useMentionPicker offers the workspace's folders and documents while `@name` is typed. */
export function useMentionPicker({ value, setValue, load }: MentionInput, input: { current: HTMLTextAreaElement | null }): MentionPickerState {
  const [query, setQuery] = useState<{ start: number; query: string; caret: number } | null>(null);
  const [library, setLibrary] = useState<MentionLibrary | null>(null);
  const [active, setActive] = useState(0);
  const [picked, setPicked] = useState<MentionEntry[]>([]);
  const loading = useRef(false);

  const update = useCallback(
    (text: string, caret: number) => {
      const found = activeMentionQuery(text, caret);
      setQuery(found ? { ...found, caret } : null);
      setActive(0);
      if (found && !library && !loading.current) {
        loading.current = true;
        load()
          .then(setLibrary)
          .catch(() => setLibrary({ folders: [], documents: [] }))
          .finally(() => (loading.current = false));
      }
    },
    [library, load],
  );

  const entries = query && library ? pickerEntries(query.query, library) : [];

  const choose = (entry: MentionEntry) => {
    if (!query) return;
    const next = insertMention(value, query.start, query.caret, entry.name);
    setValue(next.text);
    setPicked((list) => [...list.filter((p) => p.id !== entry.id), entry]);
    setQuery(null);
    requestAnimationFrame(() => input.current?.setSelectionRange(next.caret, next.caret));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    if (!query) return false;
    if (event.key === 'Escape') {
      setQuery(null);
      return true;
    }
    if (!entries.length) return false;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((i) => (i + step + entries.length) % entries.length);
      return true;
    }
    if (event.key === 'Enter' || event.key === 'Tab') {
      choose(entries[Math.min(active, entries.length - 1)]!);
      return true;
    }
    return false;
  };

  let body: ReactNode = null;
  if (query) {
    if (!library) body = <p className="muted">Loading files...</p>;
    else if (!entries.length)
      body = <p className="muted">{library.folders.length + library.documents.length ? `No items matching "@${query.query}"` : 'No files or folders found'}</p>;
    else
      body = (
        <ul role="listbox" aria-label="Mention a file or folder">
          {entries.map((entry, i) => (
            <li
              key={entry.id}
              role="option"
              aria-selected={i === active}
              className={i === active ? 'ai-mention--active' : undefined}
              onMouseDown={(e) => {
                e.preventDefault();
                choose(entry);
              }}
            >
              {entry.kind === 'folder' ? '📁' : '📄'} {entry.name}
            </li>
          ))}
        </ul>
      );
  }
  const picker = query ? (
    <div className="ai-mention-picker">
      {body}
      <p className="muted ai-mention-footer">↑↓ Navigate • Enter Select • Esc Close</p>
    </div>
  ) : null;

  return { picker, picked, update, onKeyDown, reset: () => setPicked([]) };
}
