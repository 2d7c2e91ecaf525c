export type KeyAction = 'copy' | 'paste' | 'delete' | 'selectAll' | 'deselect' | 'group';

/** Inputs, text areas and editable text keep their keys: Backspace there edits text, never the canvas. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== 'function') return false;
  const element = target as HTMLElement;
  if (element.isContentEditable) return true;
  return element.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]') !== null;
}

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

/** The canvas action of a key press, or null when the key is not the canvas's. */
export function keyAction(event: KeyLike): KeyAction | null {
  if (isTypingTarget(event.target)) return null;
  const mod = (event.ctrlKey || event.metaKey) && !event.altKey;
  const key = event.key.toLowerCase();
  if (mod) {
    if (key === 'c') return 'copy';
    if (key === 'v') return 'paste';
    if (key === 'a') return 'selectAll';
    if (key === 'g') return 'group';
    return null;
  }
  if (event.key === 'Backspace' || event.key === 'Delete') return 'delete';
  if (event.key === 'Escape') return 'deselect';
  return null;
}

export const KEY_HINTS: ReadonlyArray<[string, string]> = [
  ['Ctrl/⌘ + C', 'Copy selected'],
  ['Ctrl/⌘ + V', 'Paste'],
  ['Delete / Backspace', 'Delete selected'],
  ['Ctrl/⌘ + A', 'Select all'],
  ['Escape', 'Deselect'],
  ['Ctrl/⌘ + G', 'Group selected'],
  ['Shift / Ctrl / ⌘ + click', 'Add to selection'],
];
