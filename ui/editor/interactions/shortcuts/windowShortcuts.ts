export type ShortcutAction = 'ai' | 'diagram' | 'mindmap' | 'dictation' | 'zoomIn' | 'zoomOut' | 'zoomReset' | 'find' | 'replace' | 'link' | 'help';

/** Actions that change or insert content: a read-only editor ignores their keys. */
export const SKIPPED_WHEN_READ_ONLY: ReadonlySet<ShortcutAction> = new Set(['ai', 'diagram', 'dictation', 'link']);

type KeyInput = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'> & { getModifierState?: (key: string) => boolean };

export function isApplePlatform(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): boolean {
  return /Mac|iPhone|iPad|iPod/i.test(platform);
}

/** Windows reports AltGr as Ctrl+Alt; characters typed with it ("²", "{", "@") are not shortcuts. */
function isAltGraph(event: KeyInput): boolean {
  return event.getModifierState?.('AltGraph') ?? false;
}

function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  return !!target.closest('input, textarea, select, [contenteditable]:not([contenteditable="false"])');
}

/** The editor page's window shortcut a key press means, or null. Ctrl is Cmd on Apple systems. */
export function shortcutOf(event: KeyInput & { target?: EventTarget | null }, apple = isApplePlatform()): ShortcutAction | null {
  const mod = apple ? event.metaKey : event.ctrlKey;
  if (event.key === '?' && !event.ctrlKey && !event.metaKey && !event.altKey) return inTextField(event.target ?? null) ? null : 'help';
  if (!mod || isAltGraph(event) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (event.shiftKey) {
    if (key === 'a') return 'ai';
    if (key === 'd') return 'diagram';
    if (key === 'm') return 'mindmap';
    if (key === 'v') return 'dictation';
    // "+" is a shifted key on most layouts.
    if (key === '+') return 'zoomIn';
    return null;
  }
  if (key === '=' || key === '+') return 'zoomIn';
  if (key === '-') return 'zoomOut';
  if (key === '0') return 'zoomReset';
  if (key === 'f') return 'find';
  if (key === 'h') return 'replace';
  if (key === 'k') return 'link';
  return null;
}

/**
 * Keys whose browser action would pre-empt the editor's own bindings
 * (headings, lists, centring) while the editor has focus.
 */
export function isReservedEditorKey(event: KeyInput, apple = isApplePlatform()): boolean {
  const mod = apple ? event.metaKey : event.ctrlKey;
  if (!mod || isAltGraph(event)) return false;
  const key = event.key.toLowerCase();
  if (event.altKey && !event.shiftKey) return /^[1-6]$/.test(key);
  if (event.shiftKey && !event.altKey) return ['7', '8', '9', 'e', '&', '*', '('].includes(key);
  return false;
}

export const EDITOR_FONT_DEFAULT_PX = 16;
export const EDITOR_FONT_MIN_PX = 10;
export const EDITOR_FONT_MAX_PX = 32;
const FONT_STEP_PX = 2;

/** The editor font size after a zoom key: 2 px steps between 10 and 32 px, reset to 16 px. */
export function zoomedFontSize(current: number, action: 'zoomIn' | 'zoomOut' | 'zoomReset'): number {
  const start = Number.isFinite(current) && current > 0 ? current : EDITOR_FONT_DEFAULT_PX;
  if (action === 'zoomReset') return EDITOR_FONT_DEFAULT_PX;
  const next = start + (action === 'zoomIn' ? FONT_STEP_PX : -FONT_STEP_PX);
  return Math.min(EDITOR_FONT_MAX_PX, Math.max(EDITOR_FONT_MIN_PX, next));
}

/** Applies a zoom key to the `--font-size-editor` variable of `root`; returns the new size in px. */
export function applyEditorZoom(root: HTMLElement, action: 'zoomIn' | 'zoomOut' | 'zoomReset'): number {
  const current = parseFloat(root.style.getPropertyValue('--font-size-editor') || getComputedStyle(root).getPropertyValue('--font-size-editor'));
  const next = zoomedFontSize(current, action);
  root.style.setProperty('--font-size-editor', `${next}px`);
  return next;
}
